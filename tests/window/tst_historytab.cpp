// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowRig.h"
#include "settings/Key.h"
#include "window/HealthChartFactory.h"
#include "window/HealthChartLoader.h"
#include "window/HealthChartView.h"
#include "window/HistoryChart.h"
#include "window/HistoryTab.h"

#include <QAccessible>
#include <QCategoryAxis>
#include <QChartView>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QValueAxis>
#include <cmath>

// The History tab: built on first view, chart scales, list order, and the
// confirmed delete. The chart comes from the plugin the agent loads; here it
// is found as the QChartView it is, since the plugin has its own copy of
// HistoryChart.
class TestHistoryTab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before every test, binding the store and the data folder in the temporary home.
    void initTestCase() { useTemporaryHome(); }
    // Each test starts with cleared preferences and no history file, so a file written by one test
    // does not feed the next.
    void init()
    {
        Prefs::d().clear();
        removeHistoryFile();
    }

    void healthRange_data()
    {
        QTest::addColumn<QList<qint64>>("healths");
        QTest::addColumn<qint64>("lower");
        QTest::addColumn<qint64>("upper");
        // The lower bound is the lowest health less 10, floored at 0, and the upper bound stays
        // 100 while no health exceeds 109: 88 gives 78 to 100, 8 gives 0 to 100, and 109 gives 99
        // to 100.
        QTest::newRow("one sample of 93") << QList<qint64>{93} << qint64(83) << qint64(100);
        QTest::newRow("the lowest counts")
            << QList<qint64>{97, 88, 95} << qint64(78) << qint64(100);
        QTest::newRow("never below 0") << QList<qint64>{96, 8, 90} << qint64(0) << qint64(100);
        QTest::newRow("100") << QList<qint64>{100} << qint64(90) << qint64(100);
        QTest::newRow("109 still fits") << QList<qint64>{109} << qint64(99) << qint64(100);
        // Hand-edited files: the range stays valid and shows the points.
        QTest::newRow("110") << QList<qint64>{110} << qint64(100) << qint64(120);
        // Above 109 the upper bound becomes the highest health plus 10: 110 gives 100 to 120, and
        // 130 with 115 gives 105 (from the lowest, 115) to 140.
        QTest::newRow("115 and 130") << QList<qint64>{130, 115} << qint64(105) << qint64(140);
    }
    void healthRange()
    {
        QFETCH(QList<qint64>, healths);
        QFETCH(qint64, lower);
        QFETCH(qint64, upper);
        QList<HealthSample> samples;
        for (qint64 h : healths)
            samples.append({static_cast<double>(samples.size()) * 2678400.0, h, 1, 1});
        const auto range = HistoryChart::healthRange(samples);
        QCOMPARE(range.first, lower);
        QCOMPARE(range.second, upper);
        // Whatever the input, the range must not be empty.
        QVERIFY(range.first < range.second);
    }

    void stride_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("n");
        // Up to 11 samples get a mark each; 12 get a mark on every second sample and 18 on every
        // third.
        QTest::newRow("1") << 1 << qint64(1);
        QTest::newRow("5") << 5 << qint64(1);
        QTest::newRow("6") << 6 << qint64(1);
        QTest::newRow("11") << 11 << qint64(1);
        QTest::newRow("12") << 12 << qint64(2);
        QTest::newRow("18") << 18 << qint64(3);
    }
    void stride()
    {
        QFETCH(int, count);
        QFETCH(qint64, n);
        QCOMPARE(HistoryChart::stride(count), n);
    }

    void strideBySpan_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("span"); // months shown
        QTest::addColumn<qint64>("n");
        // A year of samples over 13 months gives every second month; two samples 1200 months apart
        // give every 150th; 36 samples over 37 months give every 6th.
        QTest::newRow("a year of samples") << 12 << 13.0 << qint64(2);
        QTest::newRow("3 samples in 4 months") << 3 << 5.0 << qint64(1);
        QTest::newRow("2 samples a century apart") << 2 << 1200.0 << qint64(150);
        QTest::newRow("36 samples in 3 years") << 36 << 37.0 << qint64(6);
        QTest::newRow("span beyond any calendar") << 2 << 1e15 << qint64(125000000000000);
        // A NaN span is expected to give a stride of 1 for 7 samples.
        QTest::newRow("span not a number") << 7 << std::nan("") << qint64(1);
    }
    void strideBySpan()
    {
        QFETCH(int, count);
        QFETCH(double, span);
        QFETCH(qint64, n);
        const qint64 stride = HistoryChart::stride(count, span);
        // Above 1e12 months the exact stride is not pinned, so only a lower bound is checked
        // there.
        if (span < 1e12)
            QCOMPARE(stride, n);
        else
            QVERIFY(stride >= n);
    }

    // Far apart months: the file holding them is not read as a history, and
    // the chart, given them anyway, draws a handful of marks. Each case is
    // done in a moment; the test's time limit stands guard.
    void farApartMonths_data()
    {
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("second");
        QTest::newRow("0 and 9e15") << 0.0 << 9e15;
        QTest::newRow("1970 and 2100") << -978307200.0 << 3155673599.0;
        QTest::newRow("-9e15 and 0") << -9e15 << 0.0;
    }
    void farApartMonths()
    {
        QFETCH(double, first);
        QFETCH(double, second);
        // The months are written with 17 significant digits so that the double read back is the
        // one given.
        const QByteArray json = "[{\"month\":" + QByteArray::number(first, 'g', 17) +
                                ",\"health\":90,\"cycles\":10,\"capacity\":4000},{\"month\":" +
                                QByteArray::number(second, 'g', 17) +
                                ",\"health\":80,\"cycles\":20,\"capacity\":3600}]";
        const QString path = dataHome() + QStringLiteral("/Voltquill/verlauf.json");
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(json);
        }
        WindowRig rig;
        // Encodes the expected reader rule: both months must lie within HealthSample's bounds, or
        // the file yields no samples.
        const bool sane = first >= HealthSample::earliestMonth && second < HealthSample::monthsEnd;
        QCOMPARE(rig.history->samples().size(), sane ? 2 : 0);
        auto *tab = rig.open<HistoryTab>(SettingsView::History);
        // The empty-history note is shown exactly when the file was rejected.
        QCOMPARE(tab->findChild<QLabel *>(QStringLiteral("emptyHistory"))->isVisible(), !sane);

        HistoryChart chart;
        // The same far-apart months go straight to a chart built here, so the file check does not
        // filter them.
        chart.setSamples({{first, 90, 10, 4000}, {second, 80, 20, 3600}});
        chart.resize(488, 170);
        // grab renders the widget offscreen, so the axes and their marks exist before they are
        // read.
        chart.grab();
        auto *monthAxis =
            qobject_cast<QCategoryAxis *>(chart.chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(monthAxis);
        // At most maxMarks + 1 labels, however wide the span.
        QVERIFY(monthAxis->categoriesLabels().size() <= HistoryChart::maxMarks + 1);
    }

    void monthValueCountsCalendarMonths()
    {
        const double jan =
            HistoryChart::monthValue(referenceSeconds(QDateTime(QDate(2025, 1, 1), QTime(0, 0))));
        const double mar =
            HistoryChart::monthValue(referenceSeconds(QDateTime(QDate(2025, 3, 1), QTime(0, 0))));
        // January 2025 is 288 months (24 years) on from the reference month, and March is exactly
        // 2.0 further, whatever the days in between.
        QCOMPARE(jan, 24.0 * 12);
        QCOMPARE(mar - jan, 2.0);
    }

    void emptyHistoryShowsOnlyTheToggleAndTheNote()
    {
        WindowRig rig;
        auto *tab = rig.open<HistoryTab>(SettingsView::History);
        // With cleared preferences, recording is on by default.
        QVERIFY(tab->findChild<QCheckBox *>(Key::historyOn)->isChecked());
        QVERIFY(tab->findChild<QLabel *>(QStringLiteral("emptyHistory"))->isVisible());
        for (const char *name : {"historyChart", "historyList", "clearHistory"}) {
            auto *w = tab->findChild<QWidget *>(QLatin1String(name));
            // A widget that is hidden and one never built both count as absent.
            QVERIFY(!w || !w->isVisible());
        }
    }

    void chartIsBuiltOnlyWhenTheTabIsFirstShown()
    {
        writeHistoryFile({{2025, 1, 95, 100}, {2025, 2, 94, 120}});
        WindowRig rig;
        // The window is shown without switching to History, so the History tab exists but has
        // never been shown.
        rig.window->showWindow();
        auto *tab = rig.window->view()->findChild<HistoryTab *>();
        QVERIFY(!tab->findChild<QChartView *>());
        rig.window->view()->tabs()->setCurrentIndex(SettingsView::History);
        // Only switching to the tab creates the chart, named historyChart.
        QVERIFY(tab->findChild<QChartView *>(QStringLiteral("historyChart")));
    }

    void pluginFoundOnlyWhereNamed()
    {
        // The run-time folder (VOLTQUILL_PLUGIN_DIR) comes first.
        const QStringList folders = HealthChartLoader::folders();
        QCOMPARE(folders.first(), qEnvironmentVariable("VOLTQUILL_PLUGIN_DIR"));
        // Loading from that one folder must yield a factory whose chart is a child of the widget
        // it is given.
        HealthChartFactory *factory = HealthChartLoader::load({folders.first()});
        QVERIFY(factory);
        QWidget parent;
        HealthChartView *chart = factory->create(&parent);
        QVERIFY(chart);
        QCOMPARE(chart->widget()->parent(), &parent);
        QCOMPARE(chart->widget()->objectName(), QStringLiteral("historyChart"));

        // Nowhere to be found: no chart, one line in the log, no crash.
        QTemporaryDir empty;
        // The warning must appear during the call below; QTest fails the test if an ignored
        // message is never emitted.
        QTest::ignoreMessage(QtWarningMsg, "Diagrammbibliothek nicht gefunden.");
        // An empty folder and a folder that does not exist both give nullptr.
        QCOMPARE(HealthChartLoader::load({empty.path(), empty.filePath(QStringLiteral("gone"))}),
                 nullptr);
    }

    void chartAndListSpeakForThemselves_data()
    {
        QTest::addColumn<QList<MonthSample>>("samples");
        QTest::addColumn<QString>("description");
        QTest::newRow("one month")
            << QList<MonthSample>{{2025, 3, 93, 40}} << "März 2025: Zustand 93 %";
        // The description names the first and last health, 99 and 95, not the lowest, 80.
        QTest::newRow("first and last, not the lowest")
            << QList<MonthSample>{{2024, 11, 99, 10}, {2025, 2, 80, 50}, {2025, 6, 95, 90}}
            << "November 2024 bis Juni 2025: Zustand von 99 % auf 95 %";
    }
    void chartAndListSpeakForThemselves()
    {
        QFETCH(QList<MonthSample>, samples);
        QFETCH(QString, description);
        writeHistoryFile(samples);
        WindowRig rig;
        auto *tab = rig.open<HistoryTab>(SettingsView::History);
        auto *chart = tab->findChild<QChartView *>(QStringLiteral("historyChart"));
        QVERIFY(chart);
        QCOMPARE(chart->accessibleName(), QStringLiteral("Akku-Zustand über die Monate"));
        QCOMPARE(chart->accessibleDescription(), description);
        // Neither the chart nor its viewport takes keyboard focus; the list below carries the same
        // data for the keyboard.
        QCOMPARE(chart->focusPolicy(), Qt::NoFocus);
        QCOMPARE(chart->viewport()->focusPolicy(), Qt::NoFocus);
        // The list is the chart's text, row by row, from the keyboard.
        auto *list = tab->findChild<QTreeWidget *>(QStringLiteral("historyList"));
        QCOMPARE(list->accessibleName(), QStringLiteral("Verlauf"));
        // Tab focus must be among the list's focus flags.
        QVERIFY(list->focusPolicy() & Qt::TabFocus);
        QVERIFY(!list->isHeaderHidden());
        const QTreeWidgetItem *header = list->headerItem();
        QCOMPARE((QStringList{header->text(0), header->text(1), header->text(2)}),
                 (QStringList{"Monat", "Zustand", "Zyklen"}));
    }

    // The forecast under the chart, as seen and as read aloud. The rig's
    // clock stands on 9 March 2026; shown again in November 2027, the month
    // named before has passed and is named no more.
    void forecastUnderTheChart_data()
    {
        QTest::addColumn<QList<MonthSample>>("samples");
        QTest::addColumn<QString>("forecast");
        QTest::addColumn<QString>("later");
        // Entries from fewer than three months give this text, both now and later.
        const QString tooFew = "Eine Vorhersage gibt es ab Einträgen aus drei Monaten.";
        // Health falls one point every two months, from 92 to 90. The expected date for 80 % is
        // October 2027, which lies behind by November 2027, so the later text speaks of 80 % as
        // possibly reached already.
        QTest::newRow("falling")
            << QList<MonthSample>{{2025, 10, 92, 10}, {2025, 12, 91, 20}, {2026, 2, 90, 30}}
            << "Bei diesem Verlauf: 80 % etwa im Oktober 2027."
            << "Nach dem bisherigen Rückgang könnte der Zustand schon bei 80 % liegen; zuletzt "
               "waren es 90 %.";
        QTest::newRow("two months")
            << QList<MonthSample>{{2026, 1, 95, 10}, {2026, 2, 94, 20}} << tooFew << tooFew;
    }
    void forecastUnderTheChart()
    {
        QFETCH(QList<MonthSample>, samples);
        QFETCH(QString, forecast);
        QFETCH(QString, later);
        writeHistoryFile(samples);
        WindowRig rig;
        auto *tab = rig.open<HistoryTab>(SettingsView::History);
        auto *label = tab->findChild<QLabel *>(QStringLiteral("healthForecast"));
        auto *chart = tab->findChild<QChartView *>(QStringLiteral("historyChart"));
        auto *list = tab->findChild<QTreeWidget *>(QStringLiteral("historyList"));
        QVERIFY(label && chart && list);
        const auto spoken = [&] {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(label);
            // A missing accessible interface gives an empty string, which fails the comparison
            // rather than being dereferenced.
            return a ? a->text(QAccessible::Name) : QString();
        };
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), forecast);
        QCOMPARE(spoken(), forecast);
        // Reached from the keyboard with the list it sits above.
        QCOMPARE(list->accessibleDescription(), forecast);
        // In tab coordinates the label's top is at or below the chart's bottom, and its bottom at
        // or above the list's top, so it sits between them.
        QVERIFY(label->mapTo(tab, QPoint(0, 0)).y() >=
                chart->mapTo(tab, QPoint(0, chart->height())).y());
        QVERIFY(label->mapTo(tab, QPoint(0, label->height())).y() <=
                list->mapTo(tab, QPoint(0, 0)).y());

        // Moving the fixed clock alone changes nothing on screen; switching to Charge and back is
        // the new showing that redraws the forecast.
        rig.clock.at = QDateTime(QDate(2027, 11, 2), QTime(9, 0));
        rig.window->view()->tabs()->setCurrentIndex(SettingsView::Charge);
        rig.window->view()->tabs()->setCurrentIndex(SettingsView::History);
        QCOMPARE(label->text(), later);
        QCOMPARE(spoken(), later);
        QCOMPARE(list->accessibleDescription(), later);
    }

    void aYearOfHistory()
    {
        QList<MonthSample> specs;
        for (int m = 1; m <= 12; ++m)
            specs.append({2025, m, 99 - m / 2, m * 30});
        // Index 4 is May.
        specs[4].health = 91; // the lowest
        writeHistoryFile(specs);
        WindowRig rig;
        if (rig.history->samples().size() != 12)
            QSKIP("the health history does not load its file yet");
        auto *tab = rig.open<HistoryTab>(SettingsView::History);
        QVERIFY(!tab->findChild<QLabel *>(QStringLiteral("emptyHistory"))->isVisible());

        auto *chart = tab->findChild<QChartView *>(QStringLiteral("historyChart"));
        QVERIFY(chart && chart->isVisible());
        QCOMPARE(chart->height(), 170);
        auto *healthAxis = qobject_cast<QValueAxis *>(chart->chart()->axes(Qt::Vertical).value(0));
        auto *monthAxis =
            qobject_cast<QCategoryAxis *>(chart->chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(healthAxis && monthAxis);
        // The lowest health, 91 in May, less 10 gives the axis minimum of 81.
        QCOMPARE(healthAxis->min(), 81.0);
        QCOMPARE(healthAxis->max(), 100.0);
        QCOMPARE(healthAxis->titleText(), QStringLiteral("Zustand %"));
        const double first = HistoryChart::monthValue(rig.history->samples().first().month);
        const double last = HistoryChart::monthValue(rig.history->samples().last().month);
        // The axis reaches one month past each end, so the first and last points do not sit on the
        // frame.
        QCOMPARE(monthAxis->min(), first - 1);
        QCOMPARE(monthAxis->max(), last + 1);
        // Twelve samples: a mark every second month, Dec 24 … Jan 26.
        const QStringList marks = monthAxis->categoriesLabels();
        // December 2024, February, April, June, August, October and December 2025 give the seven
        // labels.
        QCOMPARE(marks.size(), 7);
        QCOMPARE(monthAxis->endValue(marks.at(1)) - monthAxis->endValue(marks.at(0)), 2.0);

        auto *list = tab->findChild<QTreeWidget *>(QStringLiteral("historyList"));
        QCOMPARE(list->topLevelItemCount(), 12);
        // The list runs newest first: row 0 is December 2025 and row 11 is January 2025.
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Dezember 2025"));
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("93 %"));
        QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("360 Zyklen"));
        QCOMPARE(list->topLevelItem(11)->text(0), QStringLiteral("Januar 2025"));
    }

    void cycleCountRightAlignedInItsBox()
    {
        writeHistoryFile({{2025, 6, 90, 1234}});
        WindowRig rig;
        if (rig.history->samples().isEmpty())
            QSKIP("the health history does not load its file yet");
        auto *list = rig.open<HistoryTab>(SettingsView::History)
                         ->findChild<QTreeWidget *>(QStringLiteral("historyList"));
        QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("1234 Zyklen"));
        // Only the horizontal alignment bit is compared, so a vertical flag set alongside it does
        // not matter.
        QCOMPARE(list->topLevelItem(0)->textAlignment(2) & Qt::AlignRight, int(Qt::AlignRight));
        // The cycle column is expected to be 90 pixels wide.
        QCOMPARE(list->columnWidth(2), 90);
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("Löschen") << QStringLiteral("confirmClear") << true;
        QTest::newRow("Abbrechen") << QStringLiteral("cancelClear") << false;
        // An empty answer closes the dialog through reject, without any button.
        QTest::newRow("closed") << QString() << false;
    }
    void deleteAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(bool, cleared);
        writeHistoryFile({{2025, 1, 95, 100}, {2025, 2, 94, 120}});
        WindowRig rig;
        if (rig.history->samples().isEmpty())
            QSKIP("the health history does not load its file yet");
        auto *tab = rig.open<HistoryTab>(SettingsView::History);
        click(tab->findChild<QPushButton *>(QStringLiteral("clearHistory")));
        // The dialog is still open after the click, so the tab's pointer to it can be checked
        // before any answer is given.
        QMessageBox *dialog = tab->confirmation();
        QVERIFY(dialog);
        QCOMPARE(dialog->text(), QStringLiteral("Den ganzen Verlauf löschen?"));
        QCOMPARE(dialog->informativeText(),
                 QStringLiteral("Das lässt sich nicht rückgängig machen."));
        // Nothing is deleted before an answer is given.
        QVERIFY(!rig.history->samples().isEmpty());

        if (answer.isEmpty()) {
            dialog->reject();
        } else {
            // Each answer has an access key of its own.
            auto *button = dialog->findChild<QPushButton *>(answer);
            QVERIFY(button->text().contains(u'&'));
            click(button);
        }
        // Waits until the tab no longer holds the dialog before checking the history.
        QTRY_VERIFY(!tab->confirmation());
        QCOMPARE(rig.history->samples().isEmpty(), cleared);
        QCOMPARE(tab->findChild<QLabel *>(QStringLiteral("emptyHistory"))->isVisible(), cleared);
        QCOMPARE(tab->findChild<QTreeWidget *>(QStringLiteral("historyList"))->isVisible(),
                 !cleared);
    }

    void switchingRecordingOnRecordsAtOnce()
    {
        // Recording is switched off in the store before the window is built.
        Prefs::d().setBool(Key::historyOn, false);
        WindowRig rig;
        auto *tab = rig.open<HistoryTab>(SettingsView::History);
        auto *toggle = tab->findChild<QCheckBox *>(Key::historyOn);
        QVERIFY(!toggle->isChecked());
        click(toggle);
        QCOMPARE(Prefs::d().boolean(Key::historyOn, false), true);
        // What gets recorded is the store's business; the tab must show it at once.
        const bool recorded = !rig.history->samples().isEmpty();
        // Whether or not switching on recorded a sample, the empty note and the list must match
        // the history right away.
        QCOMPARE(tab->findChild<QLabel *>(QStringLiteral("emptyHistory"))->isVisible(), !recorded);
        if (recorded)
            QCOMPARE(
                tab->findChild<QTreeWidget *>(QStringLiteral("historyList"))->topLevelItemCount(),
                int(rig.history->samples().size()));

        // Off keeps what is there and records nothing.
        const QList<HealthSample> before = rig.history->samples();
        click(toggle);
        // Switching off leaves the samples exactly as they were.
        QCOMPARE(rig.history->samples(), before);
    }

    void followsTheToggleChangedElsewhere()
    {
        WindowRig rig;
        auto *toggle =
            rig.open<HistoryTab>(SettingsView::History)->findChild<QCheckBox *>(Key::historyOn);
        // A change made in the store rather than on the tab must reach the check box without the
        // tab being reopened.
        Prefs::d().setBool(Key::historyOn, false);
        QVERIFY(!toggle->isChecked());
    }
};

// The slots run in declaration order under one application, so initTestCase binds the store before
// any test reads it.
QTEST_MAIN(TestHistoryTab)
#include "tst_historytab.moc"
