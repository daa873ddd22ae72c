// SPDX-License-Identifier: GPL-3.0-or-later
// The agent's state derived end to end from the real charge service on a
// private bus, through the D-Bus client and its factory.
#include "app/AppState.h"
#include "app/ChargeLimit.h"
#include "app/SystemClock.h"
#include "platform/ChargeClientFactory.h"
#include "platform/ReadOnlyChargeClient.h"
#include "platform/SysfsBatteryRegistry.h"
#include "settings/Prefs.h"
#include "shared/ChargeBus.h"
#include "shared/ReadyPlanWire.h"
#include "support/BoundSettings.h"
#include "support/ServiceRig.h"

#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <thread>

// init gives every test a fresh ServiceRig on a private session bus, with one battery and an
// online adapter in its fake sysfs. Only the tests that need the charge service start it;
// makeState then builds the agent's ChargeLimit and AppState against that bus.
class TestChargeClient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void derivation_data();
    void derivation();
    void suspensionEndsByUnplugging();
    void readyPlanHandedOver_data();
    void readyPlanHandedOver();
    void absentService();
    void absentServiceLeavesTheLimitInForce_data();
    void absentServiceLeavesTheLimitInForce();
    void activatableService();
    void unresponsiveService_data();
    void unresponsiveService();

private:
    std::unique_ptr<AppState> makeState(const PrivateBus &bus);

    QTemporaryDir m_home;
    // Declared after m_home because members are initialised in declaration order, and this
    // initialiser already calls m_home.filePath.
    BoundSettings m_settings{m_home.filePath(QStringLiteral("config/Voltquill/settings.json"))};
    std::unique_ptr<ServiceRig> m_rig;
    // AppState keeps only a reference to the ChargeLimit, so the test owns it here; makeState
    // replaces it and cleanup resets it.
    std::unique_ptr<ChargeLimit> m_chargeLimit;
    // Rebuilt in init against the sysfs root of that test's rig.
    std::unique_ptr<SysfsBatteryRegistry> m_registry;
    SystemClock m_clock;
};

void TestChargeClient::initTestCase()
{
    // The settings store must never be the real home's.
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
}

void TestChargeClient::init()
{
    // Clears a limit chosen in an earlier test, so each test starts with no stored choice.
    Prefs::setChosenLimit(std::nullopt);
    // Only the bus and the fake sysfs start here; absentService relies on the service not running.
    m_rig = std::make_unique<ServiceRig>(ServiceRig::Mode::Session);
    QVERIFY(m_rig->start());
    m_rig->sysfs().addBattery();
    // The adapter is online, so suspensionEndsByUnplugging can end a suspension by writing 0 to
    // AC/online.
    m_rig->sysfs().addAdapter(true);
    m_registry = std::make_unique<SysfsBatteryRegistry>(m_rig->sysfs().root());
}

void TestChargeClient::cleanup()
{
    // The ChargeLimit holds a client made on the rig's bus, so it goes before the rig tears that
    // bus down.
    m_chargeLimit.reset();
    m_rig.reset();
}

std::unique_ptr<AppState> TestChargeClient::makeState(const PrivateBus &bus)
{
    // The factory may return no client; absentService checks that it returns none when nothing
    // owns or can activate the name. ChargeLimit is built either way, and AppState then shows the
    // fallback limits and ChargeLimit's own error.
    m_chargeLimit = std::make_unique<ChargeLimit>(ChargeClientFactory::create(bus.connection()));
    return std::make_unique<AppState>(*m_chargeLimit, *m_registry, m_clock);
}

