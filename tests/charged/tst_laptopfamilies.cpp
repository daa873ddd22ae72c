// SPDX-License-Identifier: GPL-3.0-or-later
// Each laptop family through the real service on a private bus: what it
// offers, what it writes (start, end, mode), what a driver's refusal shows,
// and what --check says about it.
#include "FamilyFixtures.h"
#include "app/AppState.h"
#include "app/ChargeLimit.h"
#include "platform/ChargeClientFactory.h"
#include "platform/SysfsBatteryRegistry.h"
#include "policy/Scheduler.h"
#include "settings/Prefs.h"
#include "shared/ChargeBus.h"
#include "shared/LaptopFamily.h"
#include "shared/ThresholdControls.h"
#include "support/BoundSettings.h"
#include "support/FakeBatteryRegistry.h"
#include "support/FixedClock.h"
#include "support/PlantedFile.h"
#include "support/ServiceRig.h"
#include "support/UPowerStandIn.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace
{
// Packs each limit into one byte, the form in which AvailableLimits answers; for example, {60, 80,
// 100} gives the three bytes 60, 80 and 100.
QByteArray bytes(const QList<int> &limits)
{
    QByteArray out;
    for (int limit : limits)
        out.append(static_cast<char>(limit));
    return out;
}

// The limits most fixtures offer: 60 to 100 in steps of five, nine in all.
const QList<int> Default{60, 65, 70, 75, 80, 85, 90, 95, 100};
} // namespace

// One ServiceRig in session mode serves all tests. Each test lays a laptop family into the fake
// sysfs, then either runs the service binary as a child with --check or --restore, or starts the
// service and calls it on the private bus.
class TestLaptopFamilies : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void everyFamilyHasAFixture_data();
    void everyFamilyHasAFixture();
    void offeredAndWritten_data();
    void offeredAndWritten();
    void refusalShowsInGerman_data();
    void refusalShowsInGerman();
    void checkNamesWhatStandsInTheWay_data();
    void checkNamesWhatStandsInTheWay();
    void checkSkipsStrangeTlpFiles_data();
    void checkSkipsStrangeTlpFiles();
    void upowerThresholdSwitch_data();
    void upowerThresholdSwitch();
    void plasmaLimitIsNamedOnPlasma_data();
    void plasmaLimitIsNamedOnPlasma();
    void modeFoundSurvivesRestart();
    void stateFileWithoutModesStillLoads();
    void tamperedModeIsNotWritten_data();
    void tamperedModeIsNotWritten();
    void behaviourHoldsThroughADay();
    void chargeAllowedAgain_data();
    void chargeAllowedAgain();
    void holdingStaysOnTheAdapter();
    void firmwareIgnoringIsReported_data();
    void firmwareIgnoringIsReported();
    void scheduleWithoutEighty();
    void restoreGivesTheBatteryBack_data();
    void restoreGivesTheBatteryBack();

private:
    // "BAT0/charge_types" (below class/power_supply) or "/devices/…" (below
    // the root).
    QByteArray value(const QString &attribute) const;
    // Checks "attribute=value" entries through value(); the failure message names both the value
    // found and the one wanted.
    void expect(const QStringList &assignments) const;
    // voltquill-charged --check on the fake tree, without any bus (or with
    // the private one as the system bus).
    QString check(int *exitCode, bool withBus = false) const;
    // The first argument of a call without arguments, read as a byte; for example, answer("Limit")
    // is 100 when no limit is in force.
    uchar answer(const QString &method) const
    {
        return m_rig.service().call(method).arguments().value(0).value<uchar>();
    }
    QVariant property(const QString &name) const;
    // BAT0's charge_behaviour, the active word.
    QString behaviour() const
    {
        // The "(fehlt)" placeholder matches the one value() gives for a missing file.
        return ThresholdControls::readMode(m_rig.sysfs().supplyPath("BAT0") + "/charge_behaviour")
            .value_or("(fehlt)");
    }
    // A battery on the adapter, inhibited at 75 %.
    void holdAt75(int charge);

    // Session mode: the caller is the same user, no polkit.
    ServiceRig m_rig{ServiceRig::Mode::Session};
    std::unique_ptr<QTemporaryDir> m_etc;
};

void TestLaptopFamilies::initTestCase()
{
    // The bus daemon is started once for the whole run.
    QVERIFY2(m_rig.start(), "dbus-daemon did not start");
}

void TestLaptopFamilies::init()
{
    m_rig.renew();
    // Replacing the pointer deletes the previous directory along with whatever it held.
    m_etc = std::make_unique<QTemporaryDir>();
}

void TestLaptopFamilies::cleanup()
{
    // Stopped after every test, so each test starts the service itself after laying its fixture.
    m_rig.service().stop();
}

QByteArray TestLaptopFamilies::value(const QString &attribute) const
{
    // A leading '/' makes the attribute relative to the root; otherwise "BAT0/charge_types", for
    // example, reads root/class/power_supply/BAT0/charge_types.
    const QString path = attribute.startsWith(u'/')
                             ? m_rig.sysfs().root() + attribute
                             : m_rig.sysfs().root() + "/class/power_supply/" + attribute;
    QFile file(path);
    // At most 4096 bytes are read and trimmed; a missing or unreadable file yields "(fehlt)",
    // which expect then reports as the value found.
    return file.open(QIODevice::ReadOnly) ? file.read(4096).trimmed() : QByteArray("(fehlt)");
}

void TestLaptopFamilies::expect(const QStringList &assignments) const
{
    for (const QString &assignment : assignments) {
        // Everything before the first '=' names the attribute; section(u'=', 1) keeps the rest
        // whole, so a value may itself contain '='.
        const QString attribute = assignment.section(u'=', 0, 0);
        const QByteArray wanted = assignment.section(u'=', 1).toLatin1();
        QVERIFY2(value(attribute) == wanted,
                 qPrintable(QStringLiteral("%1 is %2, not %3")
                                .arg(attribute, QString::fromLatin1(value(attribute)),
                                     QString::fromLatin1(wanted))));
    }
}

QString TestLaptopFamilies::check(int *exitCode, bool withBus) const
{
    QProcess process;
    // withBus hands the child the private bus's environment; otherwise the child gets the test's
    // own environment.
    QProcessEnvironment environment =
        withBus ? m_rig.bus().environment() : QProcessEnvironment::systemEnvironment();
    // These three variables move the child's sysfs, /etc and state directory into the test's fake
    // tree.
    environment.insert("VOLTQUILL_SYSFS_ROOT", m_rig.sysfs().root());
    environment.insert("VOLTQUILL_ETC_ROOT", m_etc->path());
    environment.insert("VOLTQUILL_STATE_DIR", m_rig.stateDir());
    if (!withBus) {
        // Both bus addresses point at a socket path that does not exist, so the child can reach no
        // bus at all.
        environment.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/voltquill-no-bus");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/voltquill-no-bus");
    }
    process.setProcessEnvironment(environment);
    process.start(ServiceProcess::binary(), {QStringLiteral("--check")});
    // After 10 s the child counts as hung; *exitCode keeps the caller's -1, so the exit-code
    // comparison fails as well.
    if (!process.waitForFinished(10000))
        return QStringLiteral("(hung)");
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

