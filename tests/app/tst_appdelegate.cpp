// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/ChargeLimit.h"
#include "app/LoginItem.h"
#include "app/StatusItemView.h"
#include "app/SystemClock.h"
#include "app/SystemEvents.h"
#include "app/WindowView.h"
#include "policy/History.h"
#include "policy/Notifier.h"
#include "settings/Prefs.h"
#include "support/BoundSettings.h"
#include "support/FakeBatteryRegistry.h"
#include "support/FakeChargeClient.h"
#include "support/FakeLoginItem.h"
#include "support/FakeNotificationCenter.h"
#include "support/FakeWindow.h"
#include "support/FixedClock.h"
#include "support/TempHome.h"

#include <QTest>

namespace
{
// Everything the delegate reaches, writing one shared log.
struct Log {
    // Each fake appends a fixed word here, so a test can compare the exact order of reads and
    // redraws.
    QStringList lines;
};

// Logs every battery read, then answers with the base fake's reading, so a test sees whether and
// when the delegate reads. The log is held by reference, which lets the const read() write to it.
class LoggingRegistry : public FakeBatteryRegistry
{
public:
    explicit LoggingRegistry(Log &log) : m_log(log) {}
    std::optional<BatteryReading> read() const override
    {
        m_log.lines << QStringLiteral("read battery");
        return FakeBatteryRegistry::read();
    }

private:
    Log &m_log;
};

// Records the two redraw requests by name instead of drawing anything.
class FakeItem : public StatusItemView
{
public:
    explicit FakeItem(Log &log) : m_log(log) {}
    void updateStatusItem() override { m_log.lines << QStringLiteral("updateStatusItem"); }
    void refreshButton() override { m_log.lines << QStringLiteral("refreshButton"); }

private:
    Log &m_log;
};

// start() records that it ran and reports success. plug() and wake() emit the power-source and
// wake signals, as the system would.
class FakeEvents : public SystemEvents
{
public:
    bool started = false;
    bool start() override { return started = true; }
    void plug() { Q_EMIT powerSourceChanged(); }
    void wake() { Q_EMIT didWake(); }
};
} // namespace

class TestAppDelegate : public QObject
{
    Q_OBJECT

    TempHome m_home;
    BoundSettings m_settings{m_home.path() + QStringLiteral("/config/Voltquill/settings.json")};
    SystemClock m_clock;
    FixedClock m_fixed;

    // One delegate with everything it reaches. Members are destroyed in reverse order, so the
    // delegate goes first, before the state, notifier and history it refers to. The log outlives
    // the registry and the item that write to it.
    struct Rig {
        Log log;
        LoggingRegistry registry{log};
        FakeChargeClient *client = nullptr;
        std::unique_ptr<ChargeLimit> chargeLimit;
        std::unique_ptr<AppState> state;
        FakeNotificationCenter center;
        std::unique_ptr<Notifier> notifier;
        std::unique_ptr<History> history;
        FakeItem item{log};
        FakeWindow window;
        FakeLoginItem loginItem;
        FakeEvents events;
        std::unique_ptr<AppDelegate> delegate;
    };

    // Without a clock, the state uses the real one. The client's ownership moves into ChargeLimit,
    // while rig->client keeps a plain pointer for checks that stays valid as long as chargeLimit
    // lives. The log and the sent calls are cleared last, so a test sees only what it causes and
    // not what construction did.
    std::unique_ptr<Rig> makeRig(bool supported = true, const Clock *clock = nullptr)
    {
        auto rig = std::make_unique<Rig>();
        auto client = std::make_unique<FakeChargeClient>();
        client->supported = supported;
        rig->client = client.get();
        rig->chargeLimit = std::make_unique<ChargeLimit>(std::move(client));
        rig->state =
            std::make_unique<AppState>(*rig->chargeLimit, rig->registry, clock ? *clock : m_clock);
        rig->center.grant = false; // no notification service
        rig->notifier = std::make_unique<Notifier>(rig->center);
        rig->history = std::make_unique<History>(m_home.path());
        rig->delegate = std::make_unique<AppDelegate>(
            AppDelegate::Parts{*rig->state, *rig->notifier, *rig->history, &rig->loginItem,
                               &rig->events, &rig->item, &rig->window});
        rig->log.lines.clear();
        rig->client->sent.clear();
        return rig;
    }

private Q_SLOTS:
    // Runs before each test, so no preference carries over from the previous one.
    void init() { Prefs::d().clear(); }

