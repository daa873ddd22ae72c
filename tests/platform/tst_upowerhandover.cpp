// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UPowerHandover.h"
#include "shared/ThresholdWriters.h"
#include "support/FakeSysfs.h"
#include "support/PrivateBus.h"
#include "support/UPowerStandIn.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Device = UPowerStandIn::Device;
// Registering QList<Device> with the meta-type system lets findsTheBatteryByNativePath_data use it
// as a column type and lets QFETCH read it back.
Q_DECLARE_METATYPE(QList<Device>)

namespace
{
// UPower numbers its objects as it meets devices: not the name the battery
// alone would give.
const QString Bat0Path = QStringLiteral("/org/freedesktop/UPower/devices/battery_BAT0_2");
// Paired with BAT1, either as a second battery of ours or, in "a battery that is not ours", as a
// device whose supply name is missing from the list the test passes as its own.
const QString Bat1Path = QStringLiteral("/org/freedesktop/UPower/devices/battery_BAT1_3");
// The rows match this full native path to the supply BAT0 just as they match the bare name "BAT0".
const QString SysfsBat0 =
    QStringLiteral("/sys/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0C0A:00/power_supply/BAT0");
} // namespace

// Every test gets a new FakeSysfs holding BAT0 and a new UPowerStandIn, while the one PrivateBus
// started in initTestCase serves the whole run.
class TestUPowerHandover : public QObject
{
    Q_OBJECT

    PrivateBus m_bus;
    // Held by pointer so that init and cleanup can build and drop it again for each test function.
    std::unique_ptr<FakeSysfs> m_sysfs;
    // Built after m_sysfs in init and reset before it in cleanup, so the sysfs tree it was started
    // on outlives it.
    std::unique_ptr<UPowerStandIn> m_upower;

    // Each battery starts at 50/60. nothingToHandOver expects exactly these values back, so any
    // write by the handover would show up there.
    void addBattery(const QString &name)
    {
        m_sysfs->addSupply(name, {{"type", "Battery"},
                                  {"capacity", "60"},
                                  {"charge_control_start_threshold", "50"},
                                  {"charge_control_end_threshold", "60"}});
    }

    // Joins both threshold files as "start/end", for example "50/60" or "75/80", so that one
    // compare checks both.
    QByteArray thresholds(const QString &battery) const
    {
        return m_sysfs->read(battery, "charge_control_start_threshold") + '/' +
               m_sysfs->read(battery, "charge_control_end_threshold");
    }

    // The outer optional stays empty when no answer comes, or when the answer came during the call
    // itself. The inner one is empty on success and holds the failure text otherwise.
    static std::optional<std::optional<QString>> switchOff(UPowerHandover &handover)
    {
        std::optional<std::optional<QString>> answer;
        // Assigning even an empty failure engages the outer optional, so a success is told apart
        // from "no answer yet".
        handover.switchOff([&](std::optional<QString> failure) { answer = failure; });
        // Never inside the call: the tab must see its button disabled first.
        if (answer)
            return std::nullopt;
        // qWait runs the event loop, which lets the D-Bus reply arrive, and gives up after 400 ×
        // 25 ms = 10 s.
        for (int i = 0; i < 400 && !answer; ++i)
            QTest::qWait(25);
        return answer;
    }

private Q_SLOTS:
    // QTest stops the whole run if initTestCase fails, so no test runs without the private bus.
    void initTestCase() { QVERIFY(m_bus.start()); }

    void init()
    {
        m_sysfs = std::make_unique<FakeSysfs>();
        addBattery(QStringLiteral("BAT0"));
        m_upower = std::make_unique<UPowerStandIn>(m_bus);
    }

    // Tears down in the reverse order of init.
    void cleanup()
    {
        m_upower.reset();
        m_sysfs.reset();
    }