void TestLaptopFamilies::everyFamilyHasAFixture_data()
{
    QTest::addColumn<QString>("family");

    // One row for each family the fixtures list, tagged by its id.
    for (const LaptopFamily &family : FamilyFixtures::families())
        QTest::newRow(qPrintable(family.id)) << family.id;
}

// A family added to the table without a fixture fails here, and a fixture
// --check takes for another family.
void TestLaptopFamilies::everyFamilyHasAFixture()
{
    QFETCH(QString, family);

    // lay returns false for an id that has no fixture.
    QVERIFY2(FamilyFixtures::lay(m_rig.sysfs(), family),
             qPrintable("no fixture in FamilyFixtures for " + family));
    int exitCode = -1;
    const QString report = check(&exitCode);
    QCOMPARE(exitCode, 0);
    // A whole report line must equal the family's name, so a fixture that --check takes for
    // another family fails.
    QVERIFY2(report.split(u'\n').contains("Familie: " + FamilyFixtures::family(family).name),
             qPrintable(report));
}

void TestLaptopFamilies::offeredAndWritten_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("name"); // what --check calls it
    QTest::addColumn<QList<int>>("offered");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("limited");   // the attributes holding `limit`
    QTest::addColumn<QStringList>("unlimited"); // after SetLimit(100)

    // The start is brought to five below the end on both batteries (a limit of 80 gives a start of
    // 75); after SetLimit(100) the start is left at 75.
    QTest::newRow("thinkpad: both batteries, start brought below the end")
        << "thinkpad"
        << "ThinkPad (thinkpad_acpi)" << Default << 80
        << QStringList{"BAT0/charge_control_start_threshold=75",
                       "BAT0/charge_control_end_threshold=80",
                       "BAT1/charge_control_start_threshold=75",
                       "BAT1/charge_control_end_threshold=80"}
        << QStringList{"BAT0/charge_control_end_threshold=100",
                       "BAT1/charge_control_end_threshold=100",
                       "BAT0/charge_control_start_threshold=75"};
    // Custom is switched on with a start of 50; lifting the limit switches back to Standard.
    QTest::newRow("dell: Custom switched on, Standard back")
        << "dell"
        << "Dell (dell-laptop)" << Default << 80
        << QStringList{"BAT0/charge_types=Custom", "BAT0/charge_control_start_threshold=50",
                       "BAT0/charge_control_end_threshold=80"}
        << QStringList{"BAT0/charge_types=Standard", "BAT0/charge_control_end_threshold=100"};
    QTest::newRow("wilco: charge_type on the charger supply")
        << "wilco"
        << "Chromebook mit Wilco-EC (wilco_charger)" << Default << 80
        << QStringList{"wilco-charger/charge_type=Custom",
                       "wilco-charger/charge_control_start_threshold=75",
                       "wilco-charger/charge_control_end_threshold=80"}
        << QStringList{"wilco-charger/charge_type=Standard",
                       "wilco-charger/charge_control_end_threshold=100"};
    // This family offers only 60, 80 and 100, and only the end is written.
    QTest::newRow("asus: end only, the values firmware keeps")
        << "asus"
        << "ASUS (asus-wmi)" << QList<int>{60, 80, 100} << 60
        << QStringList{"BAT0/charge_control_end_threshold=60"}
        << QStringList{"BAT0/charge_control_end_threshold=100"};
    // A start of 0 is left as it is, below the end of 70.
    QTest::newRow("huawei: start 0 may stay")
        << "huawei"
        << "Huawei MateBook (huawei-wmi)" << Default << 70
        << QStringList{"BAT0/charge_control_start_threshold=0",
                       "BAT0/charge_control_end_threshold=70"}
        << QStringList{"BAT0/charge_control_end_threshold=100"};
    QTest::newRow("lg: 80 or 100") << "lg"
                                   << "LG gram (lg-laptop)" << QList<int>{80, 100} << 80
                                   << QStringList{"BAT0/charge_control_end_threshold=80"}
                                   << QStringList{"BAT0/charge_control_end_threshold=100"};
    QTest::newRow("toshiba: 80 or 100, on BAT1")
        << "toshiba"
        << "Toshiba/Dynabook (toshiba_acpi)" << QList<int>{80, 100} << 80
        << QStringList{"BAT1/charge_control_end_threshold=80"}
        << QStringList{"BAT1/charge_control_end_threshold=100"};
    QTest::newRow("galaxybook: end only")
        << "galaxybook"
        << "Samsung Galaxy Book (samsung-galaxybook)" << Default << 85
        << QStringList{"BAT1/charge_control_end_threshold=85"}
        << QStringList{"BAT1/charge_control_end_threshold=100"};
    // The start of 90 stays, even though it lies above the end of 80.
    QTest::newRow("msi: the firmware's start is left alone")
        << "msi"
        << "MSI (msi-ec)" << Default << 80
        << QStringList{"BAT1/charge_control_end_threshold=80",
                       "BAT1/charge_control_start_threshold=90"}
        << QStringList{"BAT1/charge_control_end_threshold=100"};
    QTest::newRow("system76") << "system76"
                              << "System76 (system76_acpi)" << Default << 80
                              << QStringList{"BAT0/charge_control_start_threshold=75",
                                             "BAT0/charge_control_end_threshold=80"}
                              << QStringList{"BAT0/charge_control_end_threshold=100"};
    QTest::newRow("framework") << "framework"
                               << "Framework/ChromeOS-EC (cros_charge-control)" << Default << 80
                               << QStringList{"BAT1/charge_control_start_threshold=0",
                                              "BAT1/charge_control_end_threshold=80"}
                               << QStringList{"BAT1/charge_control_end_threshold=100"};
    QTest::newRow("apple: 80 or 100, start the firmware's")
        << "apple"
        << "Apple silicon (macsmc_power)" << QList<int>{80, 100} << 80
        << QStringList{"macsmc-battery/charge_control_end_threshold=80",
                       "macsmc-battery/charge_control_start_threshold=95"}
        << QStringList{"macsmc-battery/charge_control_end_threshold=100"};
    // The limiter takes the limit itself and 0 for none, so lifting the limit writes 0, not 100.
    QTest::newRow("sony: care limiter, 0 for none")
        << "sony"
        << "Sony VAIO (sony-laptop)" << QList<int>{50, 80, 100} << 50
        << QStringList{"/devices/platform/sony-laptop/battery_care_limiter=50"}
        << QStringList{"/devices/platform/sony-laptop/battery_care_limiter=0"};
    QTest::newRow("generic driver")
        << LaptopFamily::generic().id << "Treiber mit charge_control_end_threshold" << Default << 80
        << QStringList{"BAT0/charge_control_end_threshold=80"}
        << QStringList{"BAT0/charge_control_end_threshold=100"};
    // A limit of 60 is the conservation mode; 100 switches back to Standard.
    QTest::newRow("ideapad: conservation mode as charge_types Long_Life")
        << "ideapad"
        << "Lenovo IdeaPad/Yoga/Legion (ideapad_laptop, charge_types)" << QList<int>{60, 100} << 60
        << QStringList{"BAT0/charge_types=Long_Life"} << QStringList{"BAT0/charge_types=Standard"};
    // The same family driven through the platform device's conservation_mode switch: 1 for on, 0
    // for off.
    QTest::newRow("ideapad: conservation_mode on the platform device")
        << "ideapad-switch"
        << "Lenovo IdeaPad/Yoga/Legion (ideapad_laptop, conservation_mode)" << QList<int>{60, 100}
        << 60 << QStringList{"/bus/platform/devices/VPC2004:00/conservation_mode=1"}
        << QStringList{"/bus/platform/devices/VPC2004:00/conservation_mode=0"};
    // No threshold is written: holding 80 shows as the service inhibiting the charge, and lifting
    // the limit sets auto again.
    QTest::newRow("charge_behaviour only: the service stops the charge")
        << LaptopFamily::behaviour().id
        << "Treiber mit charge_behaviour (Ladestopp durch den Dienst)" << Default << 80
        << QStringList{"BAT0/charge_behaviour=inhibit-charge"}
        << QStringList{"BAT0/charge_behaviour=auto"};
    // Older attribute names; the start is five below the stop, 55 for 60.
    QTest::newRow("legacy names") << LaptopFamily::legacy().id
                                  << "Treiber mit charge_stop_threshold (ältere Namen)" << Default
                                  << 60
                                  << QStringList{"BAT0/charge_start_threshold=55",
                                                 "BAT0/charge_stop_threshold=60"}
                                  << QStringList{"BAT0/charge_stop_threshold=100"};
}