// Each row runs its commands in order and gives the limit, engaged flag and error text the agent
// must show afterwards; a limit of 100 means no limit, and an empty error means none.
void TestChargeClient::derivation_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("engaged");
    QTest::addColumn<QString>("error");

    QTest::newRow("limit in force") << QStringList{"set 80"} << qint64(80) << true << QString();
    QTest::newRow("no limit") << QStringList{"set 80", "set 100"} << qint64(100) << true
                              << QString();
    QTest::newRow("suspended") << QStringList{"set 80", "full"} << qint64(80) << false << QString();
    QTest::newRow("re-enabled") << QStringList{"set 80", "full", "enable"} << qint64(80) << true
                                << QString();
    // 73 is not among the offered steps of five, so the service refuses it and the limit stays at
    // 100.
    QTest::newRow("refused limit")
        << QStringList{"set 73"} << qint64(100) << true
        << "Limit konnte nicht gesetzt werden: Dieses Ladelimit bietet der Akku nicht an.";
    // "set 0" is refused the same way, and the 85 set before it stays in force.
    QTest::newRow("refused limit keeps the one in force")
        << QStringList{"set 85", "set 0"} << qint64(85) << true
        << "Limit konnte nicht gesetzt werden: Dieses Ladelimit bietet der Akku nicht an.";
    // Suspending needs a limit in force; without one it is refused and engaged stays true.
    QTest::newRow("refused suspension")
        << QStringList{"full"} << qint64(100) << true
        << "Fehler: Es ist kein Ladelimit gesetzt, das ausgesetzt werden könnte.";
}

void TestChargeClient::derivation()
{
    QFETCH(QStringList, commands);
    QFETCH(qint64, limit);
    QFETCH(bool, engaged);
    QFETCH(QString, error);

    // Started before makeState, so the factory finds an owner of the service name.
    QVERIFY(m_rig->service().start());
    const auto state = makeState(m_rig->bus());
    QVERIFY(m_chargeLimit->isSupported()); // a client, and the service answers
    QCOMPARE(state->options(), (QList<qint64>{60, 65, 70, 75, 80, 85, 90, 95, 100}));

    // "set N" passes N to setLimit, with mid(4) cutting off "set "; "full" suspends once; any
    // other command (the rows use "enable") re-enables.
    for (const QString &command : commands) {
        if (command.startsWith(u"set "))
            state->setLimit(command.mid(4).toLongLong());
        else if (command == u"full")
            state->chargeFullOnce();
        else
            state->reEnable();
    }
    QCOMPARE(state->limit(), limit);
    QCOMPARE(state->engaged(), engaged);
    // A missing error is compared as an empty string, which the rows give as QString().
    QCOMPARE(state->error().value_or(QString()), error);

    // A fresh agent derives the same from the service alone.
    const auto again = makeState(m_rig->bus());
    // makeState has replaced m_chargeLimit, so this agent has a new client and can only get the
    // limit and engaged state from the service; its error is not compared.
    QCOMPARE(again->limit(), limit);
    QCOMPARE(again->engaged(), engaged);
}

void TestChargeClient::suspensionEndsByUnplugging()
{
    QVERIFY(m_rig->service().start());
    const auto state = makeState(m_rig->bus());
    // Suspending writes 100 to the end threshold while the service keeps 80 to restore.
    state->setLimit(80);
    state->chargeFullOnce();
    QCOMPARE(state->engaged(), false);
    QCOMPARE(m_rig->sysfs().read(QStringLiteral("BAT0"), "charge_control_end_threshold"),
             QByteArray("100"));

    m_rig->sysfs().write(QStringLiteral("AC"), "online", "0");
    // The comma expression calls refresh on every retry, so engaged is read again from the service
    // until it turns true or QTRY times out.
    QTRY_VERIFY((state->refresh(), state->engaged()));
    QCOMPARE(state->limit(), 80);
    QCOMPARE(m_rig->sysfs().read(QStringLiteral("BAT0"), "charge_control_end_threshold"),
             QByteArray("80"));
}

void TestChargeClient::readyPlanHandedOver_data()
{
    QTest::addColumn<qint64>("start"); // from now; 0: a clear
    QTest::addColumn<qint64>("ready");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("said"); // the German refusal; empty: taken

    // Start one hour from now, ready two hours from now, at limit 100.
    QTest::newRow("a plan") << qint64(3600) << qint64(7200) << 100 << QString();
    QTest::newRow("a clear") << qint64(0) << qint64(0) << 0 << QString();
    QTest::newRow("a start after the ready time")
        << qint64(7200) << qint64(3600) << 100
        << "Der Ladedienst kann diesen Plan für „Bereit um“ nicht übernehmen.";
    QTest::newRow("a limit not offered")
        << qint64(3600) << qint64(7200) << 77 << "Dieses Ladelimit bietet der Akku nicht an.";
}