    // Each row gives the devices UPowerStandIn reports, the supply names passed as ours, and
    // whether the threshold must be seen as on.
    void findsTheBatteryByNativePath_data()
    {
        QTest::addColumn<QList<Device>>("devices");
        QTest::addColumn<QStringList>("batteries");
        QTest::addColumn<bool>("on");

        QTest::newRow("supply name, a path of UPower's own")
            << QList<Device>{{Bat0Path, "BAT0", 2, true}} << QStringList{"BAT0"} << true;
        QTest::newRow("full sysfs path")
            << QList<Device>{{Bat0Path, SysfsBat0, 2, true}} << QStringList{"BAT0"} << true;
        QTest::newRow("switched off")
            << QList<Device>{{Bat0Path, "BAT0", 2, false}} << QStringList{"BAT0"} << false;
        // One device of ours that is on is enough, even when another of ours is off.
        QTest::newRow("on for the second battery only")
            << QList<Device>{{Bat0Path, "BAT0", 2, false}, {Bat1Path, "BAT1", 2, true}}
            << QStringList{"BAT0", "BAT1"} << true;
        // BAT1 is on but missing from the list, so it does not count.
        QTest::newRow("a battery that is not ours")
            << QList<Device>{{Bat1Path, "BAT1", 2, true}} << QStringList{"BAT0"} << false;
        // A native path that merely ends in "BAT0" must not match, so matching by suffix alone
        // would fail this row.
        QTest::newRow("a name that only ends like ours")
            << QList<Device>{{Bat0Path, "/sys/class/power_supply/XBAT0", 2, true}}
            << QStringList{"BAT0"} << false;
        // This row has 1 in the third field and a line_power object path. Its native path equals
        // the battery's, yet it must be ignored.
        QTest::newRow("line power named like the battery")
            << QList<Device>{{"/org/freedesktop/UPower/devices/line_power_AC", "BAT0", 1, true}}
            << QStringList{"BAT0"} << false;
    }

    // Checks the answer in two places: the handover itself and the notes ThresholdWriters::find
    // builds from the same bus and sysfs root.
    void findsTheBatteryByNativePath()
    {
        QFETCH(QList<Device>, devices);
        QFETCH(QStringList, batteries);
        QFETCH(bool, on);

        // BAT0 already comes from init, so only the other names are added to the sysfs tree.
        for (const QString &battery : batteries)
            if (battery != u"BAT0")
                addBattery(battery);
        QVERIFY(m_upower->start(m_sysfs->root(), devices));

        UPowerHandover handover(m_bus.connection(), m_sysfs->root());
        QCOMPARE(handover.thresholdOn(), on);
        // What voltquillctl status, --check and the "Laden" tab say.
        const QStringList notes =
            ThresholdWriters::find(m_sysfs->root(), batteries, m_bus.connection());
        // The German note about UPower's threshold must appear exactly when the threshold is on.
        QCOMPARE(notes.join(u'\n').contains(u"UPower hält ebenfalls eine Ladeschwelle"), on);
    }

    // No UPower is registered on this bus, but its service file would make the bus run touch and
    // create `started`. The handover must neither activate it nor wait for it.
    void upowerIsNotStartedToBeAsked()
    {
        // A bus that would start UPower on the first call to it.
        QTemporaryDir services;
        const QString started = services.filePath(QStringLiteral("started"));
        FakeSysfs::writeFile(services.filePath(QStringLiteral("org.freedesktop.UPower.service")),
                             "[D-BUS Service]\nName=org.freedesktop.UPower\nExec=/usr/bin/touch " +
                                 started.toUtf8() + "\n");
        // A separate bus with its own service directory, so that m_bus, where UPowerStandIn may
        // run, takes no part.
        PrivateBus activating(services.path());
        QVERIFY(activating.start());

        QElapsedTimer clock;
        clock.start();
        UPowerHandover handover(activating.connection(), m_sysfs->root());
        QVERIFY(!handover.thresholdOn());
        QVERIFY(clock.elapsed() < 1000);
        // Leaves time for any activation the handover may have caused to run touch before the file
        // is checked.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(started));
    }