void TestLaptopFamilies::offeredAndWritten()
{
    QFETCH(QString, family);
    QFETCH(QString, name);
    QFETCH(QList<int>, offered);
    QFETCH(int, limit);
    QFETCH(QStringList, limited);
    QFETCH(QStringList, unlimited);

    QVERIFY(FamilyFixtures::lay(m_rig.sysfs(), family));

    // --check first: it names the family and the limits, and writes nothing.
    const auto before = m_rig.sysfs().snapshot();
    int exitCode = -1;
    const QString report = check(&exitCode);
    QCOMPARE(exitCode, 0);
    QStringList limits;
    // Builds the offered list as --check prints it; for example, {80, 100} must appear as
    // "Angebotene Limits: 80, 100 %".
    for (int l : offered)
        limits << QString::number(l);
    const QStringList lines = report.split(u'\n');
    QVERIFY2(lines.contains("Familie: " + name), qPrintable(report));
    QVERIFY2(lines.contains("Angebotene Limits: " + limits.join(", ") + " %"), qPrintable(report));
    QVERIFY2(lines.contains("Ergebnis: Dieser Laptop kann ein Ladelimit halten."),
             qPrintable(report));
    // Compared with the snapshot taken before --check ran.
    QCOMPARE(m_rig.sysfs().snapshot(), before);

    // Started only after --check, which ran without any bus.
    QVERIFY(m_rig.service().start());
    // The service's own list must equal the offered column byte for byte.
    QCOMPARE(m_rig.service().call("AvailableLimits").arguments().value(0).toByteArray(),
             bytes(offered));

    // A uchar QVariant goes out as a D-Bus byte; a failed call's error message is shown below.
    QDBusMessage reply = m_rig.service().call("SetLimit", {QVariant::fromValue(uchar(limit))});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    expect(limited);
    QCOMPARE(answer("Limit"), uchar(limit));

    // 100 lifts the limit.
    reply = m_rig.service().call("SetLimit", {QVariant::fromValue(uchar(100))});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    expect(unlimited);
    QCOMPARE(answer("Limit"), uchar(100));
}

void TestLaptopFamilies::refusalShowsInGerman_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<uchar>("limit"); // the lowest the family offers
    QTest::addColumn<QString>("message");

    // The refused value: the end itself, or the start lowered below it (the
    // fixtures' starts sit above every limit) before the end is written.
    const auto row = [](const char *tag, const QString &id, const QString &message) {
        // Each row uses the lowest limit the family offers and the start that startFor(limit, 100)
        // gives for it; {limit}, {start} and {on} in the message are replaced by these and by the
        // family's switchOn.
        const LaptopFamily &family = FamilyFixtures::family(id);
        const int limit = family.offeredLimits().constFirst();
        const int start = family.startFor(limit, 100);
        QTest::newRow(tag) << id << uchar(limit)
                           << QString(message)
                                  .replace("{limit}", QString::number(limit))
                                  .replace("{start}", QString::number(start))
                                  .replace("{on}", QString::number(family.switchOn));
    };
    // Three message forms: the end refused on a named supply, a start attribute refused on BAT0,
    // or a charge mode refused.
    const QString end = QStringLiteral("%1 hat charge_control_end_threshold = {limit} abgelehnt.");
    const QString start = QStringLiteral("BAT0 hat %1 = {start} abgelehnt.");
    const QString mode = QStringLiteral(
        "%1 hat %2 = Custom abgelehnt: ohne diesen Lademodus wirkt die Ladeschwelle nicht.");
    // ThinkPad and System76 fail at the start, which is written before the end.
    row("thinkpad", "thinkpad", start.arg("charge_control_start_threshold"));
    // Dell and Wilco fail when switching their mode to Custom.
    row("dell", "dell", mode.arg("BAT0", "charge_types"));
    row("wilco (Long Life set in the factory)", "wilco", mode.arg("wilco-charger", "charge_type"));
    row("asus", "asus", end.arg("BAT0"));
    row("huawei", "huawei", end.arg("BAT0"));
    row("lg", "lg", end.arg("BAT0"));
    row("toshiba", "toshiba", end.arg("BAT1"));
    row("galaxybook", "galaxybook", end.arg("BAT1"));
    row("msi", "msi", end.arg("BAT1"));
    row("system76", "system76", start.arg("charge_control_start_threshold"));
    row("framework", "framework", end.arg("BAT1"));
    row("apple", "apple", end.arg("macsmc-battery"));
    row("sony", "sony",
        QStringLiteral("sony-laptop hat battery_care_limiter = {limit} abgelehnt."));
    row("generic", LaptopFamily::generic().id, end.arg("BAT0"));
    // Legacy names fail at charge_start_threshold, the older start attribute.
    row("legacy", LaptopFamily::legacy().id, start.arg("charge_start_threshold"));
    // (charge_types and charge_behaviour must be read to be offered: a link
    // in their place, the only refusal a fake tree run as root can play,
    // takes the family away rather than refusing a write.)
    row("ideapad-switch", "ideapad-switch",
        QStringLiteral("VPC2004:00 hat conservation_mode = {on} abgelehnt."));
}