void TestChargeClient::readyPlanHandedOver()
{
    QFETCH(qint64, start);
    QFETCH(qint64, ready);
    QFETCH(int, limit);
    QFETCH(QString, said);

    QVERIFY(m_rig->service().start());
    const auto state = makeState(m_rig->bus());
    // now is taken once, so the times sent and the expected plan match exactly; the first row, for
    // example, sends now+3600 and now+7200.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // A start of 0 sends 0 for both times, which is the clear.
    const auto failure =
        m_chargeLimit->handReadyPlan(start ? now + start : 0, start ? now + ready : 0, limit);
    QCOMPARE(failure ? failure->description : QString(), said);
    // What the service keeps: the plan handed over, nothing after a refusal or a clear.
    QDBusMessage get = QDBusMessage::createMethodCall(
        ChargeBus::serviceName, ChargeBus::objectPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Read straight from the service's Properties interface, not through the client, so the check
    // does not rest on the client's view.
    get << ChargeBus::interfaceName << QStringLiteral("ReadyPlan");
    const ReadyPlanWire kept = ReadyPlanWire::fromVariant(
        m_rig->connection().call(get).arguments().value(0).value<QDBusVariant>().variant());
    // Only a plan that is not a clear and was not refused is expected to be kept; every other row
    // expects a default-constructed ReadyPlanWire.
    const bool taken = start != 0 && said.isEmpty();
    const ReadyPlanWire expected =
        taken ? ReadyPlanWire{now + start, now + ready, static_cast<uchar>(limit)}
              : ReadyPlanWire{};
    QCOMPARE(kept, expected);
    // Nothing of the day's limit changes before the start.
    QCOMPARE(m_rig->sysfs().read(QStringLiteral("BAT0"), "charge_control_end_threshold"),
             QByteArray("100"));
}

void TestChargeClient::absentService()
{
    // No owner, nothing to activate.
    QVERIFY(!ChargeClientFactory::create(m_rig->connection()));
    const auto state = makeState(m_rig->bus());
    QCOMPARE(state->options(), ChargeLimit::fallbackLimits());
    state->setLimit(80);
    // The 80 is not taken: the limit stays at 100 and engaged stays true.
    QCOMPARE(state->limit(), 100);
    QCOMPARE(state->engaged(), true);
    QCOMPARE(state->error().value_or(QString()),
             QStringLiteral("Limit konnte nicht gesetzt werden: ") +
                 ChargeLimit::ownError().description);
}

void TestChargeClient::absentServiceLeavesTheLimitInForce_data()
{
    QTest::addColumn<QByteArray>("threshold");
    QTest::addColumn<int>("limit");
    QTest::newRow("kept at 80") << QByteArray("80") << 80;
    QTest::newRow("none kept") << QByteArray("100") << 100;
    QTest::newRow("driver's 0: none") << QByteArray("0") << 100;
}

void TestChargeClient::absentServiceLeavesTheLimitInForce()
{
    // Not installed, or no system bus: the tray must still tell what the
    // battery keeps (set by an earlier install, another tool or the firmware),
    // not "no limit", and nothing can be changed.
    QFETCH(QByteArray, threshold);
    QFETCH(int, limit);
    // The threshold is written before the read-only client exists, and nothing else writes it
    // during the test.
    m_rig->sysfs().write(QStringLiteral("BAT0"), "charge_control_end_threshold", threshold);
    // The read-only client reads the fake sysfs root directly, without a bus; this ChargeLimit
    // lives on the stack, not in m_chargeLimit.
    ChargeLimit chargeLimit(std::make_unique<ReadOnlyChargeClient>(m_rig->sysfs().root()));
    AppState state(chargeLimit, *m_registry, m_clock);
    // refresh makes the state read the threshold; a "0", for example, reads as 100 (no limit), as
    // the last row expects.
    state.refresh();
    QCOMPARE(state.limit(), limit);
    QCOMPARE(state.engaged(), true); // not suspended
    // The family's limits, not a guess that need not contain the one in force.
    QCOMPARE(state.options(), (QList<qint64>{60, 65, 70, 75, 80, 85, 90, 95, 100}));
    QCOMPARE(chargeLimit.isSupported(), false);
    // Setting fails with ChargeLimit's own error, and the threshold file keeps the value written
    // above.
    state.setLimit(85);
    QCOMPARE(state.error().value_or(QString()),
             QStringLiteral("Limit konnte nicht gesetzt werden: ") +
                 ChargeLimit::ownError().description);
    QCOMPARE(m_rig->sysfs().read(QStringLiteral("BAT0"), "charge_control_end_threshold"),
             threshold);
    QCOMPARE(state.limit(), limit);
}

void TestChargeClient::activatableService()
{
    // The services directory handed to the private bus; makeActivatable fills it before bus.start
    // runs.
    QTemporaryDir services;
    PrivateBus bus(services.path());
    QVERIFY(ServiceProcess::makeActivatable(bus, services.path(), m_rig->sysfs().root(),
                                            m_rig->stateDir()));
    QVERIFY(bus.start());

    const auto state = makeState(bus);
    QVERIFY(m_chargeLimit->isSupported()); // activated by the call
    state->setLimit(75);
    // Setting 75 works through the activated service, with no error.
    QCOMPARE(state->limit(), 75);
    QCOMPARE(state->error(), std::nullopt);

    // The test did not start this process itself, so its pid comes from the bus daemon.
    const QDBusReply<uint> pid = bus.connection().interface()->servicePid(ChargeBus::serviceName);
    QVERIFY(pid.isValid());
    // The client made on the local bus goes before the process is stopped and before bus leaves
    // scope.
    m_chargeLimit.reset();
    ::kill(static_cast<pid_t>(pid.value()), SIGTERM);
}

void TestChargeClient::unresponsiveService_data()
{
    // false: the service is frozen with SIGSTOP and never answers; true: it is also killed 300 ms
    // into the call.
    QTest::addColumn<bool>("killMidCall");
    QTest::addColumn<QString>("error");

    QTest::newRow("hung") << false
                          << "Limit konnte nicht gesetzt werden: Der Ladedienst antwortet nicht.";
    QTest::newRow("vanished mid-call")
        << true
        << "Limit konnte nicht gesetzt werden: Der Ladedienst wurde beendet, bevor er antworten "
           "konnte.";
}

void TestChargeClient::unresponsiveService()
{
    QFETCH(bool, killMidCall);
    QFETCH(QString, error);

    QVERIFY(m_rig->service().start());
    const auto state = makeState(m_rig->bus());
    // SIGSTOP freezes the service: it keeps its name on the bus but never answers.
    const auto pid = static_cast<pid_t>(m_rig->service().pid());
    ::kill(pid, SIGSTOP);
    // A default-constructed std::thread is not joinable, so the join below runs only when the
    // killer was started.
    std::thread killer;
    if (killMidCall)
        killer = std::thread([pid] {
            // The 300 ms give setLimit time to send its call and start waiting before the process
            // is killed.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::kill(pid, SIGKILL);
        });

    // Blocks until the client gives up on the frozen service or sees it vanish.
    state->setLimit(80);
    if (killer.joinable())
        killer.join();
    QCOMPARE(state->error().value_or(QString()), error);
    // Neither case changes the limit; SIGCONT then lets a frozen service run on so that cleanup
    // can stop it.
    QCOMPARE(state->limit(), 100);
    ::kill(pid, SIGCONT);
}

// QTEST_GUILESS_MAIN provides a QCoreApplication, which the D-Bus calls need, without a GUI.
QTEST_GUILESS_MAIN(TestChargeClient)
#include "tst_chargeclient.moc"
