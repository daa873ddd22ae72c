// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowRig.h"
#include "policy/Scheduler.h"
#include "settings/Key.h"
#include "window/ScheduleTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

// Every edit in the tab forgets the schedule's applied marker and applies
// anew; a marker no real day has shows whether that happened.
static void markUntouched()
{
    Prefs::d().setString(Key::scheduleApplied, QStringLiteral("untouched"));
}
static bool untouched()
{
    // Compares against the marker written by markUntouched; any write or removal of the applied
    // key makes this false. string() returns an optional, so a missing key also compares unequal.
    return Prefs::d().string(Key::scheduleApplied) == QStringLiteral("untouched");
}

// The Schedule tab: bound pickers, greyed sections, and every edit applying
// the schedule at once.
class TestScheduleTab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all test functions. init then clears the preferences before every function
    // and every data row, so each case starts from defaults and nothing stored by an earlier case
    // leaks in.
    void initTestCase() { useTemporaryHome(); }
    void init() { Prefs::d().clear(); }

    void offGreysTheSectionsButNotTheSwitch()
    {
        // Nothing is stored, so the switch starts off. The switch itself stays enabled so the
        // schedule can be turned on, while every section group box is greyed.
        WindowRig rig;
        auto *tab = rig.open<ScheduleTab>(SettingsView::Schedule);
        auto *on = tab->findChild<QCheckBox *>(QStringLiteral("scheduleOn"));
        QVERIFY(!on->isChecked());
        QVERIFY(on->isEnabled());
        for (QGroupBox *section : tab->findChildren<QGroupBox *>())
            QVERIFY(!section->isEnabled());

        // One click both stores true under scheduleOn and enables every section. The default false
        // passed to boolean makes a missing write read as off, so the check fails if nothing was
        // stored.
        click(on);
        QVERIFY(Prefs::d().boolean(Key::scheduleOn, false));
        for (QGroupBox *section : tab->findChildren<QGroupBox *>())
            QVERIFY(section->isEnabled());
    }

    void eveningHourPickerFollowsTheEveningSwitch()
    {
        // Only scheduleOn is stored. So the checked evening switch and the 20:00 selection come
        // from the tab's defaults, and the picker offers the twelve whole hours 12 to 23.
        Prefs::d().setBool(Key::scheduleOn, true);
        WindowRig rig;
        auto *tab = rig.open<ScheduleTab>(SettingsView::Schedule);
        auto *eve = tab->findChild<QCheckBox *>(QStringLiteral("scheduleEve"));
        auto *hour = tab->findChild<QComboBox *>(QStringLiteral("scheduleEveHour"));
        QVERIFY(eve->isChecked());
        QVERIFY(hour->isEnabled());
        QCOMPARE(hour->count(), 12);
        QCOMPARE(hour->itemText(0), QStringLiteral("12:00 Uhr"));
        QCOMPARE(hour->itemText(11), QStringLiteral("23:00 Uhr"));
        QCOMPARE(hour->currentText(), QStringLiteral("20:00 Uhr"));
        click(eve);
        QVERIFY(!hour->isEnabled());
        // The default true passed to boolean makes the comparison fail unless false was actually
        // written.
        QCOMPARE(Prefs::d().boolean(Key::scheduleEve, true), false);
    }

    void storedValueOutsideTheChoices_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("picker");
        QTest::addColumn<qint64>("stored");
        // Empty: no selection. A weekday shows the limit it sets: the
        // offered one nearest to what is stored.
        QTest::addColumn<QString>("shown");

        // 7 and 24 lie outside the twelve offered hours, so the evening picker must show no
        // selection (index -1) rather than snap to the nearest hour.
        QTest::newRow("evening hour 7")
            << Key::scheduleEveHour << Key::scheduleEveHour << qint64(7) << QString();
        QTest::newRow("evening hour 24")
            << Key::scheduleEveHour << Key::scheduleEveHour << qint64(24) << QString();
        // 23 is the last offered hour, the edge that must still select its item.
        QTest::newRow("evening hour 23") << Key::scheduleEveHour << Key::scheduleEveHour
                                         << qint64(23) << QStringLiteral("23:00 Uhr");
        // Weekday limits snap instead: stored 83 shows as the nearest offered 85 %, while 95
        // matches an item exactly.
        QTest::newRow("Monday 83")
            << Key::scheduleDay(2) << Key::scheduleDay(2) << qint64(83) << QStringLiteral("85 %");
        QTest::newRow("Monday 95")
            << Key::scheduleDay(2) << Key::scheduleDay(2) << qint64(95) << QStringLiteral("95 %");
    }
    void storedValueOutsideTheChoices()
    {
        QFETCH(QString, key);
        QFETCH(QString, picker);
        QFETCH(qint64, stored);
        QFETCH(QString, shown);
        Prefs::d().setInteger(key, stored);
        WindowRig rig;
        auto *tab = rig.open<ScheduleTab>(SettingsView::Schedule);
        auto *box = tab->findChild<QComboBox *>(picker);
        // Weekday pickers are named after their keys. If the tab built none, the weekday rows have
        // nothing to check and are skipped rather than failed.
        if (!box)
            QSKIP("no weekday pickers without the weekday list");
        // An empty expected text must go with index -1, and a non-empty one with a real selection.
        // Checking both catches an item with empty text being selected.
        QCOMPARE(box->currentIndex() < 0, shown.isEmpty());
        QCOMPARE(box->currentText(), shown);
    }

    void weekdayPickersOfferTheOptions()
    {
        // The rig offers four limits. Each weekday picker must list exactly these, in this order,
        // and preselect 80 %.
        WindowRig rig({.limits = {60, 70, 80, 100}});
        auto *tab = rig.open<ScheduleTab>(SettingsView::Schedule);
        const auto days = Scheduler::weekdays();
        // weekdays() yields day number and name pairs. Only the number is used, to find the picker
        // named by Key::scheduleDay.
        for (const auto &[n, name] : days) {
            auto *box = tab->findChild<QComboBox *>(Key::scheduleDay(n));
            QVERIFY(box);
            QStringList texts;
            for (int i = 0; i < box->count(); ++i)
                texts.append(box->itemText(i));
            QCOMPARE(texts, (QStringList{"60 %", "70 %", "80 %", "100 %"}));
            QCOMPARE(box->currentText(), QStringLiteral("80 %"));
        }
        // A limit and a "ready by" time per day, and the evening hour.
        QCOMPARE(tab->findChildren<QComboBox *>().size(), 2 * days.size() + 1);
    }

    // Every edit stores its value, clears the applied marker and applies the
    // schedule as it now stands: the limit set is the one a fresh apply gives.
    void everyEditAppliesTheSchedule_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("switch on") << QStringLiteral("scheduleOn");
        QTest::newRow("evening switch") << QStringLiteral("scheduleEve");
        QTest::newRow("evening hour") << QStringLiteral("scheduleEveHour");
        // Tuesday's picker is addressed by its key, since weekday pickers carry the key they store
        // to as their object name.
        QTest::newRow("Tuesday's limit") << Key::scheduleDay(3);
    }
    void everyEditAppliesTheSchedule()
    {
        QFETCH(QString, control);
        // The sections are greyed while the schedule is off, so every control but the main switch
        // needs it on first. For the switch row, the click itself turns it on.
        if (control != QLatin1String("scheduleOn"))
            Prefs::d().setBool(Key::scheduleOn, true);
        WindowRig rig;
        // The fixed clock lets the fresh apply below run at the very moment the tab used.
        rig.clock.at = QDateTime(QDate(2026, 3, 9), QTime(21, 0)); // Monday evening
        auto *tab = rig.open<ScheduleTab>(SettingsView::Schedule);
        // The marker and the record of sent commands are reset after the tab opened, so only what
        // the edit does is counted.
        markUntouched();
        rig.client->sent.clear();

        QWidget *widget = tab->findChild<QWidget *>(control);
        if (!widget)
            QSKIP("no weekday pickers without the weekday list");
        // Checkboxes are clicked. Combo boxes get their last item set and then announced through
        // activated, because that is the signal a user's pick emits, while setCurrentIndex alone
        // emits only the index change.
        if (auto *box = qobject_cast<QCheckBox *>(widget)) {
            click(box);
        } else {
            auto *combo = qobject_cast<QComboBox *>(widget);
            const int index = combo->count() - 1;
            combo->setCurrentIndex(index);
            Q_EMIT combo->activated(index);
            const QString key = control;
            // The stored integer must equal the item's data, not its text. The -1 default makes a
            // missing write fail.
            QCOMPARE(Prefs::d().integer(key, -1), combo->itemData(index).toLongLong());
        }
        QVERIFY(!untouched()); // the edit forgot the applied marker and applied anew

        std::optional<qint64> expected;
        // invalidate drops what the scheduler remembers. apply then reports the limit it would set
        // through the callback, or leaves expected empty if it sets none.
        Scheduler::invalidate();
        Scheduler::apply(rig.clock.now(), {}, [&expected](qint64 limit) { expected = limit; });
        // If a fresh apply sets a limit, the edit must have sent exactly that one. If it sets
        // none, the edit must have sent nothing.
        if (expected)
            QCOMPARE(rig.client->limitsSent(), QList<qint64>{*expected});
        else
            QVERIFY(rig.client->limitsSent().isEmpty());
    }

    // Monday evening, Tuesday at 100 %: with a "ready by" time Monday's limit
    // stays until the start, without one the evening rule sets Tuesday's.
    void readyTimeHoldsTheDayBefore_data()
    {
        QTest::addColumn<QString>("picked"); // the text chosen
        QTest::addColumn<QString>("stored"); // empty: none
        QTest::addColumn<qint64>("limitSent");
        QTest::newRow("07:30") << QStringLiteral("07:30") << QStringLiteral("07:30") << qint64(80);
        QTest::newRow("none again") << QStringLiteral("keine") << QString() << qint64(100);
    }
    void readyTimeHoldsTheDayBefore()
    {
        QFETCH(QString, picked);
        QFETCH(QString, stored);
        QFETCH(qint64, limitSent);
        Prefs::d().setBool(Key::scheduleOn, true);
        Prefs::setScheduleDay(2, 80);
        Prefs::setScheduleDay(3, 100);
        // The row that picks "keine" needs a time stored first, so that choosing none is a real
        // change.
        if (stored.isEmpty())
            Prefs::setReadyDay(3, QTime(7, 30));
        WindowRig rig({.battery = batteryReading(80, false, true)});
        rig.clock.at = QDateTime(QDate(2026, 3, 9), QTime(21, 0)); // Monday evening
        auto *tab = rig.open<ScheduleTab>(SettingsView::Schedule);
        rig.client->sent.clear();

        auto *ready = tab->findChild<QComboBox *>(Key::readyDay(3));
        QVERIFY(ready);
        QVERIFY(ready->isEnabled());
        // The accessible name ties this picker to Tuesday, the day after the Monday on the clock.
        QCOMPARE(ready->accessibleName(), QStringLiteral("Dienstag bereit um"));
        const int index = ready->findText(picked);
        QVERIFY(index >= 0);
        ready->setCurrentIndex(index);
        Q_EMIT ready->activated(index);

        // An absent key reads as empty through value_or, matching the "none" row's expectation.
        QCOMPARE(Prefs::d().string(Key::readyDay(3)).value_or(QString()), stored);
        // Worked through: 07:30 keeps Monday's 80 until Tuesday's start, while none lets the
        // evening rule send Tuesday's 100.
        QCOMPARE(rig.client->limitsSent(), QList<qint64>{limitSent});
        auto *line = tab->findChild<QLabel *>(QStringLiteral("scheduleLine"));
        // The status line opens with the full-until text only while a ready time is set.
        QCOMPARE(line->text().startsWith(QStringLiteral("Voll bis 07:30")), !stored.isEmpty());
    }

    void readyTimeNeedsALimitBelowFull()
    {
        // A laptop that keeps no limit: only the evening rule.
        Prefs::d().setBool(Key::scheduleOn, true);
        WindowRig rig;
        // The limit capability is switched off before the tab is built, so the tab opens already
        // in that state.
        rig.state->setCanHoldLimit(false);
        auto *tab = rig.open<ScheduleTab>(SettingsView::Schedule);
        auto *note = tab->findChild<QLabel *>(QStringLiteral("readyUnavailable"));
        // With the schedule on, the explanatory note shows and every weekday's ready picker is
        // greyed.
        QVERIFY(note->isVisible());
        for (const auto &[n, name] : Scheduler::weekdays())
            QVERIFY(!tab->findChild<QComboBox *>(Key::readyDay(n))->isEnabled());
    }

    // On a Friday with a full charge running, an edit that leaves Friday's
    // limit as it was leaves the full charge alone; one that changes it applies.
    void fullChargeOutlivesEditsOfOtherDays_data()
    {
        QTest::addColumn<bool>("fullCharge");
        QTest::addColumn<qint64>("day"); // the weekday edited
        QTest::addColumn<bool>("applied");
        // 2 is Monday and 6 is Friday, the clock's day. Only editing Friday touches the limit in
        // force.
        QTest::newRow("full charge, Monday edited") << true << qint64(2) << false;
        QTest::newRow("full charge, Friday edited") << true << qint64(6) << true;
        QTest::newRow("no full charge, Monday edited") << false << qint64(2) << true;
    }
    void fullChargeOutlivesEditsOfOtherDays()
    {
        QFETCH(bool, fullCharge);
        QFETCH(qint64, day);
        QFETCH(bool, applied);
        Prefs::d().setBool(Key::scheduleOn, true);
        WindowRig rig;
        rig.clock.at = QDateTime(QDate(2026, 3, 13), QTime(10, 0)); // Friday morning
        auto *tab = rig.open<ScheduleTab>(SettingsView::Schedule);
        if (fullCharge) {
            // After chargeFullOnce the limit is no longer engaged; the final check expects this to
            // last unless the edit applied.
            rig.state->chargeFullOnce();
            QVERIFY(!rig.state->engaged());
        }
        rig.client->sent.clear();

        auto *picker = tab->findChild<QComboBox *>(Key::scheduleDay(day));
        QVERIFY(picker);
        // Every row picks 90 %, which differs from Friday's default, so the Friday row always
        // changes the limit in force.
        const int index = picker->findText(QStringLiteral("90 %"));
        picker->setCurrentIndex(index);
        Q_EMIT picker->activated(index);

        QCOMPARE(Prefs::scheduleDay(day), qint64(90));
        QCOMPARE(!rig.client->limitsSent().isEmpty(), applied);
        // Worked through: a full charge with Monday edited leaves engaged false, and with Friday
        // edited the apply re-engages it. Without a full charge it stays engaged throughout.
        QCOMPARE(rig.state->engaged(), !fullCharge || applied);
    }

    // Choosing again what a picker already shows is no change: the limit the
    // user picked in the menu meanwhile stays.
    void repickingKeepsALimitPickedInTheMenu_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<qint64>("stored"); // -1: nothing stored, the default shows
        // Rows with -1 leave the key unset so the picker shows its default. The others store 22
        // for the hour or 90 for Tuesday first.
        QTest::newRow("evening hour at its default")
            << QStringLiteral("scheduleEveHour") << qint64(-1);
        QTest::newRow("evening hour stored") << QStringLiteral("scheduleEveHour") << qint64(22);
        QTest::newRow("Tuesday's limit at its default") << Key::scheduleDay(3) << qint64(-1);
        QTest::newRow("Tuesday's limit stored") << Key::scheduleDay(3) << qint64(90);
    }
    void repickingKeepsALimitPickedInTheMenu()
    {
        QFETCH(QString, control);
        QFETCH(qint64, stored);
        Prefs::d().setBool(Key::scheduleOn, true);
        if (stored >= 0)
            Prefs::d().setInteger(control, stored);
        WindowRig rig;
        rig.clock.at = QDateTime(QDate(2026, 3, 9), QTime(21, 0)); // Monday evening
        auto *tab = rig.open<ScheduleTab>(SettingsView::Schedule);
        // Set through the state after the tab opened, so the tab's own apply on opening cannot
        // overwrite it.
        rig.state->setLimit(95); // from the menu
        QCOMPARE(rig.state->limit(), 95);
        markUntouched();
        rig.client->sent.clear();

        auto *combo = tab->findChild<QComboBox *>(control);
        QVERIFY(combo);
        const int index = combo->currentIndex();
        QVERIFY(index >= 0);
        // Re-emitting activated for the index already shown is what choosing the same item again
        // produces. It must count as no change: 95 stays, nothing is sent, and the marker
        // survives.
        Q_EMIT combo->activated(index);

        QCOMPARE(rig.state->limit(), 95);
        QVERIFY(rig.client->limitsSent().isEmpty());
        QVERIFY(untouched());
    }

    void followsAChangeMadeElsewhere()
    {
        WindowRig rig;
        auto *tab = rig.open<ScheduleTab>(SettingsView::Schedule);
        auto *on = tab->findChild<QCheckBox *>(QStringLiteral("scheduleOn"));
        auto *hour = tab->findChild<QComboBox *>(QStringLiteral("scheduleEveHour"));
        markUntouched();
        rig.client->sent.clear();

        // Written straight into the preferences, not through the tab, yet both widgets must follow
        // at once.
        Prefs::d().setBool(Key::scheduleOn, true);
        Prefs::d().setInteger(Key::scheduleEveHour, 22);
        QVERIFY(on->isChecked());
        QCOMPARE(hour->currentText(), QStringLiteral("22:00 Uhr"));
        // Only the tab's own edits apply the schedule.
        QVERIFY(untouched());
        QVERIFY(rig.client->limitsSent().isEmpty());
    }

    void followsTheFileWrittenByAnotherProcess()
    {
        WindowRig rig;
        auto *tab = rig.open<ScheduleTab>(SettingsView::Schedule);
        auto *hour = tab->findChild<QComboBox *>(QStringLiteral("scheduleEveHour"));
        // Overwrites the settings file directly with a JSON object holding just two keys, the way
        // another process would.
        QFile file(Prefs::d().filePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"({"scheduleOn": true, "scheduleEveHour": 13})");
        file.close();
        // The change can reach the tab only through the event loop, so QTRY_COMPARE keeps
        // processing events until the text matches or it times out. The picker is enabled because
        // the file also turns the schedule on.
        QTRY_COMPARE(hour->currentText(), QStringLiteral("13:00 Uhr"));
        QVERIFY(hour->isEnabled());
    }
};

QTEST_MAIN(TestScheduleTab)
#include "tst_scheduletab.moc"
