// SPDX-License-Identifier: GPL-3.0-or-later
#include "policy/Scheduler.h"
#include "settings/Key.h"
#include "settings/Prefs.h"
#include "support/BoundSettings.h"
#include "support/PolicySupport.h"
#include "support/TempHome.h"

#include <QTest>

// One call of apply at a local time with the battery then, and the limit it
// must set (-1: none).
struct NightStep {
    // Local wall-clock time of the call, read by localTime in the zone that init sets.
    QString at;
    // The defaults describe a laptop at 80 % on the adapter, so most steps give only their time.
    qint64 percent = 80;
    bool pluggedIn = true;
    // -1 also means that apply never called the callback, since night starts each step's recorded
    // value at -1.
    qint64 expected = -1;
};
// Lets QList<NightStep> serve as a QTest column and a QFETCH type.
Q_DECLARE_METATYPE(QList<NightStep>)

namespace
{
// Sunday counts as 1 and Saturday as 7, unlike QDate::dayOfWeek where Monday is 1, so the day
// before Sunday is Saturday.
constexpr qint64 sunday = 1, thursday = 5, friday = 6, saturday = 7;

// Expected times are written in UTC with a Z, and converting puts both sides of each comparison in
// the same time spec.
QDateTime utc(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODate).toUTC();
}

// No learned rate is given, so plans fall back to the cautious rates that the class comment
// reckons with.
Scheduler::Readiness battery(qint64 percent, bool pluggedIn)
{
    return {.hasBattery = true,
            .percent = percent,
            .pluggedIn = pluggedIn,
            .rate = {},
            .adapter = {.watts = 65}};
}
} // namespace

// Without a rate learned, 80 → 100 % takes 10/0.3 + 10/0.15 = 100 minutes, so
// with the 30 minutes' margin a 07:30 departure starts at 05:20.
class TestReadyPlan : public QObject
{
    Q_OBJECT

    TempHome m_home;
    // Members are built in declaration order, so m_home exists and has its path before this is
    // constructed.
    BoundSettings m_settings{m_home.path() + QStringLiteral("/config/Voltquill/settings.json")};

private Q_SLOTS:
    // QTest calls this before every test function and every data row, so each row starts from the
    // same week.
    void init()
    {
        Prefs::d().clear();
        // Berlin makes the December rows UTC+1: 07:30 local is 06:30Z, and a 05:20 start is
        // 04:20Z.
        setTimeZone("Europe/Berlin");
        Prefs::setScheduleOn(true);
        // With every weekday at 80, the day before the travel day is a plain 80 unless a row
        // changes it.
        for (qint64 n = 1; n <= 7; ++n)
            Prefs::setScheduleDay(n, 80);
        // A travel day: full by half past seven.
        Prefs::setScheduleDay(friday, 100);
        Prefs::setReadyDay(friday, QTime(7, 30));
    }

