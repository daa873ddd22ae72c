// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window from the keyboard alone, with key events on the real
// window: the Tab order of every tab, the limit segments as one radio group,
// no setting changed by a second press after a control vanished, steppers at
// their ends, switching tabs and closing.
#include "WindowRig.h"
#include "settings/Key.h"
#include "window/ChargeTab.h"
#include "window/FocusGuard.h"
#include "window/SegmentedControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>

// Drives the settings window through WindowRig with QTest key clicks, each sent to whichever
// widget holds the application focus, as a user's keys would be. WindowRig opens a tab and exposes
// the view, a client that records what it was sent, and the battery state. The helpers walk the
// Tab chain from the tab strip and compare control positions in window coordinates. Every test
// starts from preferences cleared by init with only the schedule switched on, after initTestCase
// moved home to a temporary folder and wrote a year of history. The metatype declaration lets
// Qt::KeyboardModifiers serve as a data column.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace
{
// Key clicks go to this widget rather than a fixed target, so each press follows wherever the
// previous one left the focus; it can be null when no widget has focus.
QWidget *focused()
{
    return QApplication::focusWidget();
}

// Builds a failure message from class name, object name and the button text, or the accessible
// name for other widgets; a null widget gives "(none)".
QString describe(const QWidget *w)
{
    if (!w)
        return QStringLiteral("(none)");
    const auto *button = qobject_cast<const QAbstractButton *>(w);
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QLatin1String(w->metaObject()->className()), w->objectName(),
             button ? button->text() : w->accessibleName());
}

// The controls Tab reaches from the tab strip until it is back there.
QList<QWidget *> tabWalk(SettingsView *view)
{
    // The walk starts on the tab strip, and the strip itself is never added to the result.
    QTabBar *strip = view->tabs()->tabBar();
    strip->setFocus(Qt::TabFocusReason);
    QList<QWidget *> seen;
    // The cap of 60 presses ends the walk even if the chain neither returns to the strip nor
    // repeats a control.
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        // Stops on the strip or on the first control seen twice, so a cycle that skips the strip
        // still ends and yields each control once.
        if (focused() == strip || seen.contains(focused()))
            break;
        seen.append(focused());
    }
    return seen;
}

// Reading order: a control lower down, or on the same line further right.
bool before(QWidget *a, QWidget *b, QWidget *window)
{
    // Both rectangles are mapped into the window, so controls with different parents can be
    // compared.
    const QRect ra(a->mapTo(window, QPoint()), a->size());
    const QRect rb(b->mapTo(window, QPoint()), b->size());
    // Two controls share a line when their vertical spans overlap; with top 0 and height 20 the
    // bottom is 19, so a control starting at 25 is on a lower line.
    const bool sameLine = ra.top() < rb.bottom() && rb.top() < ra.bottom();
    return sameLine ? ra.left() < rb.left() : ra.top() < rb.top();
}

SegmentedControl *segments(SettingsView *view)
{
    // Returns null if the charge tab has no control named limitSelector.
    return view->findChild<SegmentedControl *>(QStringLiteral("limitSelector"));
}

QAbstractButton *segment(SettingsView *view, qint64 value)
{
    // Segments are named after their value, for example segment_85; a limit with no segment, such
    // as 83, gives null.
    return view->findChild<QAbstractButton *>(QStringLiteral("segment_%1").arg(value));
}
} // namespace

