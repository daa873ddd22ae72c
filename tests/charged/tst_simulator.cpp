// SPDX-License-Identifier: GPL-3.0-or-later
// voltquill-sim: the simulated laptop's firmware and its commands.
#include "Laptop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace
{
// One attribute of a power supply in the simulator's tree, trimmed of its newline; empty when the
// file is absent.
QByteArray readAttribute(const QString &root, const QString &supply, const QString &attribute)
{
    QFile file(root + QStringLiteral("/class/power_supply/") + supply + QLatin1Char('/') +
               attribute);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// SIM_BINARY is a path given at build time.
QString simulator()
{
    return QStringLiteral(SIM_BINARY);
}
} // namespace

class TestSimulator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firmware_data();
    void firmware();
    void commandsFromArguments_data();
    void commandsFromArguments();
    void commandsFromStandardInput();
    void roundsLikeFirmware();
    void chargesAndDrains_data();
    void chargesAndDrains();
    void outsideChangesAreTakenOver();
};

void TestSimulator::firmware_data()
{
    QTest::addColumn<QStringList>("options"); // the laptop's driver and firmware
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QByteArray>("status");
    // Rows with -1 are checked against 50, not against their own starting level.
    QTest::addColumn<int>("capacity"); // -1: below the starting level

    // On the adapter from 70 % the battery charges to the threshold 80 and then reports "Not
    // charging".
    QTest::newRow("charges to the end threshold")
        << QStringList{} << QStringList{"plug", "level", "70", "threshold", "80"}
        << QByteArray("Not charging") << 80;
    QTest::newRow("charges to full without a limit")
        << QStringList{} << QStringList{"plug", "level", "95"} << QByteArray("Full") << 100;
    QTest::newRow("discharges on battery")
        << QStringList{} << QStringList{"unplug", "level", "50"} << QByteArray("Discharging") << -1;
    // Already above a threshold of 60, the battery holds 90 % on the adapter and does not drain
    // down.
    QTest::newRow("holds above a lowered threshold")
        << QStringList{} << QStringList{"plug", "level", "90", "threshold", "60"}
        << QByteArray("Not charging") << 90;
    // Firmware ignoring the threshold charges to 100 % and reports "Full" although 80 was written.
    QTest::newRow("firmware that ignores the threshold")
        << QStringList{"--ignores-threshold"}
        << QStringList{"plug", "level", "70", "threshold", "80"} << QByteArray("Full") << 100;
    // With only charge_behaviour, "inhibit-charge" stops charging at 70 %.
    QTest::newRow("charge_behaviour only: inhibited")
        << QStringList{"--behaviour-only"}
        << QStringList{"plug", "level", "70", "behaviour", "inhibit-charge"}
        << QByteArray("Not charging") << 70;
    QTest::newRow("charge_behaviour only: auto charges to full")
        << QStringList{"--behaviour-only"}
        << QStringList{"plug", "level", "90", "behaviour", "auto"} << QByteArray("Full") << 100;
    // "force-discharge" drains the battery although the adapter is plugged in.
    QTest::newRow("charge_behaviour: force-discharge on the adapter")
        << QStringList{"--charge-behaviour"}
        << QStringList{"plug", "level", "70", "behaviour", "force-discharge"}
        << QByteArray("Discharging") << -1;
}

void TestSimulator::firmware()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, commands);
    QFETCH(QByteArray, status);
    QFETCH(int, capacity);

    QTemporaryDir root;
    QProcess sim;
    // The simulator's error output goes to the test log; its standard output is not read here.
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(simulator(), QStringList{"--root", root.path(), "--speed", "3600", "--tick", "50"} +
                               options + commands);
    QVERIFY(sim.waitForStarted());
    // Waits for the status first; the capacity may still be moving when it appears.
    QTRY_COMPARE(readAttribute(root.path(), "BAT0", "status"), status);
    // Simulated hours pass in real seconds only as fast as a loaded machine
    // (the sanitizers, other tests beside) lets the simulator tick; a fresh
    // Debian 13 root running the whole suite once needed 31 s here.
    constexpr int loadedMs = 120'000;
    // Either the exact level the firmware stops at, or for -1 rows any level below 50.
    if (capacity >= 0)
        QTRY_COMPARE_WITH_TIMEOUT(readAttribute(root.path(), "BAT0", "capacity").toInt(), capacity,
                                  loadedMs);
    else
        QTRY_VERIFY_WITH_TIMEOUT(readAttribute(root.path(), "BAT0", "capacity").toInt() < 50,
                                 loadedMs);
    if (options.contains("--behaviour-only")) {
        // As the kernel lists it; no threshold at all.
        QVERIFY(readAttribute(root.path(), "BAT0", "charge_behaviour").contains('['));
        QVERIFY(
            !QFile::exists(root.path() + "/class/power_supply/BAT0/charge_control_end_threshold"));
    }
    // Terminated rather than sent a command, as it runs without --once.
    sim.terminate();
    sim.waitForFinished();
}