void TestLaptopFamilies::refusalShowsInGerman()
{
    QFETCH(QString, family);
    QFETCH(uchar, limit);
    QFETCH(QString, message);

    QVERIFY(FamilyFixtures::lay(m_rig.sysfs(), family));
    // Every write to it fails, as a driver's refusal does.
    const QString refusing = m_rig.sysfs().root() + u'/' + FamilyFixtures::refusing(family);
    // The attribute's file is replaced by a link to /dev/full, not by dropping write permission,
    // which a test run as root would ignore.
    QVERIFY(QFile::remove(refusing));
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), refusing));
    QVERIFY(m_rig.service().start());
    const QByteArray offered =
        m_rig.service().call("AvailableLimits").arguments().value(0).toByteArray();
    // The limit must still be offered, so the error comes from the write and not from the offer.
    QVERIFY(offered.contains(char(limit)));

    const QDBusMessage reply = m_rig.service().call("SetLimit", {QVariant::fromValue(limit)});
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(reply.errorName(), QStringLiteral("org.voltquill.Charge1.Error.WriteFailed"));
    // The message must match the row's text after its placeholders were filled.
    QCOMPARE(reply.errorMessage(), message);
    // No limit is claimed that the battery does not keep.
    QCOMPARE(answer("Limit"), uchar(100));
    QCOMPARE(m_rig.service().call("IsEnabled").arguments().value(0).toBool(), false);
    // Nor later: a write refused half-way (the end taken, the start refused)
    // is not adopted as another program's limit by the retry after it.
    QTest::qWait(600); // three retries of the service
    QCOMPARE(answer("Limit"), uchar(100));
    QCOMPARE(m_rig.service().call("IsEnabled").arguments().value(0).toBool(), false);
}

void TestLaptopFamilies::checkNamesWhatStandsInTheWay_data()
{
    QTest::addColumn<QString>("tree"); // a family, "none" or "bare"
    QTest::addColumn<QByteArray>("tlpConf");
    QTest::addColumn<QByteArray>("dropIn"); // tlp.d/01-akku.conf
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines"); // beginnings of lines that must be there
    QTest::addColumn<QString>("absent");    // a beginning no line may have

    // The start of every TLP warning line; the rows add the variable's name and "in ".
    const QString tlp = QStringLiteral("Achtung: TLP schreibt ebenfalls Ladeschwellen (");
    // No battery at all gives exit code 1 and no family line.
    QTest::newRow("no battery")
        << "none" << QByteArray() << QByteArray() << 1
        << QStringList{"Akkus: keine", "Ergebnis: Dieser Laptop kann kein Ladelimit halten.",
                       "Grund: Kein Akku gefunden"}
        << "Familie:";
    // A battery without threshold attributes also gives exit code 1.
    QTest::newRow("no threshold attribute")
        << "bare" << QByteArray() << QByteArray() << 1
        << QStringList{"Akkus: BAT0", "Grund: Der Akku BAT0 bietet keine Ladeschwelle "
                                      "(charge_control_end_threshold fehlt)"}
        << "Familie:";
    // The driver module is loaded but the battery is bare: the reason names the module and what it
    // lacks.
    QTest::newRow("driver too old")
        << "old dell" << QByteArray() << QByteArray() << 1
        << QStringList{"Grund: Der Treiber dell_laptop ist geladen, bietet aber keine "
                       "Ladeschwelle (charge_control_end_threshold mit charge_types fehlt): er "
                       "ist zu alt (Ladeschwellen ab Linux 6.12) oder kennt dieses Modell nicht."}
        << "Familie:";
    QTest::newRow("ideapad without its conservation mode")
        << "old ideapad" << QByteArray() << QByteArray() << 1
        << QStringList{"Grund: Der Treiber ideapad_laptop ist geladen, bietet aber keine "
                       "Ladeschwelle (charge_types mit Long_Life oder conservation_mode fehlt)"}
        << "Familie:";
    // A threshold set in tlp.conf: the limit can still be held, with a warning naming the
    // variable.
    QTest::newRow("TLP with a threshold")
        << "thinkpad" << QByteArray("TLP_ENABLE=1\nSTOP_CHARGE_THRESH_BAT0=80\n") << QByteArray()
        << 0
        << QStringList{"Ergebnis: Dieser Laptop kann ein Ladelimit halten.",
                       tlp + "STOP_CHARGE_THRESH_BAT0 in "}
        << "Grund:";
    // A threshold in a drop-in alone also warns.
    QTest::newRow("TLP drop-in") << "dell" << QByteArray()
                                 << QByteArray("START_CHARGE_THRESH_BAT0=\"60\"\n") << 0
                                 << QStringList{tlp + "START_CHARGE_THRESH_BAT0 in "} << "Grund:";
    // Commented-out thresholds and an empty value count as none, so no warning is given.
    QTest::newRow("TLP, thresholds commented out or empty")
        << "thinkpad"
        << QByteArray("#STOP_CHARGE_THRESH_BAT0=80\n  # START_CHARGE_THRESH_BAT0=75\n"
                      "STOP_CHARGE_THRESH_BAT1=\"\"\n")
        << QByteArray() << 0 << QStringList{"Ergebnis: Dieser Laptop kann ein Ladelimit halten."}
        << "Achtung:";
    // tlp.conf empties the drop-in's 80, so no threshold is left and no warning is given.
    QTest::newRow("TLP, a drop-in's threshold emptied in tlp.conf")
        << "thinkpad" << QByteArray("STOP_CHARGE_THRESH_BAT0=\n")
        << QByteArray("STOP_CHARGE_THRESH_BAT0=80\n") << 0 << QStringList{} << "Achtung:";
    // Wilco's attributes are listed with the mode first, and the hint says the thresholds work
    // only in Custom.
    QTest::newRow("mode to switch, start left to the firmware")
        << "wilco" << QByteArray() << QByteArray() << 0
        << QStringList{"Attribute: wilco-charger/charge_type, "
                       "wilco-charger/charge_control_start_threshold, "
                       "wilco-charger/charge_control_end_threshold",
                       "Hinweis: Die Schwellen wirken nur im Lademodus Custom"}
        << "Achtung:";
    // ASUS gets both hints and no reason line.
    QTest::newRow("firmware that forgets") << "asus" << QByteArray() << QByteArray() << 0
                                           << QStringList{"Hinweis: Der Treiber setzt die "
                                                          "Schwelle beim Start zurück",
                                                          "Hinweis: Voltquill setzt nur das Ende"}
                                           << "Grund:";
}