    // UPowerStandIn accepts the calls but never answers. Building the handover and asking
    // thresholdOn must still come back as off within one second.
    void aHungUPowerCostsLittle()
    {
        QVERIFY(m_upower->start(m_sysfs->root(), {{Bat0Path, "BAT0", 2, true}},
                                UPowerStandIn::Answer::Hangs));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!UPowerHandover(m_bus.connection(), m_sysfs->root()).thresholdOn());
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    }

    // The answer mode travels as int. refusal names the D-Bus error to reply with. afterResume is
    // the expected "start/end" once UPowerStandIn has simulated a resume.
    void switchOff_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("failure"); // its start; empty: success
        QTest::addColumn<QByteArray>("afterResume");

        using Answer = UPowerStandIn::Answer;
        // After a successful switch-off the resume is expected to leave 0/100. The rows where
        // UPower's switch stays on expect 75/80.
        QTest::newRow("done") << int(Answer::Done) << QString() << QString() << QByteArray("0/100");
        // An AccessDenied reply is reported as polkit refusing the switch-off.
        QTest::newRow("polkit refuses")
            << int(Answer::Refused) << "org.freedesktop.DBus.Error.AccessDenied"
            << "UPower hat das Ausschalten seiner Ladeschwelle nicht erlaubt"
            << QByteArray("75/80");
        // Any other error name is reported with the error's own text after the colon.
        QTest::newRow("UPower fails")
            << int(Answer::Refused) << "org.freedesktop.UPower.Device.GeneralError"
            << "UPower konnte seine Ladeschwelle nicht ausschalten: refused by the stand-in"
            << QByteArray("75/80");
        // UPower replies without error but its switch is still on, and that must be reported as a
        // failure too.
        QTest::newRow("answers, but stays on")
            << int(Answer::StaysOn) << QString()
            << "UPower meldet seine Ladeschwelle weiterhin als eingeschaltet."
            << QByteArray("75/80");
    }

    // Checks the reported outcome, UPower's switch afterwards, the exact calls made, and what a
    // later resume writes.
    void switchOff()
    {
        QFETCH(int, answer);
        QFETCH(QString, refusal);
        QFETCH(QString, failure);
        QFETCH(QByteArray, afterResume);

        // The int from the data row is turned back into the enum here.
        QVERIFY(m_upower->start(m_sysfs->root(), {{Bat0Path, SysfsBat0, 2, true}},
                                UPowerStandIn::Answer(answer), refusal));
        UPowerHandover handover(m_bus.connection(), m_sysfs->root());
        const auto result = switchOff(handover);
        // An empty result means no answer came within 10 s, or it came synchronously. Either way
        // the test fails.
        QVERIFY(result);
        if (failure.isEmpty())
            QVERIFY2(!*result, qPrintable(result->value_or(QString())));
        else
            QVERIFY2(*result && (*result)->startsWith(failure),
                     qPrintable(result->value_or(QStringLiteral("(success)"))));
        // The switch stays on exactly in the rows that expect a failure.
        QCOMPARE(m_upower->enabled(Bat0Path), !failure.isEmpty());
        // Asked as the user may be asked: polkit may show its dialog.
        const QList<QPair<bool, bool>> expected{{false, true}};
        // Exactly one call recorded as {false, true}, even when it failed: no second attempt is
        // made.
        QCOMPARE(m_upower->calls(), expected);

        // A resume: UPower writes its own thresholds only while its switch is on.
        QVERIFY(m_upower->resume());
        QCOMPARE(thresholds(QStringLiteral("BAT0")), afterResume);
    }

    // One switchOff must turn off every device of ours that is on, not just the first.
    void bothBatteriesAreSwitchedOff()
    {
        addBattery(QStringLiteral("BAT1"));
        QVERIFY(m_upower->start(m_sysfs->root(),
                                {{Bat0Path, "BAT0", 2, true}, {Bat1Path, "BAT1", 2, true}}));
        UPowerHandover handover(m_bus.connection(), m_sysfs->root());
        const auto result = switchOff(handover);
        QVERIFY(result && !*result);
        QVERIFY(!m_upower->enabled(Bat0Path));
        QVERIFY(!m_upower->enabled(Bat1Path));
    }

    // UPower's switch is already off. The switch-off succeeds without any D-Bus call and leaves
    // the thresholds at 50/60.
    void nothingToHandOver()
    {
        QVERIFY(m_upower->start(m_sysfs->root(), {{Bat0Path, "BAT0", 2, false}}));
        UPowerHandover handover(m_bus.connection(), m_sysfs->root());
        const auto result = switchOff(handover);
        QVERIFY(result && !*result);
        QVERIFY(m_upower->calls().isEmpty());
        QCOMPARE(thresholds(QStringLiteral("BAT0")), QByteArray("50/60"));
    }
};

// Runs the tests under a QCoreApplication, whose event loop qWait relies on.
QTEST_GUILESS_MAIN(TestUPowerHandover)
#include "tst_upowerhandover.moc"