    void plan_data()
    {
        // The weekday that is full at 07:30.
        QTest::addColumn<qint64>("travelDay");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("now");
        QTest::addColumn<qint64>("percent");
        QTest::addColumn<bool>("pluggedIn");
        // Thursday's limit, kept until the start.
        QTest::addColumn<qint64>("dayBefore");
        // Whether the plan may hold the day before's limit from the evening before, rather than
        // only from midnight.
        QTest::addColumn<bool>("eve");
        // UTC; empty: no plan.
        QTest::addColumn<QString>("readyAt");
        QTest::addColumn<QString>("startAt");
        // What plan->holds returns at now: true while the day before's limit is kept back before
        // the start.
        QTest::addColumn<bool>("holds");
        // Set when now is already past the start, as when the laptop is plugged in at 06:50
        // needing 60 → 100 %.
        QTest::addColumn<bool>("late");

        const QByteArray berlin = "Europe/Berlin";
        // 2026-12-10 is a Thursday; Berlin is UTC+1 in December.
        QTest::newRow("evening before: held until the start")
            << friday << berlin << "2026-12-10 20:30:00" << qint64(80) << true << qint64(80) << true
            << "2026-12-11T06:30:00Z"
            << "2026-12-11T04:20:00Z" << true << false;
        // Thirty seconds before 05:20 the limit is still held, and at 05:20 itself it no longer
        // is.
        QTest::newRow("just before the start")
            << friday << berlin << "2026-12-11 05:19:30" << qint64(80) << true << qint64(80) << true
            << "2026-12-11T06:30:00Z"
            << "2026-12-11T04:20:00Z" << true << false;
        QTest::newRow("at the start") << friday << berlin << "2026-12-11 05:20:00" << qint64(80)
                                      << true << qint64(80) << true << "2026-12-11T06:30:00Z"
                                      << "2026-12-11T04:20:00Z" << false << false;
        // A minute before 20:00 on Thursday, no plan exists yet.
        QTest::newRow("before the evening hour: the day before counts")
            << friday << berlin << "2026-12-10 19:59:00" << qint64(80) << true << qint64(80) << true
            << ""
            << "" << false << false;
        QTest::newRow("after the ready time: the day as always")
            << friday << berlin << "2026-12-11 07:30:00" << qint64(100) << true << qint64(80)
            << true << ""
            << "" << false << false;
        // Unplugged on the travel morning, no plan is made, while unplugged the evening before,
        // the plan still stands.
        QTest::newRow("off the adapter that morning: left already")
            << friday << berlin << "2026-12-11 06:00:00" << qint64(80) << false << qint64(80)
            << true << ""
            << "" << false << false;
        // At 70 % the charge takes longer, so the start moves from 05:20 to 05:03 local.
        QTest::newRow("off the adapter the evening before: still planned")
            << friday << berlin << "2026-12-10 22:00:00" << qint64(70) << false << qint64(80)
            << true << "2026-12-11T06:30:00Z"
            << "2026-12-11T04:03:00Z" << true << false;
        // The start, 04:46 local, lies behind 06:50, so nothing is held and late is set.
        QTest::newRow("plugged in late: starts now, and says it is late")
            << friday << berlin << "2026-12-11 06:50:00" << qint64(60) << true << qint64(80) << true
            << "2026-12-11T06:30:00Z"
            << "2026-12-11T03:46:00Z" << false << true;
        // With Thursday also at 100 there is no lower limit to keep, so heldLimit is 100 and holds
        // is false.
        QTest::newRow("the day before as high: nothing held")
            << friday << berlin << "2026-12-10 21:00:00" << qint64(80) << true << qint64(100)
            << true << "2026-12-11T06:30:00Z"
            << "2026-12-11T04:20:00Z" << false << false;
        // With the evening rule off, a plan exists from midnight of the travel day (00:30) but not
        // at 23:00 the evening before.
        QTest::newRow("without the evening rule: held from midnight")
            << friday << berlin << "2026-12-11 00:30:00" << qint64(80) << true << qint64(80)
            << false << "2026-12-11T06:30:00Z"
            << "2026-12-11T04:20:00Z" << true << false;
        QTest::newRow("without the evening rule: nothing the evening before")
            << friday << berlin << "2026-12-10 23:00:00" << qint64(80) << true << qint64(80)
            << false << ""
            << "" << false << false;
        // The planned start is counted in real time across the clock change.
        QTest::newRow("spring: the night loses an hour")
            << sunday << berlin << "2027-03-27 21:00:00" << qint64(80) << true << qint64(80) << true
            << "2027-03-28T05:30:00Z"
            << "2027-03-28T03:20:00Z" << true << false;
        // In spring Berlin turns UTC+2, so 07:30 is 05:30Z and the start 03:20Z. After the October
        // change it is UTC+1 again, giving 06:30Z and 04:20Z. Either way the start stays 130 real
        // minutes before the ready time.
        QTest::newRow("autumn: the night gains an hour")
            << sunday << berlin << "2026-10-24 21:00:00" << qint64(80) << true << qint64(80) << true
            << "2026-10-25T06:30:00Z"
            << "2026-10-25T04:20:00Z" << true << false;
        // Flown west overnight: 07:30 is the local time where the laptop is.
        QTest::newRow("a time zone crossed overnight")
            << friday << QByteArray("America/New_York") << "2026-12-11 01:00:00" << qint64(80)
            << true << qint64(80) << true << "2026-12-11T12:30:00Z"
            << "2026-12-11T10:20:00Z" << true << false;
    }