void TestLaptopFamilies::checkNamesWhatStandsInTheWay()
{
    QFETCH(QString, tree);
    QFETCH(QByteArray, tlpConf);
    QFETCH(QByteArray, dropIn);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);
    QFETCH(QString, absent);

    // "none" lays only an adapter, "bare" a battery without any threshold attribute, and the two
    // "old" trees a loaded module with such a bare battery; any other value names a family
    // fixture.
    if (tree == u"none") {
        m_rig.sysfs().addAdapter(true);
    } else if (tree == u"bare") {
        m_rig.sysfs().addSupply("BAT0", {{"type", "Battery"}, {"capacity", "60"}});
    } else if (tree == u"old dell" || tree == u"old ideapad") {
        m_rig.sysfs().addModule(tree == u"old dell" ? "dell_laptop" : "ideapad_laptop");
        m_rig.sysfs().addSupply("BAT0", {{"type", "Battery"}, {"capacity", "60"}});
    } else {
        QVERIFY(FamilyFixtures::lay(m_rig.sysfs(), tree));
    }
    // TLP files are planted only when the row gives content.
    if (!tlpConf.isEmpty())
        FakeSysfs::writeFile(m_etc->filePath("tlp.conf"), tlpConf);
    if (!dropIn.isEmpty())
        FakeSysfs::writeFile(m_etc->filePath("tlp.d/01-akku.conf"), dropIn);

    int code = -1;
    const QString report = check(&code);
    QCOMPARE(code, exitCode);
    const QStringList reported = report.split(u'\n');
    // Each expected entry is a prefix that at least one reported line must start with.
    for (const QString &line : lines) {
        const bool found = std::any_of(reported.begin(), reported.end(),
                                       [&](const QString &r) { return r.startsWith(line); });
        QVERIFY2(found, qPrintable(line + QStringLiteral("\n--- not in ---\n") + report));
    }
    // absent must not be empty, since every line starts with the empty string; every row gives
    // one.
    for (const QString &line : reported)
        QVERIFY2(!line.startsWith(absent), qPrintable(report));
}

void TestLaptopFamilies::upowerThresholdSwitch_data()
{
    QTest::addColumn<bool>("enabled");

    QTest::newRow("switched on") << true;
    QTest::newRow("switched off") << false;
}

void TestLaptopFamilies::upowerThresholdSwitch()
{
    QFETCH(bool, enabled);

    QVERIFY(FamilyFixtures::lay(m_rig.sysfs(), "thinkpad"));
    // UPower's battery objects under paths of its own choosing; the switch is
    // on for the second battery only: any one counts.
    UPowerStandIn upower(m_rig.bus());
    // Two battery objects: BAT0 given by bare name, BAT1 by a full device path, and only BAT1's
    // switch follows the row.
    QVERIFY(upower.start(
        m_rig.sysfs().root(),
        {{"/org/freedesktop/UPower/devices/battery_BAT0_2", "BAT0", 2, false},
         {"/org/freedesktop/UPower/devices/battery_BAT1_3",
          "/sys/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0C0A:01/power_supply/BAT1", 2, enabled}}));

    int code = -1;
    const QString report = check(&code, true);
    QCOMPARE(code, 0);
    // The warning appears exactly when the second battery's switch is on.
    QCOMPARE(report.contains("Achtung: UPower hält ebenfalls eine Ladeschwelle"), enabled);
}

void TestLaptopFamilies::plasmaLimitIsNamedOnPlasma_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<bool>("named");

    QTest::newRow("Plasma") << "KDE" << true;
    QTest::newRow("GNOME") << "GNOME" << false;
    QTest::newRow("none") << "" << false;
}

void TestLaptopFamilies::plasmaLimitIsNamedOnPlasma()
{
    QFETCH(QString, desktop);
    QFETCH(bool, named);

    QVERIFY(FamilyFixtures::lay(m_rig.sysfs(), "thinkpad"));
    // check without a bus copies the test's own environment, so the variable set here reaches the
    // child; it is unset right after so no later test sees it.
    qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
    int code = -1;
    const QString report = check(&code);
    qunsetenv("XDG_CURRENT_DESKTOP");
    QCOMPARE(code, 0);
    // The Plasma hint appears only for KDE.
    QCOMPARE(report.contains("Hinweis: Das Ladelimit in Plasmas Energieverwaltung"), named);
}

void TestLaptopFamilies::modeFoundSurvivesRestart()
{
    // A laptop that was in Adaptive before the limit came.
    QVERIFY(FamilyFixtures::lay(m_rig.sysfs(), "dell"));
    // The bracketed word is the active mode, here Adaptive.
    m_rig.sysfs().write("BAT0", "charge_types", "Trickle Fast Standard [Adaptive] Custom");
    QVERIFY(m_rig.service().start());
    QCOMPARE(m_rig.service().call("SetLimit", {QVariant::fromValue(uchar(80))}).type(),
             QDBusMessage::ReplyMessage);
    // The limit needs Custom.
    expect({"BAT0/charge_types=Custom"});

    m_rig.service().stop(); // a reboot
    QVERIFY(m_rig.service().start());
    // After the restart the limit is still 80.
    QCOMPARE(answer("Limit"), uchar(80));
    QCOMPARE(m_rig.service().call("SetLimit", {QVariant::fromValue(uchar(100))}).type(),
             QDBusMessage::ReplyMessage);
    // Lifting the limit brings back Adaptive, the mode found before the first limit, even across
    // the restart.
    expect({"BAT0/charge_types=Adaptive", "BAT0/charge_control_end_threshold=100"});

    // Nothing left to switch back to: the state file forgets the mode.
    QFile state(m_rig.stateFile("state.json"));
    QVERIFY(state.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(state.readAll()).object();
    QCOMPARE(stored.value("limit").toInt(), 100);
    QVERIFY(!stored.contains("modes"));
}

void TestLaptopFamilies::stateFileWithoutModesStillLoads()
{
    // Written by an older version: no modes. At boot the firmware is in
    // Standard with the threshold at 80, which does nothing there.
    QVERIFY(FamilyFixtures::lay(m_rig.sysfs(), "dell"));
    // A threshold of 80, and below it a state file with no modes key.
    m_rig.sysfs().write("BAT0", "charge_control_end_threshold", "80");
    FakeSysfs::writeFile(m_rig.stateFile("state.json"), R"({"limit":80,"suspended":false})");
    QVERIFY(m_rig.service().start());

    // Custom is switched on only once the service has loaded the file, hence QTRY.
    QTRY_COMPARE(value("BAT0/charge_types"), QByteArray("Custom"));
    QCOMPARE(answer("Limit"), uchar(80));
    QCOMPARE(m_rig.service().call("SetLimit", {QVariant::fromValue(uchar(100))}).type(),
             QDBusMessage::ReplyMessage);
    // No mode was stored, so lifting the limit falls back to Standard.
    expect({"BAT0/charge_types=Standard"});
}

void TestLaptopFamilies::tamperedModeIsNotWritten_data()
{
    QTest::addColumn<QByteArray>("modes");

    // Each row is a modes value that must not be written: a newline in it, a path, 300 characters,
    // a number, or an array instead of an object.
    QTest::newRow("two lines") << QByteArray(R"({"BAT0": "Standard\nFast"})");
    QTest::newRow("a path") << QByteArray(R"({"BAT0": "../../module/x"})");
    QTest::newRow("very long") << QByteArray(R"({"BAT0": ")" + QByteArray(300, 'A') + "\"}");
    QTest::newRow("a number") << QByteArray(R"({"BAT0": 5})");
    QTest::newRow("not an object") << QByteArray(R"(["Standard"])");
}

