// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppState.h"
#include "app/ChargeLimit.h"
#include "settings/Key.h"
#include "settings/Prefs.h"
#include "support/BoundSettings.h"
#include "support/FakeBatteryRegistry.h"
#include "support/FakeChargeClient.h"
#include "support/PolicySupport.h"
#include "support/TempHome.h"

#include <QTest>

namespace
{
// Sets how the fake service reports the limit. Engaged reports the limit as kept. Suspended
// reports 100 as kept, with the limit only in the stored choice. None reports 100 and keeps
// nothing.
enum class LimitState { Engaged, Suspended, None };

// A battery as the driver reports it; minutes < 0: no estimate.
std::optional<BatteryReading> reading(qint64 percent, bool charging, bool plugged, bool full,
                                      qint64 minutes)
{
    BatteryReading r{.percent = percent, .charging = charging, .full = full, .external = plugged};
    if (minutes >= 0)
        r.minutesLeft = minutes;
    return r;
}
} // namespace
// Lets QFETCH carry the enum through the data rows.
Q_DECLARE_METATYPE(LimitState)

class TestStatusLines : public QObject
{
    Q_OBJECT

    TempHome m_home;
    BoundSettings m_settings{m_home.path() + QStringLiteral("/config/Voltquill/settings.json")};
    // scheduleLine sets the time this clock reports for each row.
    FixedClock m_clock;
    FakeBatteryRegistry m_registry;

    // A state whose client reports `limit` in the given state.
    std::unique_ptr<AppState> makeState(qint64 limit, LimitState limitState)
    {
        auto client = std::make_unique<FakeChargeClient>();
        switch (limitState) {
        case LimitState::Engaged:
            client->limit = limit;
            client->kept = true;
            break;
        case LimitState::Suspended:
            client->limit = 100;
            client->kept = true;
            // Suspended and None both report 100 from the service; only this stored choice tells
            // them apart.
            Prefs::setChosenLimit(limit);
            break;
        case LimitState::None:
            client->limit = 100;
            client->kept = false;
            break;
        }
        // Each call replaces the ChargeLimit that the previous state referred to, so only the
        // newest state may be used.
        m_chargeLimit = std::make_unique<ChargeLimit>(std::move(client));
        return std::make_unique<AppState>(*m_chargeLimit, m_registry, m_clock);
    }
    std::unique_ptr<ChargeLimit> m_chargeLimit;

private Q_SLOTS:
    // Runs before each row and resets three things: no stored preference, a fixed time zone so the
    // rows' local times mean the same on any machine, and no battery.
    void init()
    {
        Prefs::d().clear();
        setTimeZone("Europe/Berlin");
        m_registry.reported.reset();
    }

