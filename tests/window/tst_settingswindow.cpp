// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowRig.h"
#include "window/ChargeTab.h"

#include <QApplication>
#include <QTabBar>

// The window itself: made once, hidden when closed, and its tab strip.
class TestSettingsWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { useTemporaryHome(); }
    void init() { Prefs::d().clear(); }

    void nothingExistsBeforeTheFirstShow()
    {
        WindowRig rig;
        // The rig creates the window object but no view. view() stays null and no top-level widget
        // exists before the first showWindow.
        QVERIFY(!rig.window->view());
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void firstShowOpensTheWindowOnTheChargeTab()
    {
        WindowRig rig;
        rig.window->showWindow();
        SettingsView *view = rig.window->view();
        QVERIFY(view);
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QCOMPARE(view->windowTitle(), QStringLiteral("Voltquill – Einstellungen"));
        // Equal minimum and maximum sizes fix the window at 520 × 600, so it cannot be resized by
        // hand.
        QCOMPARE(view->size(), QSize(520, 600));
        QCOMPARE(view->minimumSize(), QSize(520, 600));
        QCOMPARE(view->maximumSize(), QSize(520, 600));
        const Qt::WindowFlags flags = view->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(view->tabs()->currentIndex(), int(SettingsView::Charge));
        // 16 px of padding around the tabs.
        QCOMPARE(view->tabs()->geometry(), QRect(16, 16, 488, 568));
    }

    void growsWithALargeFontAndStaysFixed()
    {
        // The larger font is set before the rig builds the view, and the usual one is restored as
        // soon as the size is read, so later tests see the normal font.
        const QFont normal = QApplication::font();
        QFont large(QStringLiteral("DejaVu Sans"));
        large.setPointSizeF(14);
        QApplication::setFont(large);
        WindowRig rig;
        rig.window->showWindow();
        SettingsView *view = rig.window->view();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        const QSize size = view->size();
        QApplication::setFont(normal);
        // Wider and taller than at the desktop's usual sizes, and still not
        // resizable by hand.
        QVERIFY2(size.width() > 520 && size.height() > 600,
                 qPrintable(QStringLiteral("%1 × %2").arg(size.width()).arg(size.height())));
        QCOMPARE(view->minimumSize(), size);
        QCOMPARE(view->maximumSize(), size);
        // Every tab in the strip, none behind scroll arrows.
        const QTabBar *strip = view->tabs()->tabBar();
        QVERIFY(!strip->usesScrollButtons());
        // The last tab's right edge inside the strip's width shows that all tabs fit.
        QVERIFY(strip->tabRect(strip->count() - 1).right() < strip->width());
    }

    void hasVoltquillsIconAtEverySize()
    {
        WindowRig rig;
        rig.window->showWindow();
        const QIcon icon = rig.window->view()->windowIcon();
        // Title bars take 16–24 pixels, task switchers up to 256.
        for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
            const QImage picture = icon.pixmap(QSize(side, side)).toImage();
            QCOMPARE(picture.size(), QSize(side, side));
            // Not blank: the battery's outline is drawn.
            int opaque = 0;
            // A pixel counts as drawn when its alpha exceeds 128. More than a tenth must be drawn:
            // at 16 px that means over 25 of 256 pixels.
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    opaque += qAlpha(picture.pixel(x, y)) > 128;
            QVERIFY2(opaque > side * side / 10, qPrintable(QString::number(side)));
        }
    }

    void tabsInTheirOrder()
    {
        WindowRig rig;
        rig.window->showWindow();
        const QTabWidget *tabs = rig.window->view()->tabs();
        const QStringList labels{QStringLiteral("Laden"), QStringLiteral("Zeitplan"),
                                 QStringLiteral("Mitteilungen"), QStringLiteral("Verlauf"),
                                 QStringLiteral("Allgemein")};
        // Besides the labels, the count pins the strip to exactly five tabs.
        QCOMPARE(tabs->count(), labels.size());
        for (int i = 0; i < labels.size(); ++i)
            QCOMPARE(tabs->tabText(i), labels.at(i));
    }

    // Iconified, or hidden behind others: a second start or "Einstellungen …"
    // brings the same window back, not minimised and visible.
    void showingAgainBringsBackAMinimisedWindow()
    {
        WindowRig rig;
        rig.window->showWindow();
        SettingsView *view = rig.window->view();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        // The window system applies minimising asynchronously, hence QTRY_VERIFY here and after
        // the second show.
        view->setWindowState(view->windowState() | Qt::WindowMinimized);
        QTRY_VERIFY(view->isMinimized());
        rig.window->showWindow();
        QCOMPARE(rig.window->view(), view);
        QTRY_VERIFY(!view->isMinimized());
        QVERIFY(view->isVisible());
    }

    void showingAgainKeepsTheWindowAndRefreshes()
    {
        WindowRig rig;
        rig.window->showWindow();
        SettingsView *first = rig.window->view();
        QVERIFY(QTest::qWaitForWindowExposed(first));

        // The service changed the limit behind the agent's back.
        rig.client->limit = 90;
        // Counting limitInForce requests before and after shows that showing again rereads the
        // limit from the client. That reread picks up the 90 set directly on the client.
        const int reads = rig.client->sent.count(QStringLiteral("limitInForce"));
        rig.window->showWindow();
        QCOMPARE(rig.window->view(), first);
        QVERIFY(rig.client->sent.count(QStringLiteral("limitInForce")) > reads);
        QCOMPARE(rig.state->limit(), 90);
        int views = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            views += qobject_cast<SettingsView *>(w) != nullptr;
        QCOMPARE(views, 1);
    }

    void closingHidesAndReopeningKeepsTheTab()
    {
        WindowRig rig;
        rig.window->showWindow();
        SettingsView *view = rig.window->view();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        view->tabs()->setCurrentIndex(SettingsView::History);
        // close() returns true and only hides the view: the same pointer stays in place for the
        // next show.
        QVERIFY(view->close());
        QVERIFY(!view->isVisible());
        QCOMPARE(rig.window->view(), view);

        // Changed while the window is hidden, so reopening must both keep the History tab and
        // refresh the limit.
        rig.client->limit = 85;
        rig.window->showWindow();
        QVERIFY(view->isVisible());
        QCOMPARE(view->tabs()->currentIndex(), int(SettingsView::History));
        QCOMPARE(rig.state->limit(), 85);
    }
};

QTEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