void TestLaptopFamilies::tamperedModeIsNotWritten()
{
    QFETCH(QByteArray, modes);

    // A limit in force, and a hand-edited state file naming the mode found.
    QVERIFY(FamilyFixtures::lay(m_rig.sysfs(), "dell"));
    // Custom active with a threshold of 80, the state a limit of 80 leaves behind.
    m_rig.sysfs().write("BAT0", "charge_types", "Trickle Fast Standard Adaptive [Custom]");
    m_rig.sysfs().write("BAT0", "charge_control_end_threshold", "80");
    // The row's value is spliced in as the modes entry.
    FakeSysfs::writeFile(m_rig.stateFile("state.json"),
                         R"({"limit":80,"suspended":false,"modes":)" + modes + "}");
    QVERIFY(m_rig.service().start());
    QCOMPARE(answer("Limit"), uchar(80));

    const QDBusMessage reply = m_rig.service().call("SetLimit", {QVariant::fromValue(uchar(100))});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    // The limit is gone; the mode stays as it is rather than take a stranger.
    expect({"BAT0/charge_control_end_threshold=100",
            "BAT0/charge_types=Trickle Fast Standard Adaptive [Custom]"});
}

void TestLaptopFamilies::checkSkipsStrangeTlpFiles_data()
{
    QTest::addColumn<QString>("file"); // below the moved /etc
    QTest::addColumn<QString>("plant");

    // A FIFO hung --check for good; /dev/zero cost a bounded but useless read.
    QTest::newRow("tlp.conf a FIFO") << "tlp.conf"
                                     << "fifo";
    QTest::newRow("drop-in a FIFO") << "tlp.d/01-akku.conf"
                                    << "fifo";
    QTest::newRow("tlp.conf a link to /dev/zero") << "tlp.conf"
                                                  << "zero";
    // Far beyond any configuration: not read, even where it starts like one.
    QTest::newRow("tlp.conf of 1 MiB") << "tlp.conf"
                                       << "large";
}

void TestLaptopFamilies::checkSkipsStrangeTlpFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, plant);

    QVERIFY(FamilyFixtures::lay(m_rig.sysfs(), QStringLiteral("thinkpad")));
    const QString path = m_etc->filePath(file);
    // tlp.d may not exist yet, so the parent path is created first.
    QDir().mkpath(QFileInfo(path).path());
    // A threshold line is what a plain read would find; 1 << 20 bytes is the 1 MiB of the large
    // row.
    QVERIFY(plantFile(path, plant, {}, "STOP_CHARGE_THRESH_BAT0=80\n", 1 << 20));

    int code = -1;
    const QString report = check(&code);
    QCOMPARE(code, 0);
    QVERIFY2(report.contains(u"Ergebnis: Dieser Laptop kann ein Ladelimit halten."),
             qPrintable(report));
    // No warning means the planted threshold was never read.
    QVERIFY2(!report.contains(u"Achtung:"), qPrintable(report));
}