void TestSimulator::commandsFromArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("supply");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("exitCode");

    // Each row runs with --once: commands applied, tree written, process exits, then one attribute
    // is read.
    QTest::newRow("unplug") << QStringList{"unplug"} << "AC"
                            << "online" << QByteArray("0") << 0;
    QTest::newRow("level=30") << QStringList{"level=30"} << "BAT0"
                              << "capacity" << QByteArray("30") << 0;
    QTest::newRow("USB-PD source") << QStringList{"pd", "60"} << "ucsi-source-psy-USBC000:001"
                                   << "current_max" << QByteArray("3000000") << 0;
    // "reset" sets the end threshold back to 100 after it was set to 80.
    QTest::newRow("driver reset") << QStringList{"threshold", "80", "reset"} << "BAT0"
                                  << "charge_control_end_threshold" << QByteArray("100") << 0;
    QTest::newRow("charge units") << QStringList{"--charge-units"} << "BAT0"
                                  << "charge_full_design" << QByteArray("4935064") << 0;
    // With --legacy the threshold is written to charge_stop_threshold instead.
    QTest::newRow("legacy names") << QStringList{"--legacy", "threshold", "70"} << "BAT0"
                                  << "charge_stop_threshold" << QByteArray("70") << 0;
    QTest::newRow("start threshold") << QStringList{"--start-threshold", "40"} << "BAT0"
                                     << "charge_control_start_threshold" << QByteArray("40") << 0;
    QTest::newRow("options as commands") << QStringList{"--unplug", "--level", "64"} << "BAT0"
                                         << "capacity" << QByteArray("64") << 0;
    // power_now is in microwatts: 400000 is the 0.4 W drain asleep, 8000000 the 8 W awake, as in
    // chargesAndDrains.
    QTest::newRow("asleep on battery") << QStringList{"unplug", "sleep"} << "BAT0"
                                       << "power_now" << QByteArray("400000") << 0;
    QTest::newRow("awake again") << QStringList{"unplug", "sleep", "wake"} << "BAT0"
                                 << "power_now" << QByteArray("8000000") << 0;
    // A level of 150 is refused with exit code 2, yet the tree is still written with the starting
    // level 50.
    QTest::newRow("level out of range") << QStringList{"level", "150"} << "BAT0"
                                        << "capacity" << QByteArray("50") << 2;
    // An unknown command also exits with 2; the adapter stays online.
    QTest::newRow("unknown command") << QStringList{"explode"} << "AC"
                                     << "online" << QByteArray("1") << 2;
}

void TestSimulator::commandsFromArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, supply);
    QFETCH(QString, attribute);
    QFETCH(QByteArray, value);
    QFETCH(int, exitCode);

    QTemporaryDir root;
    QProcess sim;
    sim.start(simulator(), QStringList{"--root", root.path(), "--once"} + arguments);
    QVERIFY(sim.waitForFinished());
    QCOMPARE(sim.exitCode(), exitCode);
    QCOMPARE(readAttribute(root.path(), supply, attribute), value);
}

void TestSimulator::commandsFromStandardInput()
{
    QTemporaryDir root;
    QProcess sim;
    // The arguments run first; further commands then come as lines on standard input.
    sim.start(simulator(), {"--root", root.path(), "level", "40"});
    QVERIFY(sim.waitForStarted());
    sim.write("unplug\nlevel 77\nstatus\n");
    // The first line of output must be the status reply, showing both the level 77 and the unplug.
    QTRY_VERIFY(sim.canReadLine());
    const QString line = QString::fromUtf8(sim.readLine());
    QVERIFY2(line.contains(QStringLiteral("77 %")) && line.contains(QStringLiteral("Netzteil ab")),
             qPrintable(line));
    QCOMPARE(readAttribute(root.path(), "AC", "online"), QByteArray("0"));
    // "quit" ends the simulator with exit code 0.
    sim.write("quit\n");
    QVERIFY(sim.waitForFinished());
    QCOMPARE(sim.exitCode(), 0);
}