    // Times print as h:mm, so 95 minutes give 1:35, 5 give 0:05 and 192 give 3:12. On the adapter,
    // not charging, with the limit engaged: two points or more above the limit read as slowly
    // sinking, within one point either side as holding, and two below as plain adapter. Suspended
    // or no limit always read as plain adapter, and a full battery reads as full whatever the
    // limit.
    void statusLine_data()
    {
        QTest::addColumn<std::optional<BatteryReading>>("battery"); // empty: no battery
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<LimitState>("limitState");
        QTest::addColumn<QString>("line");

        const auto E = LimitState::Engaged;
        QTest::newRow("no battery")
            << std::optional<BatteryReading>() << qint64(80) << E << "Kein Akku gefunden";
        QTest::newRow("charging, 95 min") << reading(57, true, true, false, 95) << qint64(80) << E
                                          << "Akku 57 % – lädt (1:35 h bis voll)";
        QTest::newRow("charging, 5 min") << reading(57, true, true, false, 5) << qint64(80) << E
                                         << "Akku 57 % – lädt (0:05 h bis voll)";
        QTest::newRow("charging, no estimate")
            << reading(57, true, true, false, -1) << qint64(80) << E << "Akku 57 % – lädt";
        QTest::newRow("on battery, 192 min") << reading(45, false, false, false, 192) << qint64(80)
                                             << E << "Akku 45 % – Akkubetrieb (3:12 h)";
        QTest::newRow("on battery, no estimate")
            << reading(45, false, false, false, -1) << qint64(80) << E << "Akku 45 % – Akkubetrieb";
        QTest::newRow("adapter 92, limit 80") << reading(92, false, true, false, -1) << qint64(80)
                                              << E << "Akku 92 % – sinkt langsam auf 80 %";
        QTest::newRow("adapter 82, limit 80") << reading(82, false, true, false, -1) << qint64(80)
                                              << E << "Akku 82 % – sinkt langsam auf 80 %";
        QTest::newRow("adapter 81, limit 80") << reading(81, false, true, false, -1) << qint64(80)
                                              << E << "Akku 81 % – Limit erreicht, hält";
        QTest::newRow("adapter 80, limit 80") << reading(80, false, true, false, -1) << qint64(80)
                                              << E << "Akku 80 % – Limit erreicht, hält";
        QTest::newRow("adapter 79, limit 80") << reading(79, false, true, false, -1) << qint64(80)
                                              << E << "Akku 79 % – Limit erreicht, hält";
        QTest::newRow("adapter 78, limit 80") << reading(78, false, true, false, -1) << qint64(80)
                                              << E << "Akku 78 % – am Netzteil, lädt nicht";
        QTest::newRow("adapter 92, suspended")
            << reading(92, false, true, false, -1) << qint64(80) << LimitState::Suspended
            << "Akku 92 % – am Netzteil, lädt nicht";
        QTest::newRow("adapter 92, no limit")
            << reading(92, false, true, false, -1) << qint64(100) << LimitState::None
            << "Akku 92 % – am Netzteil, lädt nicht";
        QTest::newRow("full, limit 80") << reading(100, false, true, true, -1) << qint64(80) << E
                                        << "Akku 100 % – voll geladen";
        QTest::newRow("full, no limit") << reading(100, false, true, true, -1) << qint64(100)
                                        << LimitState::None << "Akku 100 % – voll geladen";
    }

    void statusLine()
    {
        QFETCH(std::optional<BatteryReading>, battery);
        QFETCH(qint64, limit);
        QFETCH(LimitState, limitState);
        QFETCH(QString, line);
        m_registry.reported = battery;
        const auto state = makeState(limit, limitState);
        QCOMPARE(state->statusLine(), line);
    }