QVariant TestLaptopFamilies::property(const QString &name) const
{
    QDBusMessage get = QDBusMessage::createMethodCall(ChargeBus::serviceName, ChargeBus::objectPath,
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << ChargeBus::interfaceName << name;
    // Blocks for at most 5000 ms.
    return m_rig.connection()
        .call(get, QDBus::Block, 5000)
        .arguments()
        .value(0)
        .value<QDBusVariant>()
        .variant();
}

void TestLaptopFamilies::behaviourHoldsThroughADay()
{
    QVERIFY(FamilyFixtures::lay(m_rig.sysfs(), LaptopFamily::behaviour().id));
    // Starts at 50, below the limit and above the release point.
    int charge = 50;
    m_rig.sysfs().write("BAT0", "capacity", QByteArray::number(charge));
    QVERIFY(m_rig.service().start());
    QCOMPARE(m_rig.service().call("SetLimit", {QVariant::fromValue(uchar(75))}).type(),
             QDBusMessage::ReplyMessage);
    // The limit is held through charge_behaviour, since this family has no threshold.
    QCOMPARE(property("HeldBy").toString(), QStringLiteral("behaviour"));

    // The battery as a firmware plays it: on the adapter it gains a point a
    // step while charge_behaviour lets it and loses one while inhibited (the
    // worst drift), on battery it loses one a step.
    struct Phase {
        bool plugged;
        int steps;
    };
    // 137 steps over five phases; the first phase, for example, climbs from 50 to 75 in 25 steps,
    // then drifts 74, 73, 72 while inhibited and charges again.
    const QList<Phase> day{{true, 40}, {false, 12}, {true, 25}, {false, 30}, {true, 30}};
    // What the service should have written to charge_behaviour so far.
    QString expected = QStringLiteral("auto");
    int highest = charge;
    int inhibited = 0;
    int released = 0;
    for (const Phase &phase : day) {
        m_rig.sysfs().write("AC", "online", phase.plugged ? "1" : "0");
        for (int step = 0; step < phase.steps; ++step) {
            // Charging follows what the service last wrote to charge_behaviour, so the simulated
            // battery reacts to the service as a firmware would.
            const bool charging = phase.plugged && behaviour() == u"auto";
            charge += charging ? 1 : -1;
            m_rig.sysfs().write("BAT0", "status",
                                charging        ? "Charging"
                                : phase.plugged ? "Not charging"
                                                : "Discharging");
            m_rig.sysfs().write("BAT0", "capacity", QByteArray::number(charge));
            highest = std::max(highest, charge);
            // Inhibited from 75, allowed again from 72, left alone between.
            const QString before = expected;
            // At 73 and 74 expected keeps its last value, giving a gap between inhibit and
            // release.
            if (charge >= 75)
                expected = QStringLiteral("inhibit-charge");
            else if (charge <= 72)
                expected = QStringLiteral("auto");
            // The bools add as 0 or 1, counting each switch into inhibit and each release.
            inhibited += before != expected && charge >= 75;
            released += before != expected && charge <= 72;
            // Each step waits until the service has caught up before the next capacity is written.
            QTRY_COMPARE(behaviour(), expected);
        }
    }
    // At most one point past the limit over the whole day.
    QVERIFY2(highest <= 76, qPrintable(QString::number(highest)));
    // The day must cross each edge at least three times.
    QVERIFY(inhibited >= 3);
    QVERIFY(released >= 3);
    QCOMPARE(answer("Limit"), uchar(75));

    // Inhibited at the limit on the adapter, the tray tells it as it is:
    // the limit is the service's (no threshold to read), and it holds.
    m_rig.sysfs().write("AC", "online", "1");
    // Not charging at 75 on the adapter: the held state.
    m_rig.sysfs().write("BAT0", "status", "Not charging");
    m_rig.sysfs().write("BAT0", "capacity", "75");
    QTRY_COMPARE(behaviour(), QStringLiteral("inhibit-charge"));
    QTemporaryDir home;
    BoundSettings settings(home.filePath("settings.json"));
    // Here the factory also gets the sysfs root.
    ChargeLimit chargeLimit(ChargeClientFactory::create(m_rig.connection(), m_rig.sysfs().root()));
    SysfsBatteryRegistry registry(m_rig.sysfs().root());
    FixedClock clock;
    AppState state(chargeLimit, registry, clock);
    QCOMPARE(state.statusLine(), QStringLiteral("Akku 75 % – Limit erreicht, hält"));
    QCOMPARE(state.limitLine(), QStringLiteral("Ladelimit 75 % aktiv"));
}

void TestLaptopFamilies::holdAt75(int charge)
{
    // Lays the charge_behaviour-only family and sets the capacity; each caller sets the 75 itself
    // through SetLimit.
    QVERIFY(FamilyFixtures::lay(m_rig.sysfs(), LaptopFamily::behaviour().id));
    m_rig.sysfs().write("BAT0", "capacity", QByteArray::number(charge));
}

void TestLaptopFamilies::chargeAllowedAgain_data()
{
    QTest::addColumn<QString>("event");

    QTest::newRow("limit off") << "off";
    QTest::newRow("full charge once") << "full";
    QTest::newRow("unit stopped") << "stop";
    // A crash leaves the charge inhibited; the next start allows it where
    // the battery has sunk below the release meanwhile.
    QTest::newRow("start after a crash, discharged meanwhile") << "crash";
}

void TestLaptopFamilies::chargeAllowedAgain()
{
    QFETCH(QString, event);

    holdAt75(80);
    QVERIFY(m_rig.service().start());
    QCOMPARE(m_rig.service().call("SetLimit", {QVariant::fromValue(uchar(75))}).type(),
             QDBusMessage::ReplyMessage);
    // At 80 the battery is already past 75, so the charge is inhibited at once.
    QCOMPARE(behaviour(), QStringLiteral("inhibit-charge"));

    if (event == u"off") {
        QCOMPARE(m_rig.service().call("SetLimit", {QVariant::fromValue(uchar(100))}).type(),
                 QDBusMessage::ReplyMessage);
    } else if (event == u"full") {
        // Suspending lifts the limit, which reads back as 100.
        QCOMPARE(m_rig.service().call("SuspendUntilUnplugged").type(), QDBusMessage::ReplyMessage);
        QCOMPARE(answer("Limit"), uchar(100));
    } else if (event == u"stop") {
        m_rig.service().stop();
        // A clean stop exits with 0.
        QCOMPARE(m_rig.service().endDescription(), QStringLiteral("exited with 0"));
    } else {
        // Killed, the service cannot clean up, so inhibit-charge stays.
        m_rig.service().kill();
        QCOMPARE(behaviour(), QStringLiteral("inhibit-charge"));
        // 60 lies below the release point at 72.
        m_rig.sysfs().write("BAT0", "capacity", "60");
        QVERIFY(m_rig.service().start());
        // The limit of 75 is still in force after the restart.
        QCOMPARE(answer("Limit"), uchar(75));
    }
    // In every case the charge ends up allowed.
    QCOMPARE(behaviour(), QStringLiteral("auto"));
}

void TestLaptopFamilies::holdingStaysOnTheAdapter()
{
    holdAt75(80);
    QVERIFY(m_rig.service().start({"--exit-when-idle", "1"}));
    QCOMPARE(m_rig.service().call("SetLimit", {QVariant::fromValue(uchar(75))}).type(),
             QDBusMessage::ReplyMessage);
    // Past its idle time on the adapter: still there, still holding.
    QTest::qWait(1500);
    QVERIFY(m_rig.service().isRunning());
    QCOMPARE(behaviour(), QStringLiteral("inhibit-charge"));
    // On battery it may leave, and leaves the charge allowed behind it.
    m_rig.sysfs().write("AC", "online", "0");
    // The service gets up to 5 s to leave once on battery.
    QTRY_VERIFY_WITH_TIMEOUT(!m_rig.service().isRunning(), 5000);
    QCOMPARE(behaviour(), QStringLiteral("auto"));
}

void TestLaptopFamilies::firmwareIgnoringIsReported_data()
{
    QTest::addColumn<bool>("withBehaviour"); // the battery has charge_behaviour
    QTest::addColumn<int>("charge");
    QTest::addColumn<bool>("reported");

    // 83 is three points above the limit of 80, so it is reported.
    QTest::newRow("threshold only: reported") << false << 83 << true;
    QTest::newRow("with charge_behaviour: held through it") << true << 83 << true;
    // 82, two points above, counts as the firmware's play and is not reported.
    QTest::newRow("two points above: the firmware's play") << true << 82 << false;
}

void TestLaptopFamilies::firmwareIgnoringIsReported()
{
    QFETCH(bool, withBehaviour);
    QFETCH(int, charge);
    QFETCH(bool, reported);

    // Watch time in ms, given to the service through VOLTQUILL_OVERSHOOT_MS.
    constexpr int watchMs = 300;
    QVERIFY(FamilyFixtures::lay(m_rig.sysfs(), LaptopFamily::generic().id));
    if (withBehaviour)
        m_rig.sysfs().write("BAT0", "charge_behaviour", "[auto] inhibit-charge force-discharge");
    // Set only around start, so the service inherits it and later tests do not.
    qputenv("VOLTQUILL_OVERSHOOT_MS", QByteArray::number(watchMs));
    const bool started = m_rig.service().start();
    qunsetenv("VOLTQUILL_OVERSHOOT_MS");
    QVERIFY(started);
    QCOMPARE(m_rig.service().call("SetLimit", {QVariant::fromValue(uchar(80))}).type(),
             QDBusMessage::ReplyMessage);
    // Before any overshoot the threshold holds the limit, even where charge_behaviour exists.
    QCOMPARE(property("HeldBy").toString(), QStringLiteral("threshold"));

    // The driver took 80; the battery charges on past it.
    QElapsedTimer since;
    since.start();
    m_rig.sysfs().write("BAT0", "status", "Charging");
    m_rig.sysfs().write("BAT0", "capacity", QByteArray::number(charge));
    if (!reported) {
        // Three times the watch time, 900 ms, passes with nothing reported.
        QTest::qWait(3 * watchMs);
        QCOMPARE(property("FirmwareIgnoresLimit").value<uchar>(), uchar(0));
        return;
    }
    // Up to 5 s for 80 to be reported.
    QTRY_COMPARE_WITH_TIMEOUT(property("FirmwareIgnoresLimit").value<uchar>(), uchar(80), 5000);
    // Not before the watch time, with 50 ms of slack: at least 250 ms.
    QVERIFY2(since.elapsed() >= watchMs - 50, qPrintable(QString::number(since.elapsed())));
    const QString way = withBehaviour ? "behaviour" : "threshold";
    // With charge_behaviour present the service switches its hold to behaviour and inhibits;
    // without it, the hold stays with the threshold.
    QCOMPARE(property("HeldBy").toString(), way);
    if (withBehaviour)
        QCOMPARE(behaviour(), QStringLiteral("inhibit-charge"));
    // The limit itself stays what the driver took.
    QCOMPARE(answer("Limit"), uchar(80));
    // The agent's warning, through its client.
    {
        // Scoped so the agent and its client are gone before the service is stopped.
        QTemporaryDir home;
        BoundSettings settings(home.filePath("settings.json"));
        ChargeLimit chargeLimit(
            ChargeClientFactory::create(m_rig.connection(), m_rig.sysfs().root()));
        FakeBatteryRegistry registry;
        FixedClock clock;
        AppState state(chargeLimit, registry, clock);
        QCOMPARE(state.firmwareLine(),
                 std::optional<QString>(
                     "⚠ Die Firmware hält das Ladelimit nicht ein (Akku lädt über 80 %)."));
    }

    // Kept across a restart, and told by --check.
    m_rig.service().stop();
    // After the restart both the report and the way of holding are kept.
    QVERIFY(m_rig.service().start());
    QCOMPARE(property("FirmwareIgnoresLimit").value<uchar>(), uchar(80));
    QCOMPARE(property("HeldBy").toString(), way);
    int code = -1;
    const QString report = check(&code);
    // --check names the charge the battery reached at the adapter, here the row's 83.
    QVERIFY2(report.contains(QStringLiteral("Beobachtet: Die Firmware hat das Ladelimit von 80 % "
                                            "nicht eingehalten (BAT0 lud am Netzteil auf %1 %")
                                 .arg(charge)),
             qPrintable(report));
}

void TestLaptopFamilies::scheduleWithoutEighty()
{
    // The firmware switch holds 60 or nothing: the schedule's default of 80
    // must still set a limit.
    QVERIFY(FamilyFixtures::lay(m_rig.sysfs(), "ideapad-switch"));
    QVERIFY(m_rig.service().start());
    QTemporaryDir home;
    BoundSettings settings(home.filePath("settings.json"));
    Prefs::setScheduleOn(true);
    ChargeLimit chargeLimit(ChargeClientFactory::create(m_rig.connection(), m_rig.sysfs().root()));
    FakeBatteryRegistry registry;
    FixedClock clock;
    AppState state(chargeLimit, registry, clock);
    state.refresh();
    // This family offers only 60 and 100.
    QCOMPARE(state.options(), (QList<qint64>{60, 100}));
    // The schedule shows 60 for today rather than its default of 80, which this family does not
    // offer.
    QCOMPARE(state.scheduleLine(), std::optional<QString>("Zeitplan: heute 60 %"));

    // apply gets the clock's time and the offered limits, and sets its choice through the state.
    Scheduler::apply(clock.now(), state.options(), [&](qint64 limit) { state.setLimit(limit); });
    QCOMPARE(state.error(), std::nullopt);
    QCOMPARE(state.limit(), qint64(60));
    // A limit of 60 is described as the firmware's conservation mode.
    QCOMPARE(state.limitLine(), QStringLiteral("Schonmodus der Firmware aktiv (etwa 60 %)"));
    expect({"/bus/platform/devices/VPC2004:00/conservation_mode=1"});
}

void TestLaptopFamilies::restoreGivesTheBatteryBack_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QStringList>("found"); // written before the service ran
    QTest::addColumn<int>("limit");         // set through the service; 0: a state file
    QTest::addColumn<QStringList>("restored");

    // ThinkPad's found thresholds of 85 and 90 come back after a limit of 80 and a crash.
    QTest::newRow("thinkpad: the thresholds found")
        << "thinkpad"
        << QStringList{"BAT0/charge_control_start_threshold=85",
                       "BAT0/charge_control_end_threshold=90",
                       "BAT1/charge_control_start_threshold=85",
                       "BAT1/charge_control_end_threshold=90"}
        << 80
        << QStringList{
               "BAT0/charge_control_start_threshold=85", "BAT0/charge_control_end_threshold=90",
               "BAT1/charge_control_start_threshold=85", "BAT1/charge_control_end_threshold=90"};
    // Dell's Adaptive mode comes back, with the end at 100.
    QTest::newRow("dell: the mode found")
        << "dell" << QStringList{"BAT0/charge_types=Trickle Fast Standard [Adaptive] Custom"} << 80
        << QStringList{"BAT0/charge_types=Adaptive", "BAT0/charge_control_end_threshold=100"};
    QTest::newRow("ideapad: the switch off again")
        << "ideapad-switch" << QStringList{} << 60
        << QStringList{"/bus/platform/devices/VPC2004:00/conservation_mode=0"};
    QTest::newRow("charge_behaviour: the charge allowed")
        << LaptopFamily::behaviour().id << QStringList{} << 80
        << QStringList{"BAT0/charge_behaviour=auto"};
    // An older version kept nothing: no limit is the driver's default.
    QTest::newRow("nothing kept: no limit")
        << LaptopFamily::generic().id << QStringList{"BAT0/charge_control_end_threshold=80"} << 0
        << QStringList{"BAT0/charge_control_end_threshold=100"};
}