void TestSimulator::roundsLikeFirmware()
{
    QTemporaryDir root;
    QProcess sim;
    // --round-to 10 makes the firmware round written thresholds; the first wait only makes sure
    // the tree exists.
    sim.start(simulator(), {"--root", root.path(), "--round-to", "10", "--tick", "50"});
    QVERIFY(sim.waitForStarted());
    QTRY_COMPARE(readAttribute(root.path(), "BAT0", "charge_control_end_threshold"),
                 QByteArray("100"));
    QFile threshold(root.path() + "/class/power_supply/BAT0/charge_control_end_threshold");
    QVERIFY(threshold.open(QIODevice::WriteOnly));
    threshold.write("85");
    threshold.close();
    // 85 written is read back as 80, rounded down to a multiple of ten.
    QTRY_COMPARE(readAttribute(root.path(), "BAT0", "charge_control_end_threshold"),
                 QByteArray("80"));
    sim.terminate();
    sim.waitForFinished();
}

void TestSimulator::chargesAndDrains_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<bool>("plugged");
    QTest::addColumn<bool>("asleep");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("minutes"); // played as one step
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");

    // 30 W into 50 Wh: 1 % a minute up to 80 %, then falling to 22 % of it at full.
    QTest::newRow("constant current below 80 %")
        << 50.0 << true << false << 100 << 20 << 69.5 << 70.5;
    QTest::newRow("80 to 90 % in 13 minutes") << 80.0 << true << false << 100 << 13 << 89.5 << 90.8;
    QTest::newRow("90 % plus 20 minutes: not yet full")
        << 90.0 << true << false << 100 << 20 << 97.5 << 99.0;
    QTest::newRow("90 to 100 % in 27 minutes")
        << 90.0 << true << false << 100 << 27 << 99.5 << 100.0;
    // Asleep on the adapter the battery still charges and stops exactly at the threshold 80.
    QTest::newRow("asleep on the adapter: charges to the threshold")
        << 60.0 << true << true << 80 << 60 << 80.0 << 80.0;
    // 8 W for an hour is 8 Wh, 16 % of 50 Wh, so 60 % falls to 44 %.
    QTest::newRow("awake on battery: 8 W") << 60.0 << false << false << 100 << 60 << 43.8 << 44.2;
    // 0.4 W for 8 hours is 3.2 Wh, 6.4 % of 50 Wh, so 60 % falls to 53.6 %.
    QTest::newRow("asleep on battery: 0.4 W")
        << 60.0 << false << true << 100 << 480 << 53.4 << 53.8;
}

void TestSimulator::chargesAndDrains()
{
    QFETCH(double, from);
    QFETCH(bool, plugged);
    QFETCH(bool, asleep);
    QFETCH(int, threshold);
    QFETCH(int, minutes);
    QFETCH(double, low);
    QFETCH(double, high);

    QTemporaryDir root;
    // The simulator's model run in-process; create() must succeed before the setters are used.
    Laptop laptop({.root = root.path()});
    QString error;
    QVERIFY2(laptop.create(&error), qPrintable(error));
    laptop.setEndThreshold(threshold);
    laptop.setLevel(from);
    laptop.setPlugged(plugged);
    laptop.setAsleep(asleep);
    // step() takes seconds and plays the whole span as a single step.
    laptop.step(minutes * 60.0);
    QVERIFY2(laptop.level() >= low && laptop.level() <= high,
             qPrintable(QString::number(laptop.level())));
}

void TestSimulator::outsideChangesAreTakenOver()
{
    QTemporaryDir root;
    QProcess sim;
    sim.start(simulator(), {"--root", root.path(), "--tick", "50", "level", "60"});
    QVERIFY(sim.waitForStarted());
    // Waits until the running simulator has written its tree with the adapter online.
    QTRY_COMPARE(readAttribute(root.path(), "AC", "online"), QByteArray("1"));
    // Another process unplugs through the tree, as a test script would.
    QProcess once;
    // A second, short-lived process writes the unplug into the same tree.
    once.start(simulator(), {"--root", root.path(), "--once", "unplug"});
    QVERIFY(once.waitForFinished());
    // The running simulator discharges only once it took the unplug over;
    // by then it has rewritten the tree, and "online" must still be 0.
    QTRY_COMPARE_WITH_TIMEOUT(readAttribute(root.path(), "BAT0", "status"),
                              QByteArray("Discharging"), 10000);
    QCOMPARE(readAttribute(root.path(), "AC", "online"), QByteArray("0"));
    sim.terminate();
    sim.waitForFinished();
}

QTEST_GUILESS_MAIN(TestSimulator)
#include "tst_simulator.moc"