    // After a refresh at 50 %, the registry reports 49 %. One tick reads the battery once, redraws
    // only the button, asks the service for the limit in force first, and leaves the state at 49
    // %.
    void tickKeepsOldSnapshotRefreshesThenRedraws()
    {
        auto rig = makeRig();
        rig->registry.reported = BatteryReading{.percent = 50};
        rig->state->refresh();
        rig->registry.reported = BatteryReading{.percent = 49};
        rig->log.lines.clear();
        rig->client->sent.clear();

        rig->delegate->tick();
        QCOMPARE(rig->log.lines, (QStringList{"read battery", "refreshButton"}));
        QCOMPARE(rig->client->sent.first(), QStringLiteral("limitInForce"));
        QCOMPARE(rig->state->battery().percent, 49);
    }

    // Launch draws the status item but reads no battery. It registers the enabled login item once,
    // even though that fails, starts the event source and a 30-second timer, and opens no window.
    // A power-source change and a wake then each redraw the button.
    void launchOrderAndSources()
    {
        auto rig = makeRig();
        rig->loginItem.enabled = true;
        rig->loginItem.fail = true; // a failing registration is ignored
        rig->delegate->applicationDidFinishLaunching();
        QCOMPARE(rig->log.lines, QStringList{"updateStatusItem"}); // no tick at launch
        QCOMPARE(rig->loginItem.registers, 1);
        QVERIFY(rig->events.started);
        QVERIFY(rig->delegate->timer().isActive());
        QCOMPARE(rig->delegate->timer().interval(), 30'000);
        QCOMPARE(rig->window.shown, 0);

        rig->log.lines.clear();
        rig->events.plug();
        rig->events.wake();
        QCOMPARE(rig->log.lines.count(QStringLiteral("refreshButton")), 2);
    }

    // The login item is left disabled here, so launch registers nothing.
    void loginItemLeftAloneWhenDisabled()
    {
        auto rig = makeRig();
        rig->delegate->applicationDidFinishLaunching();
        QCOMPARE(rig->loginItem.registers, 0);
    }

    // The window opens at launch when the icon is hidden or the charge service is unsupported;
    // when neither holds, it stays closed.
    void windowAtLaunch_data()
    {
        QTest::addColumn<bool>("supported");
        QTest::addColumn<bool>("showIcon");
        QTest::addColumn<int>("shown");
        QTest::newRow("supported, icon on") << true << true << 0;
        QTest::newRow("supported, icon off") << true << false << 1;
        QTest::newRow("unsupported") << false << true << 1;
    }

    void windowAtLaunch()
    {
        QFETCH(bool, supported);
        QFETCH(bool, showIcon);
        QFETCH(int, shown);
        // Set before launch, which is when the delegate decides.
        Prefs::setShowIcon(showIcon);
        auto rig = makeRig(supported);
        rig->delegate->applicationDidFinishLaunching();
        QCOMPARE(rig->window.shown, shown);
    }

    // The tick hands the "ready by" plan to the service once, not per tick,
    // and clears it once when it is gone.
    void readyPlanHandedOverOnce()
    {
        Prefs::setScheduleOn(true);
        Prefs::setScheduleDay(1, 80);  // Sunday: the day before
        Prefs::setScheduleDay(2, 100); // Monday
        Prefs::setReadyDay(2, QTime(18, 0));
        m_fixed.at = QDateTime(QDate(2026, 3, 9), QTime(10, 0)); // a Monday
        auto rig = makeRig(true, &m_fixed);
        rig->registry.reported = BatteryReading{.percent = 60, .charging = true, .external = true};
        // Twenty ticks 30 s apart cover ten minutes, and the plan still goes out only once.
        for (int tick = 0; tick < 20; ++tick) {
            rig->delegate->tick();
            m_fixed.at = m_fixed.at.addSecs(30);
        }
        QCOMPARE(rig->client->plans.size(), 1);
        // The handed call splits by spaces into the command, the start, the ready time and the
        // limit, in that order.
        const QStringList handed = rig->client->plans.first().split(QLatin1Char(' '));
        QCOMPARE(handed.value(2).toLongLong(),
                 QDateTime(QDate(2026, 3, 9), QTime(18, 0)).toSecsSinceEpoch());
        QCOMPARE(handed.value(3), QStringLiteral("100"));
        QVERIFY(handed.value(1).toLongLong() < handed.value(2).toLongLong());

        // Removing Monday's ready time leaves no plan, so five ticks give exactly one clearing
        // call.
        Prefs::setReadyDay(2, std::nullopt);
        for (int tick = 0; tick < 5; ++tick)
            rig->delegate->tick();
        QCOMPARE(rig->client->plans.size(), 2);
        QCOMPARE(rig->client->plans.last(), QStringLiteral("handReadyPlan 0 0 0"));
    }

    // Reopening returns true and shows the window once.
    void reopenShowsWindow()
    {
        auto rig = makeRig();
        QVERIFY(rig->delegate->applicationShouldHandleReopen());
        QCOMPARE(rig->window.shown, 1);
    }
};

// Runs with an event loop but without a GUI application.
QTEST_GUILESS_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