class TestWindowKeyboard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Keeps the history file and preferences out of the real home folder.
        useTemporaryHome();
        QList<MonthSample> year;
        for (int m = 1; m <= 12; ++m)
            year.append({2025, m, 99 - m, 40 + m * 9});
        writeHistoryFile(year);
    }
    void init()
    {
        // Clearing before each test stops a setting written by one test from changing the start of
        // the next.
        Prefs::d().clear();
        Prefs::d().setBool(Key::scheduleOn, true);
    }

    void tabFollowsTheVisualOrder_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("first"); // the first controls, by name
        // Each row gives the tab index and the object names the walk must begin with; some names
        // are setting keys, since those controls are named after their key.
        QTest::newRow("Laden") << int(SettingsView::Charge)
                               << QStringList{"segment_80", "chargeFullOnce"};
        QTest::newRow("Zeitplan") << int(SettingsView::Schedule)
                                  << QStringList{"scheduleOn", Key::scheduleDay(2)};
        QTest::newRow("Mitteilungen")
            << int(SettingsView::Notify)
            << QStringList{Key::notifyLimit, Key::notifyLow, Key::lowThreshold, Key::notifyAdapter,
                           Key::adapterMinWatts};
        QTest::newRow("Verlauf") << int(SettingsView::History)
                                 << QStringList{Key::historyOn, "historyList", "clearHistory"};
        QTest::newRow("Allgemein")
            << int(SettingsView::General) << QStringList{"showIcon", "iconStyle", Key::iconColour};
    }
    void tabFollowsTheVisualOrder()
    {
        QFETCH(int, index);
        QFETCH(QStringList, first);
        WindowRig rig;
        QWidget *tab = rig.open<QWidget>(index);
        QTest::qWait(20); // the history tab builds its list on first show
        SettingsView *view = rig.window->view();
        // The walk ends with the focus back on the strip.
        const QList<QWidget *> walk = tabWalk(view);

        QStringList names;
        for (const QWidget *w : walk)
            names << w->objectName();
        // Only the opening stops are pinned by name; the rest of the walk is checked by
        // reachability and order below.
        QCOMPARE(names.mid(0, first.size()), first);
        // Every control of the tab once, and nothing outside it.
        QList<QWidget *> reachable;
        // A widget counts as reachable only if it is visible, enabled, takes Tab focus and hands
        // its focus to no proxy.
        for (QWidget *w : tab->findChildren<QWidget *>())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
                !w->focusProxy())
                reachable << w;
        for (QWidget *w : reachable)
            QVERIFY2(walk.contains(w), qPrintable(describe(w) + QStringLiteral(" never reached")));
        // Starts at 1 so every control is compared with the one before it.
        for (int i = 1; i < walk.size(); ++i) {
            QVERIFY2(tab->isAncestorOf(walk.at(i)), qPrintable(describe(walk.at(i))));
            QVERIFY2(before(walk.at(i - 1), walk.at(i), view),
                     qPrintable(describe(walk.at(i - 1)) + QStringLiteral(" before ") +
                                describe(walk.at(i))));
        }
        // Shift+Tab goes the same way back.
        QTest::keyClick(focused(), Qt::Key_Backtab);
        // The walk left the focus on the strip, so one Shift+Tab must land on the last control.
        QCOMPARE(focused(), walk.last());
    }

    void segmentsAreOneRadioGroup_data()
    {
        // Columns: the starting limit, the keys pressed in order, the segment focused at the end,
        // and every limit the client received in order.
        QTest::addColumn<quint64>("limit");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("focusEnd");
        QTest::addColumn<QList<qint64>>("sent");
        QTest::newRow("right moves the choice")
            << quint64(80) << QList<int>{Qt::Key_Right, Qt::Key_Right} << "segment_90"
            << QList<qint64>{85, 90};
        // From 85, the first Left sends 80; the second Left, at the first segment, sends nothing.
        QTest::newRow("left stops at the first")
            << quint64(85) << QList<int>{Qt::Key_Left, Qt::Key_Left} << "segment_80"
            << QList<qint64>{80};
        QTest::newRow("end picks the last")
            << quint64(80) << QList<int>{Qt::Key_End} << "segment_100" << QList<qint64>{100};
        // 83 matches no segment, so the group's Tab stop is segment_80, and two Rights reach
        // segment_90 without sending a limit.
        QTest::newRow("nothing picked: arrows move only the focus")
            << quint64(83) << QList<int>{Qt::Key_Right, Qt::Key_Right} << "segment_90"
            << QList<qint64>{};
        QTest::newRow("nothing picked: Return picks")
            << quint64(83) << QList<int>{Qt::Key_Right, Qt::Key_Return} << "segment_85"
            << QList<qint64>{85};
        // Down moves forward like Right: from segment_80 it reaches segment_85, and Space then
        // sends 85.
        QTest::newRow("nothing picked: Space picks")
            << quint64(83) << QList<int>{Qt::Key_Down, Qt::Key_Space} << "segment_85"
            << QList<qint64>{85};
        QTest::newRow("Space on the selected one changes nothing")
            << quint64(80) << QList<int>{Qt::Key_Space} << "segment_80" << QList<qint64>{};
    }
    void segmentsAreOneRadioGroup()
    {
        QFETCH(quint64, limit);
        QFETCH(QList<int>, keys);
        QFETCH(QString, focusEnd);
        QFETCH(QList<qint64>, sent);
        // The rig starts the window with the given charge limit.
        WindowRig rig({.limit = limit});
        rig.open<ChargeTab>(SettingsView::Charge);
        SettingsView *view = rig.window->view();
        // One Tab stop for the group: the selected segment, or the first.
        const QList<QWidget *> walk = tabWalk(view);
        // A bool adds as 0 or 1, so this counts the walk entries inside the segment group.
        int stops = 0;
        for (const QWidget *w : walk)
            stops += segments(view)->isAncestorOf(w);
        QCOMPARE(stops, 1);
        // The group's stop is the checked segment, or segment_80 when the limit has none; the
        // group is assumed to be the tab's first stop.
        QCOMPARE(walk.first()->objectName(), limit == 83 ? QStringLiteral("segment_80")
                                                         : QStringLiteral("segment_%1").arg(limit));
        // The walk left the focus on the strip, so it is put back on the group before the keys.
        walk.first()->setFocus(Qt::TabFocusReason);
        for (const int key : keys)
            QTest::keyClick(focused(), Qt::Key(key));
        QCOMPARE(focused()->objectName(), focusEnd);
        // The whole list is compared, so an extra or repeated limit fails as well as a missing
        // one.
        QCOMPARE(rig.client->limitsSent(), sent);
        // The last limit sent must also be shown as the checked segment.
        if (!sent.isEmpty())
            QVERIFY(segment(view, sent.last())->isChecked());
    }

    void aVanishedButtonLeavesNoSettingUnderTheFocus()
    {
        WindowRig rig({.limit = 80});
        auto *tab = rig.open<ChargeTab>(SettingsView::Charge);
        auto *fullOnce = tab->findChild<QAbstractButton *>(QStringLiteral("chargeFullOnce"));
        fullOnce->setFocus(Qt::TabFocusReason);
        // Space on chargeFullOnce must send suspendLimit exactly once and disable the button,
        // which moves the focus elsewhere.
        QTest::keyClick(fullOnce, Qt::Key_Space);
        QCOMPARE(rig.client->sent.count(QStringLiteral("suspendLimit")), 1);
        QVERIFY(!fullOnce->isEnabled());
        // The next Space lands where it changes nothing.
        QWidget *now = focused();
        QVERIFY(now);
        // FocusGuard::changesSetting must report that the widget now focused changes no setting.
        QVERIFY2(!FocusGuard::changesSetting(now), qPrintable(describe(now)));
        // Two more Spaces, the second sent to wherever the first left the focus, must send no
        // limit and no resumeLimit and leave the limit at 80.
        QTest::keyClick(now, Qt::Key_Space);
        QTest::keyClick(focused(), Qt::Key_Space);
        QVERIFY(rig.client->limitsSent().isEmpty());
        QCOMPARE(rig.client->sent.count(QStringLiteral("resumeLimit")), 0);
        QCOMPARE(rig.state->limit(), 80);
    }

    void aStepperAtItsEndKeepsItsValueAndTheFocus_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<int>("arrow");
        // Each row names the tab, the stepper's setting key, the value at the stepper's end, and a
        // key that pushes past that end.
        QTest::newRow("adapter at 140, Up")
            << int(SettingsView::Notify) << Key::adapterMinWatts << qint64(140) << int(Qt::Key_Up);
        QTest::newRow("low battery at 5, Down")
            << int(SettingsView::Notify) << Key::lowThreshold << qint64(5) << int(Qt::Key_Down);
        QTest::newRow("blinking at 30, Page Up")
            << int(SettingsView::General) << Key::blinkThreshold << qint64(30)
            << int(Qt::Key_PageUp);
    }
    void aStepperAtItsEndKeepsItsValueAndTheFocus()
    {
        QFETCH(int, index);
        QFETCH(QString, key);
        QFETCH(qint64, end);
        QFETCH(int, arrow);
        // Written before the window opens, so the stepper starts at its end.
        Prefs::d().setInteger(key, end);
        // Recorded here so the test can check that the low-battery threshold is untouched when
        // another stepper is driven.
        const qint64 other = Prefs::lowThreshold();
        WindowRig rig;
        auto *stepper = rig.open<QWidget>(index)->findChild<Stepper *>(key);
        stepper->setFocus(Qt::TabFocusReason);
        // Four presses past the end; the focus must stay on the stepper and the value must not
        // move.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(focused(), Qt::Key(arrow));
        QCOMPARE(focused(), stepper);
        QCOMPARE(stepper->value(), end);
        // The fallback of -1 would show up if the setting were removed.
        QCOMPARE(Prefs::d().integer(key, -1), end);
        QCOMPARE(Prefs::lowThreshold(), key == Key::lowThreshold ? end : other);
        // With preferences cleared, the adapter threshold must read 60 unless it is the stepper
        // under test.
        QCOMPARE(Prefs::adapterMinWatts(), key == Key::adapterMinWatts ? end : 60);
    }

    void switchingTabs_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        // Tabs run from 0 to 4, so PgDn from 4 and PgUp from 0 wrap.
        QTest::newRow("Ctrl+PgDn") << int(Qt::Key_PageDown) << ctrl << 0 << 1;
        QTest::newRow("Ctrl+PgDn wraps") << int(Qt::Key_PageDown) << ctrl << 4 << 0;
        QTest::newRow("Ctrl+PgUp") << int(Qt::Key_PageUp) << ctrl << 2 << 1;
        QTest::newRow("Ctrl+PgUp wraps") << int(Qt::Key_PageUp) << ctrl << 0 << 4;
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << ctrl << 3 << 4;
        // Shift+Tab arrives as Key_Backtab, so that key is sent with both modifiers.
        QTest::newRow("Ctrl+Shift+Tab")
            << int(Qt::Key_Backtab) << (ctrl | Qt::ShiftModifier) << 1 << 0;
    }
    void switchingTabs()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, from);
        QFETCH(int, to);
        WindowRig rig;
        QWidget *tab = rig.open<QWidget>(from);
        // From inside the tab, where a control has the focus.
        QTest::keyClick(rig.window->view()->tabs()->tabBar(), Qt::Key_Tab);
        QVERIFY(tab->isAncestorOf(focused()));
        QTest::keyClick(focused(), Qt::Key(key), modifiers);
        QCOMPARE(rig.window->view()->tabs()->currentIndex(), to);
    }

    void closingKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers();
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << Qt::KeyboardModifiers(Qt::ControlModifier);
    }
    void closingKeys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        WindowRig rig;
        rig.open<QWidget>(SettingsView::Notify);
        SettingsView *view = rig.window->view();
        QTest::keyClick(view->tabs()->tabBar(), Qt::Key_Tab);
        // Each key must hide the view whichever control holds the focus.
        QTest::keyClick(focused(), Qt::Key(key), modifiers);
        QVERIFY(!view->isVisible());
        // Closing only hides: the same window comes back.
        rig.window->showWindow();
        // The same view pointer after showWindow shows the window was hidden, not destroyed and
        // rebuilt.
        QCOMPARE(rig.window->view(), view);
        QVERIFY(view->isVisible());
    }

    void returnPressesTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        // Key_Enter is the keypad key, checked apart from Return.
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void returnPressesTheFocusedButton()
    {
        QFETCH(int, key);
        WindowRig rig;
        auto *tab = rig.open<QWidget>(SettingsView::Charge);
        auto *button = tab->findChild<QPushButton *>(QStringLiteral("chargeFullOnce"));
        QVERIFY(button);
        button->setFocus(Qt::TabFocusReason);
        // The state must start engaged so the press can be seen to change it.
        QVERIFY(rig.state->engaged());
        QTest::keyClick(button, Qt::Key(key));
        // QTRY_VERIFY retries until the condition holds or its timeout passes, so the state may
        // change after the click returns.
        QTRY_VERIFY(!rig.state->engaged());
    }

    void escapeInAnOpenDropdownClosesOnlyTheList()
    {
        Prefs::d().setBool(Key::scheduleOn, true);
        WindowRig rig;
        auto *tab = rig.open<QWidget>(SettingsView::Schedule);
        auto *dropdown = tab->findChild<QComboBox *>(QStringLiteral("scheduleEveHour"));
        QVERIFY(dropdown);
        dropdown->setFocus(Qt::TabFocusReason);
        // Alt+Down opens the dropdown's list as a popup widget.
        QTest::keyClick(dropdown, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        // Escape goes to the popup itself, which must close while the window stays visible.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QVERIFY(rig.window->view()->isVisible());
        // With the list closed, Escape closes the window as before.
        QTest::keyClick(focused(), Qt::Key_Escape);
        QVERIFY(!rig.window->view()->isVisible());
    }

    void accessKeysReachButtonsAndSwitches()
    {
        WindowRig rig;
        auto *tab = rig.open<QWidget>(SettingsView::Notify);
        auto *low = tab->findChild<QAbstractButton *>(Key::notifyLow);
        // The character after '&' in a button's text is its access key.
        const qsizetype at = low->text().indexOf(QLatin1Char('&'));
        QVERIFY2(at >= 0, qPrintable(low->text()));
        // Alt with that character must move the focus to the notifyLow button.
        QTest::keyClick(focused(), low->text().at(at + 1).toLatin1(), Qt::AltModifier);
        QVERIFY(low->hasFocus());
        // Distinct within the tab.
        QSet<QChar> keys;
        // Buttons with no '&' have no access key and are skipped.
        for (const QAbstractButton *b : tab->findChildren<QAbstractButton *>()) {
            const qsizetype amp = b->text().indexOf(QLatin1Char('&'));
            if (amp < 0)
                continue;
            // Lowercased so that 'L' and 'l' count as the same key.
            const QChar k = b->text().at(amp + 1).toLower();
            QVERIFY2(!keys.contains(k), qPrintable(b->text()));
            keys.insert(k);
        }
        // At least four buttons in the tab must have an access key.
        QVERIFY(keys.size() >= 4);
    }
};

QTEST_MAIN(TestWindowKeyboard)
#include "tst_windowkeyboard.moc"