    void plan()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, now);
        QFETCH(qint64, percent);
        QFETCH(bool, pluggedIn);
        QFETCH(qint64, dayBefore);
        QFETCH(bool, eve);
        QFETCH(QString, readyAt);
        QFETCH(QString, startAt);
        QFETCH(bool, holds);
        QFETCH(bool, late);
        QFETCH(qint64, travelDay);
        // For Sunday rows, Friday goes back to an ordinary 80 with no ready time, so only Sunday's
        // 07:30 can produce a plan.
        if (travelDay != friday) {
            Prefs::setScheduleDay(friday, 80);
            Prefs::setReadyDay(friday, std::nullopt);
            Prefs::setScheduleDay(travelDay, 100);
            Prefs::setReadyDay(travelDay, QTime(7, 30));
        }
        Prefs::setScheduleEve(eve);
        // Only Friday and Sunday serve as travel days in the data, so the day before is Thursday
        // or Saturday.
        Prefs::setScheduleDay(travelDay == friday ? thursday : saturday, dayBefore);
        setTimeZone(zone);
        // now is a wall-clock time in the row's zone: New York's 01:00 with a 07:30 ready time
        // gives 12:30Z at UTC−5.
        const QDateTime at = localTime(now);
        QVERIFY(at.isValid());
        const Scheduler::Readiness readiness = battery(percent, pluggedIn);
        const std::optional<ReadyPlan> plan = Scheduler::readyPlan(at, {}, readiness);
        // A row expects a plan exactly when its readyAt is non-empty, and the early return keeps
        // utc from ever parsing an empty string.
        QCOMPARE(plan.has_value(), !readyAt.isEmpty());
        if (!plan)
            return;
        QCOMPARE(plan->readyAt.toUTC(), utc(readyAt));
        QCOMPARE(plan->startAt.toUTC(), utc(startAt));
        // Every plan charges to 100 and is cautious with no learned rate, and heldLimit mirrors
        // the day before's limit even when holds is false.
        QCOMPARE(plan->limit, qint64(100));
        QVERIFY(plan->cautious);
        QCOMPARE(plan->heldLimit, dayBefore);
        QCOMPARE(plan->holds(at), holds);
        QCOMPARE(plan->late, late);
    }

    void skippedReadyTime()
    {
        // 02:30 does not exist on the spring night: it stands for 03:30.
        Prefs::setScheduleDay(sunday, 100);
        Prefs::setReadyDay(sunday, QTime(2, 30));
        const std::optional<ReadyPlan> plan =
            Scheduler::readyPlan(localTime("2027-03-27 21:00:00"), {}, battery(80, true));
        QVERIFY(plan);
        // The skipped hour puts 03:30 local at UTC+2, which is 01:30Z.
        QCOMPARE(plan->readyAt.toUTC(), utc("2027-03-28T01:30:00Z"));
    }

    void night_data()
    {
        QTest::addColumn<QList<NightStep>>("steps");
        QTest::addColumn<bool>("withBattery");

        // Thursday noon sets 80, and the evening and night pass with nothing set while 80 is held.
        // Then 05:20 sets 100, and after that neither 95 % nor unplugging sets anything.
        QTest::newRow("held overnight, set at the start")
            << QList<NightStep>{{"2026-12-10 12:00:00", 80, true, 80},
                                {"2026-12-10 20:00:00"},
                                {"2026-12-11 02:00:00"},
                                {"2026-12-11 05:19:30"},
                                {"2026-12-11 05:20:00", 80, true, 100},
                                {"2026-12-11 07:00:00", 95},
                                {"2026-12-11 12:00:00", 90, false}}
            << true;
        // Charging faster than the cautious rates, a plan made anew from the
        // charge gained finds its start ahead again.
        QTest::newRow("charging after the start: not held back again")
            << QList<NightStep>{{"2026-12-10 12:00:00", 80, true, 80},
                                {"2026-12-10 20:00:00"},
                                {"2026-12-11 05:20:00", 80, true, 100},
                                {"2026-12-11 05:30:00", 88},
                                {"2026-12-11 05:50:00", 94},
                                {"2026-12-11 06:20:00", 98}}
            << true;
        // Unplugged at 21:00 nothing is set, and plugged in at 06:45, already past the start, 100
        // is set at once.
        QTest::newRow("plugged in late in the morning: set at once")
            << QList<NightStep>{{"2026-12-10 12:00:00", 80, true, 80},
                                {"2026-12-10 21:00:00", 60, false},
                                {"2026-12-11 06:45:00", 60, true, 100}}
            << true;
        // Unplugged at 04:00 before the start, Friday's own 100 is set, as on a day without a
        // ready time.
        QTest::newRow("left before the start: the day as always")
            << QList<NightStep>{{"2026-12-10 12:00:00", 80, true, 80},
                                {"2026-12-10 21:00:00"},
                                {"2026-12-11 04:00:00", 80, false, 100}}
            << true;
        // Never worse than without a plan: no reading, the evening rule.
        QTest::newRow("no battery reading: the evening rule")
            << QList<NightStep>{{"2026-12-10 12:00:00", 80, true, 80},
                                {"2026-12-10 20:00:00", 80, true, 100}}
            << false;
    }

    // Steps run in order, so whatever Scheduler and Prefs keep between calls carries from one step
    // to the next. A mismatch reports the step's time with what was set and what was expected.
    void night()
    {
        QFETCH(QList<NightStep>, steps);
        QFETCH(bool, withBattery);
        for (const NightStep &step : std::as_const(steps)) {
            Scheduler::Readiness readiness = battery(step.percent, step.pluggedIn);
            // A false withBattery turns the reading off while keeping the step's percent and
            // adapter state, so that row exercises the evening rule alone.
            readiness.hasBattery = withBattery;
            qint64 set = -1;
            Scheduler::apply(
                localTime(step.at), {}, [&set](qint64 limit) { set = limit; }, readiness);
            QVERIFY2(set == step.expected, qPrintable(QStringLiteral("%1: set %2, expected %3")
                                                          .arg(step.at)
                                                          .arg(set)
                                                          .arg(step.expected)));
        }
    }
};

QTEST_GUILESS_MAIN(TestReadyPlan)
#include "tst_readyplan.moc"