void TestLaptopFamilies::restoreGivesTheBatteryBack()
{
    QFETCH(QString, family);
    QFETCH(QStringList, found);
    QFETCH(int, limit);
    QFETCH(QStringList, restored);

    QVERIFY(FamilyFixtures::lay(m_rig.sysfs(), family));
    // Each "SUPPLY/attribute=value" entry is split into supply, attribute and value; for example,
    // "BAT0/charge_control_end_threshold=90" writes 90 into BAT0's end threshold. No row gives a
    // path starting with '/'.
    for (const QString &assignment : found)
        m_rig.sysfs().write(assignment.section(u'/', 0, 0),
                            assignment.section(u'/', 1).section(u'=', 0, 0).toLatin1(),
                            assignment.section(u'=', 1).toLatin1());
    // A positive limit is set through the service, which is then killed.
    if (limit > 0) {
        QVERIFY(m_rig.service().start());
        const QDBusMessage reply =
            m_rig.service().call("SetLimit", {QVariant::fromValue(uchar(limit))});
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        // Gone as at a crash: nothing it does on stopping counts.
        m_rig.service().kill();
    } else {
        // With 0, only a state file is written: it holds a limit and records nothing found.
        FakeSysfs::writeFile(m_rig.stateFile("state.json"), R"({"limit":80,"suspended":false})");
    }

    QProcess restore;
    // No bus overrides: --restore gets only the sysfs root and the state directory.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VOLTQUILL_SYSFS_ROOT", m_rig.sysfs().root());
    environment.insert("VOLTQUILL_STATE_DIR", m_rig.stateDir());
    restore.setProcessEnvironment(environment);
    restore.start(ServiceProcess::binary(), {QStringLiteral("--restore")});
    QVERIFY(restore.waitForFinished(10000));
    const QString output = QString::fromUtf8(restore.readAllStandardOutput());
    QCOMPARE(restore.exitCode(), 0);
    // On success the output starts with the reset line.
    QVERIFY2(output.startsWith("voltquill: Akkus zurückgesetzt, wie sie vor Voltquill waren: "),
             qPrintable(output));
    expect(restored);

    // Twice is harmless: nothing left to do.
    restore.start(ServiceProcess::binary(), {QStringLiteral("--restore")});
    // The same QProcess runs --restore a second time.
    QVERIFY(restore.waitForFinished(10000));
    QCOMPARE(restore.exitCode(), 0);
    // The second run reports that nothing is left to reset.
    QVERIFY(restore.readAllStandardOutput().contains("nichts zurückzusetzen"));
}

// QTEST_GUILESS_MAIN provides a QCoreApplication, which QProcess and the D-Bus calls need, without
// a GUI.
QTEST_GUILESS_MAIN(TestLaptopFamilies)
#include "tst_laptopfamilies.moc"