    // Only the limit state matters here, and the three states give three lines.
    void limitLine_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<LimitState>("limitState");
        QTest::addColumn<QString>("line");
        QTest::newRow("no limit") << qint64(100) << LimitState::None
                                  << "Ladelimit aus (lädt auf 100 %)";
        QTest::newRow("engaged") << qint64(80) << LimitState::Engaged << "Ladelimit 80 % aktiv";
        QTest::newRow("suspended")
            << qint64(80) << LimitState::Suspended << "Limit 80 % – lädt einmalig voll";
    }

    void limitLine()
    {
        QFETCH(qint64, limit);
        QFETCH(LimitState, limitState);
        QFETCH(QString, line);
        // A plugged battery at 50 %, the same for every row.
        m_registry.reported = reading(50, false, true, false, -1);
        QCOMPARE(makeState(limit, limitState)->limitLine(), line);
    }

    // Monday is stored at weekday 2 and Tuesday at 3. On Monday from 20:00, with the evening rule,
    // the line already names Tuesday's 90 %. At 19:59, or with the rule off, it shows Monday's 85
    // %. Just after midnight, Tuesday's limit is simply today's.
    void scheduleLine_data()
    {
        QTest::addColumn<bool>("scheduleOn");
        QTest::addColumn<bool>("eve");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("line"); // empty: absent
        // Tuesday's "ready by" time; empty: none.
        QTest::addColumn<QString>("ready");
        // The limit in force, with the battery at 80 % on its adapter.
        QTest::addColumn<qint64>("limit");

        // Monday 2025-03-17: 85 %, Tuesday: 90 % (both offered by the fake client).
        QTest::newRow("off") << false << true << "2025-03-17 19:59:00"
                             << "" << QString() << qint64(80);
        QTest::newRow("Monday 19:59") << true << true << "2025-03-17 19:59:00"
                                      << "Zeitplan: heute 85 %" << QString() << qint64(80);
        QTest::newRow("Monday 20:00")
            << true << true << "2025-03-17 20:00:00"
            << "Zeitplan: ab jetzt für morgen 90 %" << QString() << qint64(80);
        QTest::newRow("Monday 20:00, evening rule off")
            << true << false << "2025-03-17 20:00:00"
            << "Zeitplan: heute 85 %" << QString() << qint64(80);
        QTest::newRow("Tuesday 00:05") << true << true << "2025-03-18 00:05:00"
                                       << "Zeitplan: heute 90 %" << QString() << qint64(80);
        // Nothing learned: 80 → 90 % at 0.3 %/min takes 34 minutes, so a
        // 07:30 departure starts at 06:26.
        QTest::newRow("ready by 07:30, held") << true << true << "2025-03-17 21:00:00"
                                              << "90 % bis 07:30 – Laden beginnt um 06:26 "
                                                 "(Ladetempo vorsichtig geschätzt)"
                                              << "07:30" << qint64(85);
        // At 06:30, past the start, with 90 % in force, the charge is shown as running.
        QTest::newRow("ready by 07:30, started") << true << true << "2025-03-18 06:30:00"
                                                 << "90 % bis 07:30 – Laden läuft "
                                                    "(Ladetempo vorsichtig geschätzt)"
                                                 << "07:30" << qint64(90);
        // With 90 % already in force at 21:00, nothing is held back, so the line says running
        // although the start is hours away.
        QTest::newRow("ready by 07:30, 90 picked in the menu meanwhile")
            << true << true << "2025-03-17 21:00:00"
            << "90 % bis 07:30 – Laden läuft (Ladetempo vorsichtig geschätzt)"
            << "07:30" << qint64(90);
        // At 06:20 only 20 minutes remain, fewer than the 34 needed for 80 → 90 %, so the target
        // is shown as no longer fully reachable.
        QTest::newRow("ready by 06:40: too late")
            << true << true << "2025-03-18 06:20:00"
            << "90 % bis 06:40 – nicht mehr ganz erreichbar (Ladetempo vorsichtig geschätzt)"
            << "06:40" << qint64(90);
        // At the ready time itself the plan is over, and the plain line for the day returns.
        QTest::newRow("ready time passed") << true << true << "2025-03-18 07:30:00"
                                           << "Zeitplan: heute 90 %"
                                           << "07:30" << qint64(90);
    }

    // Stores the preferences directly under their keys: the schedule and evening switches from the
    // row, Monday at 85 % and Tuesday at 90 %, and Tuesday's ready time only when the row gives
    // one. The battery sits at 80 % on its adapter, and the limit is engaged at the row's value.
    // An empty expected line means no schedule line at all.
    void scheduleLine()
    {
        QFETCH(bool, scheduleOn);
        QFETCH(bool, eve);
        QFETCH(QString, at);
        QFETCH(QString, line);
        Prefs::d().setBool(Key::scheduleOn, scheduleOn);
        Prefs::d().setBool(Key::scheduleEve, eve);
        Prefs::d().setInteger(Key::scheduleDay(2), 85);
        Prefs::d().setInteger(Key::scheduleDay(3), 90);
        QFETCH(QString, ready);
        QFETCH(qint64, limit);
        // An empty column writes no key, so Tuesday then has no ready time.
        if (!ready.isEmpty())
            Prefs::d().setString(Key::readyDay(3), ready);
        m_registry.reported = reading(80, false, true, false, -1);
        // Read as local time in the zone that init() fixed.
        m_clock.at = localTime(at);
        const auto state = makeState(limit, LimitState::Engaged);
        const std::optional<QString> got = state->scheduleLine();
        if (line.isEmpty())
            QVERIFY(!got);
        else
            QCOMPARE(got.value_or(QString()), line);
    }
};

QTEST_GUILESS_MAIN(TestStatusLines)
#include "tst_statuslines.moc"
