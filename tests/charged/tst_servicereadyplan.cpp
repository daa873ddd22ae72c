// SPDX-License-Identifier: GPL-3.0-or-later
// The schedule's "ready by" plan kept by the real charge service on a private
// bus standing in for the system bus, with polkit and logind played by
// python3-dbusmock: handed over and read back (the property, the state file,
// voltquillctl), refused when it cannot be kept, its start applied by the
// service itself, across a restart, and around sleep: the RTC wake alarm set
// on the adapter only, cleared on waking, and logind asked to suspend again
// only when the wake was the alarm's and the lid is closed.
#include "shared/ChargeBus.h"
#include "shared/ReadyPlanWire.h"
#include "support/ServiceRig.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <csignal>
#include <memory>

namespace
{
// The service's error names are this prefix plus a short name, so refused() compares whole names
// such as the prefix followed by "InvalidPlan".
const QString ErrorPrefix = ChargeBus::interfaceName + QStringLiteral(".Error.");
const QString Login1 = QStringLiteral("org.freedesktop.login1");
const QString Login1Path = QStringLiteral("/org/freedesktop/login1");
// Manager is logind's own interface; Mock is python3-dbusmock's control interface, used here to
// add and update properties, emit signals and read back recorded calls.
const QString Manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString Mock = QStringLiteral("org.freedesktop.DBus.Mock");

// Plain wall-clock seconds since the epoch, the unit of every start and ready time handed to
// SetReadyPlan.
qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}
} // namespace

class TestServiceReadyPlan : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void storedAndReadBack();
    void refused_data();
    void refused();
    void startAppliedWithoutAgent();
    void keptAcrossRestart_data();
    void keptAcrossRestart();
    void staysWhileAPlanWaits();
    void wakeAlarmBeforeSleep_data();
    void wakeAlarmBeforeSleep();
    void afterWaking_data();
    void afterWaking();

private:
    // QVariant::fromValue keeps start and ready as qint64 and the limit as uchar, so they go over
    // the bus as int64, int64 and byte; a call of (0, 0, 0) is how storedAndReadBack clears the
    // plan.
    QDBusMessage setPlan(qint64 start, qint64 ready, uchar limit) const
    {
        return m_rig->service().call(
            QStringLiteral("SetReadyPlan"),
            {QVariant::fromValue(start), QVariant::fromValue(ready), QVariant::fromValue(limit)});
    }
    ReadyPlanWire property() const;
    QJsonObject storedPlan() const;
    // Raw bytes of BAT0's end threshold as the service last wrote them, compared against
    // QByteArray::number(limit), e.g. "80".
    QByteArray threshold() const
    {
        return m_rig->sysfs().read(QStringLiteral("BAT0"), "charge_control_end_threshold");
    }
    // The RTC wake alarm file inside the fake sysfs tree; init() empties it before each test and
    // alarm() reads it back.
    QString alarmPath() const
    {
        return m_rig->sysfs().root() + QStringLiteral("/class/rtc/rtc0/wakealarm");
    }
    QByteArray alarm() const;
    void emitSleep(bool sleeping) const;
    QDBusMessage logind(const QString &method, const QVariantList &arguments = {}) const;
    int suspendCalls() const;
    bool holdsSleepLock() const;
    void setLid(bool closed) const;
    // One battery, the adapter as given, the service started holding `limit`.
    void holding(uchar limit, bool online = true);
    // voltquillctl `arguments` against the rig; its standard output.
    QString ctl(const QStringList &arguments) const;

    // Built once for the whole test case and renewed in init(), so the bus, polkit and logind
    // mocks outlive single tests.
    std::unique_ptr<ServiceRig> m_rig;
    // The python3-dbusmock logind process, started in initTestCase and terminated in
    // cleanupTestCase.
    QProcess m_logind;
};

void TestServiceReadyPlan::initTestCase()
{
    m_rig = std::make_unique<ServiceRig>(ServiceRig::Mode::System);
    QVERIFY2(m_rig->start(), "dbus-daemon did not start");
    QVERIFY2(m_rig->polkit().startMock(), "python3-dbusmock's polkitd did not come up");
    // logind runs from dbusmock's template under the real logind bus name, so the service finds it
    // where it would on a real system.
    QVERIFY2(m_rig->bus().startMock(m_logind, QStringLiteral("logind"), Login1),
             "python3-dbusmock's logind did not come up");
    // logind's template has no lid; the service reads it as logind has it.
    const QDBusMessage added =
        logind(QStringLiteral("AddProperty"),
               {Manager, QStringLiteral("LidClosed"), QVariant::fromValue(QDBusVariant(false))});
    // Every later test sets LidClosed through UpdateProperties, so a failed AddProperty fails the
    // whole test case here instead of each test later.
    QVERIFY2(added.type() == QDBusMessage::ReplyMessage, qPrintable(added.errorMessage()));
}

void TestServiceReadyPlan::cleanupTestCase()
{
    // The logind mock is stopped and waited on for up to five seconds before the rig, and with it
    // the bus, goes away.
    m_logind.terminate();
    m_logind.waitForFinished(5000);
    m_rig.reset();
}

void TestServiceReadyPlan::init()
{
    // Each test starts from a renewed rig with polkit allowing, logind's recorded calls cleared,
    // the lid open and an empty wake alarm, so suspendCalls() and alarm() only see what this test
    // caused.
    m_rig->renew();
    QVERIFY(m_rig->polkit().allow(true));
    logind(QStringLiteral("ClearCalls"));
    setLid(false);
    FakeSysfs::writeFile(alarmPath(), QByteArray());
}

void TestServiceReadyPlan::cleanup()
{
    // Only the service is stopped; the rig itself is reused by the next init().
    m_rig->service().stop();
}

QDBusMessage TestServiceReadyPlan::logind(const QString &method,
                                          const QVariantList &arguments) const
{
    // ListInhibitors is answered by the template on logind's Manager interface; every other name
    // used here (AddProperty, UpdateProperties, ClearCalls, GetMethodCalls, EmitSignal) is a Mock
    // method.
    QDBusMessage call = QDBusMessage::createMethodCall(
        Login1, Login1Path, method == u"ListInhibitors" ? Manager : Mock, method);
    call.setArguments(arguments);
    // A blocking call whose reply is returned as it comes, error or not; callers check its type
    // where it matters.
    return m_rig->connection().call(call);
}

void TestServiceReadyPlan::setLid(bool closed) const
{
    logind(QStringLiteral("UpdateProperties"),
           {Manager, QVariant::fromValue(QVariantMap{{QStringLiteral("LidClosed"), closed}})});
}

// GetMethodCalls returns an array of (timestamp, arguments) structures, one per Suspend call since
// the last ClearCalls; each is streamed out in full so the argument advances, though only the
// count is used.
int TestServiceReadyPlan::suspendCalls() const
{
    const QDBusMessage reply =
        logind(QStringLiteral("GetMethodCalls"), {QStringLiteral("Suspend")});
    const QDBusArgument calls = reply.arguments().value(0).value<QDBusArgument>();
    int count = 0;
    calls.beginArray();
    while (!calls.atEnd()) {
        calls.beginStructure();
        quint64 at = 0;
        QVariantList arguments;
        calls >> at >> arguments;
        calls.endStructure();
        ++count;
    }
    calls.endArray();
    return count;
}

// Each inhibitor comes as (what, who, why, mode, uid, pid); every field is read so the array
// advances, and the result is true when any entry is a sleep lock in delay mode held by
// "Voltquill".
bool TestServiceReadyPlan::holdsSleepLock() const
{
    const QDBusMessage reply = logind(QStringLiteral("ListInhibitors"));
    const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
    bool held = false;
    list.beginArray();
    while (!list.atEnd()) {
        QString what, who, why, mode;
        uint user = 0, pid = 0;
        list.beginStructure();
        list >> what >> who >> why >> mode >> user >> pid;
        list.endStructure();
        // Why, uid and pid are not checked; one match is enough, but the loop still runs to the
        // end so endArray() is balanced.
        held = held || (what == u"sleep" && who == u"Voltquill" && mode == u"delay");
    }
    list.endArray();
    return held;
}

// Has the mock emit logind's PrepareForSleep with signature "b": true just before sleep, false
// after waking.
void TestServiceReadyPlan::emitSleep(bool sleeping) const
{
    const QDBusMessage reply =
        logind(QStringLiteral("EmitSignal"), {Manager, QStringLiteral("PrepareForSleep"),
                                              QStringLiteral("b"), QVariantList{sleeping}});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

// Reads ReadyPlan through the standard Properties.Get; the reply's first argument is a
// QDBusVariant wrapping the value, unwrapped before ReadyPlanWire::fromVariant.
ReadyPlanWire TestServiceReadyPlan::property() const
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        ChargeBus::serviceName, ChargeBus::objectPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << ChargeBus::interfaceName << QStringLiteral("ReadyPlan");
    const QDBusMessage reply = m_rig->connection().call(get);
    return ReadyPlanWire::fromVariant(reply.arguments().value(0).value<QDBusVariant>().variant());
}

// Returns the "readyPlan" object of state.json, or an empty object when the file cannot be opened,
// is not JSON or has no such key; the tests use isEmpty() as "nothing stored".
QJsonObject TestServiceReadyPlan::storedPlan() const
{
    QFile file(m_rig->stateFile(QStringLiteral("state.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("readyPlan").toObject();
}

// Trimmed contents of the alarm file; "(none)" only when it cannot be opened, which differs from
// the empty file init() writes for "no alarm set".
QByteArray TestServiceReadyPlan::alarm() const
{
    QFile file(alarmPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("(none)");
}

void TestServiceReadyPlan::holding(uchar limit, bool online)
{
    // Battery and adapter exist before the service starts, so it finds them on its first look at
    // the tree.
    m_rig->sysfs().addBattery();
    m_rig->sysfs().addAdapter(online);
    QVERIFY(m_rig->service().start());
    const QDBusMessage reply =
        m_rig->service().call(QStringLiteral("SetLimit"), {QVariant::fromValue(limit)});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    // Compared without waiting: the threshold must already be written when SetLimit replies.
    QCOMPARE(threshold(), QByteArray::number(limit));
}

QString TestServiceReadyPlan::ctl(const QStringList &arguments) const
{
    QProcess tool;
    // The bus environment points the tool at the private bus, the two roots at the rig's sysfs
    // tree and state directory, and LC_ALL keeps its output independent of the caller's locale;
    // VOLTQUILL_CHARGE_BUS is removed so a value in the test's own environment does not reach the
    // tool.
    QProcessEnvironment environment = m_rig->bus().environment();
    environment.insert(QStringLiteral("VOLTQUILL_SYSFS_ROOT"), m_rig->sysfs().root());
    environment.insert(QStringLiteral("VOLTQUILL_ETC_ROOT"), m_rig->stateDir());
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("VOLTQUILL_CHARGE_BUS"));
    tool.setProcessEnvironment(environment);
    // Standard input from the null device, so the tool can never wait on a prompt.
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.start(QStringLiteral(CTL_BINARY), arguments);
    // A tool still running after 20 s is killed and whatever it wrote is returned, which then
    // fails the comparisons.
    if (!tool.waitForFinished(20000))
        tool.kill();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

void TestServiceReadyPlan::storedAndReadBack()
{
    holding(80);
    // Whole minutes, so that the times voltquillctl says are these.
    const qint64 ready = (now() / 60 + 120) * 60;
    const qint64 start = ready - 50 * 60;
    const QDBusMessage reply = setPlan(start, ready, 100);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));

    QCOMPARE(property(), (ReadyPlanWire{start, ready, 100}));
    const QJsonObject stored = storedPlan();
    // toInteger() reads the JSON numbers as qint64, so times beyond 32 bits compare exactly.
    QCOMPARE(stored.value("start").toInteger(), start);
    QCOMPARE(stored.value("ready").toInteger(), ready);
    QCOMPARE(stored.value("limit").toInt(), 100);
    // The start is ahead: the day before's limit still holds.
    QCOMPARE(threshold(), QByteArray("80"));

    // The JSON status carries the same plan as the property and the state file, plus readyAt as an
    // ISO date that must parse back to the ready second.
    const QJsonObject json =
        QJsonDocument::fromJson(ctl({QStringLiteral("--json"), QStringLiteral("status")}).toUtf8())
            .object()
            .value("readyPlan")
            .toObject();
    QCOMPARE(json.value("limit").toInt(), 100);
    QCOMPARE(json.value("start").toInteger(), start);
    QCOMPARE(json.value("ready").toInteger(), ready);
    QCOMPARE(
        QDateTime::fromString(json.value("readyAt").toString(), Qt::ISODate).toSecsSinceEpoch(),
        ready);
    const QString text = ctl({QStringLiteral("status")});
    // "07:30" today, "morgen 07:30" tomorrow, the start "um" before the time.
    const auto said = [](qint64 secs, const QString &um) {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(secs);
        const QString time = um + at.toString(QStringLiteral("HH:mm"));
        return at.date() == QDate::currentDate() ? time : QStringLiteral("morgen ") + time;
    };
    const QString expected = QStringLiteral("Bereit um:        100 % bis %1, Laden beginnt %2")
                                 .arg(said(ready, QString()), said(start, QStringLiteral("um ")));
    QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral("\n---\n") + text));

    // The same plan again is answered without a change; a clear removes it.
    QCOMPARE(setPlan(start, ready, 100).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(setPlan(0, 0, 0).type(), QDBusMessage::ReplyMessage);
    // After the clear the plan is gone from all four views: property, state file, status text and
    // JSON status.
    QVERIFY(property().isEmpty());
    QVERIFY(storedPlan().isEmpty());
    QVERIFY(!ctl({QStringLiteral("status")}).contains(QStringLiteral("Bereit um")));
    QVERIFY(
        !QJsonDocument::fromJson(ctl({QStringLiteral("--json"), QStringLiteral("status")}).toUtf8())
             .object()
             .contains("readyPlan"));
}

void TestServiceReadyPlan::refused_data()
{
    // Start and ready are offsets added to one reading of now() in refused(); the limit is an int
    // column, cast to uchar when sent.
    QTest::addColumn<qint64>("start"); // relative to now
    QTest::addColumn<qint64>("ready"); // relative to now
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("said");

    const qint64 hour = 3600;
    QTest::newRow("start after ready") << 2 * hour << hour << 100 << true << "InvalidPlan"
                                       << "liegt nicht vor der Zeit";
    QTest::newRow("start at ready") << hour << hour << 100 << true << "InvalidPlan"
                                    << "liegt nicht vor der Zeit";
    QTest::newRow("ready past") << -2 * hour << -hour << 100 << true << "InvalidPlan"
                                << "schon vorbei";
    // Ready 72 hours ahead, start an hour before it, so only the distance of the ready time is
    // refused.
    QTest::newRow("ready three days ahead")
        << 71 * hour << 72 * hour << 100 << true << "InvalidPlan"
        << "mehr als zwei Tage";
    // -now() - 100000 puts the absolute start 100000 s before the epoch; it is expected to get the
    // same error and text as a start after ready.
    QTest::newRow("negative start") << -now() - 100000 << hour << 100 << true << "InvalidPlan"
                                    << "liegt nicht vor der Zeit";
    // A plan valid in its times, refused only because 77 is not a limit the service accepts.
    QTest::newRow("limit not offered") << hour << 2 * hour << 77 << true << "InvalidLimit"
                                       << "77 % ist kein Ladelimit";
    // The only row with polkit refusing; the plan itself would be accepted.
    QTest::newRow("polkit says no") << hour << 2 * hour << 100 << false << "NotAuthorized"
                                    << "Keine Berechtigung";
}

void TestServiceReadyPlan::refused()
{
    QFETCH(qint64, start);
    QFETCH(qint64, ready);
    QFETCH(int, limit);
    QFETCH(bool, allowed);
    QFETCH(QString, error);
    QFETCH(QString, said);

    holding(80);
    // Set per row, since init() always begins with polkit allowing.
    QVERIFY(m_rig->polkit().allow(allowed));
    // now() is read once so start and ready keep their exact distance from the row.
    const qint64 at = now();
    const QDBusMessage reply = setPlan(at + start, at + ready, static_cast<uchar>(limit));
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(reply.errorName(), ErrorPrefix + error);
    QVERIFY2(reply.errorMessage().contains(said), qPrintable(reply.errorMessage()));
    // A refused plan leaves nothing behind: no property, no stored plan and the threshold still at
    // the held 80.
    QVERIFY(property().isEmpty());
    QVERIFY(storedPlan().isEmpty());
    QCOMPARE(threshold(), QByteArray("80"));
}

void TestServiceReadyPlan::startAppliedWithoutAgent()
{
    holding(80);
    // Two seconds ahead, so the start falls well inside the six-second wait below.
    const qint64 start = now() + 2;
    QCOMPARE(setPlan(start, start + 3600, 100).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(threshold(), QByteArray("80"));
    // While a plan waits for its start the service holds a sleep delay lock.
    QVERIFY(holdsSleepLock());
    // Nobody calls: the service sets the day's limit at the start itself.
    QTRY_COMPARE_WITH_TIMEOUT(threshold(), QByteArray("100"), 6000);
    // The threshold must not change before the start second.
    QVERIFY(now() >= start);
    QCOMPARE(m_rig->service().call(QStringLiteral("Limit")).arguments().value(0).toInt(), 100);
    // The stored plan records that its start was applied.
    QVERIFY(storedPlan().value("applied").toBool());
    // Shown until its ready time; nothing waits, so no lock holds sleep back.
    QCOMPARE(int(property().limit), 100);
    // Waited on, as the lock is released separately from the threshold write.
    QTRY_VERIFY(!holdsSleepLock());
}

void TestServiceReadyPlan::keptAcrossRestart_data()
{
    // Offsets from the moment the state file is rewritten, so they stand for times after the
    // service was off.
    QTest::addColumn<qint64>("start"); // relative to the restart
    QTest::addColumn<qint64>("ready");
    QTest::addColumn<QByteArray>("threshold"); // after the restart
    QTest::addColumn<bool>("kept");            // still shown

    // Start ten minutes past, ready an hour ahead: the plan applies on startup and stays shown.
    QTest::newRow("start passed while off: applied at start")
        << qint64(-600) << qint64(3600) << QByteArray("100") << true;
    // Both times past: the plan is removed and the threshold stays at 80.
    QTest::newRow("ready time passed while off: dropped")
        << qint64(-7200) << qint64(-600) << QByteArray("80") << false;
    // Start half an hour ahead: nothing changes yet and the plan stays.
    QTest::newRow("start still ahead: waits")
        << qint64(1800) << qint64(3600) << QByteArray("80") << true;
}

void TestServiceReadyPlan::keptAcrossRestart()
{
    QFETCH(qint64, start);
    QFETCH(qint64, ready);
    QFETCH(QByteArray, threshold);
    QFETCH(bool, kept);

    holding(80);
    // Handed over while the service ran, then the laptop went off.
    const qint64 handed = now() + 3600;
    QCOMPARE(setPlan(handed, handed + 3600, 100).type(), QDBusMessage::ReplyMessage);
    m_rig->service().stop();
    // The plan must be in state.json by the time the service has stopped.
    QVERIFY(!storedPlan().isEmpty());
    // The clock moved on while it was off: the plan's times as if so.
    QFile file(m_rig->stateFile(QStringLiteral("state.json")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonObject plan = state.value("readyPlan").toObject();
    const qint64 at = now();
    plan.insert("start", at + start);
    plan.insert("ready", at + ready);
    state.insert("readyPlan", plan);
    // The whole state is written back with just start and ready replaced; every other key and plan
    // field is kept as the service left it.
    FakeSysfs::writeFile(file.fileName(), QJsonDocument(state).toJson());

    m_rig->renewService();
    QVERIFY(m_rig->service().start());
    // this-> reaches the member function, which the fetched threshold column shadows.
    QTRY_COMPARE(this->threshold(), threshold);
    // The rows expecting "80" pass the first check at once, so the threshold is read again 300 ms
    // later to catch it moving on.
    QTest::qWait(300);
    QCOMPARE(this->threshold(), threshold);
    QCOMPARE(!property().isEmpty(), kept);
    QCOMPARE(!storedPlan().isEmpty(), kept);
}

void TestServiceReadyPlan::staysWhileAPlanWaits()
{
    // Started by hand rather than through holding(), which cannot pass --exit-when-idle.
    m_rig->sysfs().addBattery();
    m_rig->sysfs().addAdapter(true);
    QVERIFY(m_rig->service().start({QStringLiteral("--exit-when-idle"), QStringLiteral("1")}));
    QCOMPARE(
        m_rig->service().call(QStringLiteral("SetLimit"), {QVariant::fromValue(uchar(80))}).type(),
        QDBusMessage::ReplyMessage);
    const qint64 start = now() + 4;
    QCOMPARE(setPlan(start, start + 3600, 100).type(), QDBusMessage::ReplyMessage);
    // Idle for longer than a second, but the start is ahead: it stays.
    QTest::qWait(2500);
    QVERIFY2(m_rig->service().isRunning(), qPrintable(m_rig->service().endDescription()));
    // The start arrives after the idle check above; only then does the service apply 100.
    QTRY_COMPARE_WITH_TIMEOUT(threshold(), QByteArray("100"), 6000);
    // Nothing waits any more: it leaves.
    QTRY_VERIFY_WITH_TIMEOUT(!m_rig->service().isRunning(), 10000);
}

void TestServiceReadyPlan::wakeAlarmBeforeSleep_data()
{
    QTest::addColumn<bool>("online");
    // Written to the alarm file before the service starts; "earlier" and "later" become start −
    // 600 and start + 600 in the test.
    QTest::addColumn<QByteArray>("before");   // the alarm found; empty: none
    QTest::addColumn<qint64>("rtcAhead");     // the RTC's clock ahead of the system's
    QTest::addColumn<QString>("alarmSet");    // "start", "start+rtc", "before" or "none"
    QTest::addColumn<QString>("afterWaking"); // the same after waking early

    // On the adapter the alarm is the plan's start, and after waking the file reads "0".
    QTest::newRow("on the adapter") << true << QByteArray() << qint64(0) << "start"
                                    << "0";
    QTest::newRow("on battery: never woken") << false << QByteArray() << qint64(0) << "none"
                                             << "none";
    // An alarm 600 s before the start already wakes the laptop in time, so it is left as found,
    // before and after waking.
    QTest::newRow("an earlier alarm stays")
        << true << QByteArray("earlier") << qint64(0) << "before"
        << "before";
    // An alarm 600 s after the start is replaced by the start, and waking writes the found value
    // back.
    QTest::newRow("a later alarm is put back after waking")
        << true << QByteArray("later") << qint64(0) << "start"
        << "before";
    // The RTC's since_epoch is written 3600 s ahead of the system clock, so the alarm becomes
    // start + 3600.
    QTest::newRow("an RTC in local time") << true << QByteArray() << qint64(3600) << "start+rtc"
                                          << "0";
}

void TestServiceReadyPlan::wakeAlarmBeforeSleep()
{
    QFETCH(bool, online);
    QFETCH(QByteArray, before);
    QFETCH(qint64, rtcAhead);
    QFETCH(QString, alarmSet);
    QFETCH(QString, afterWaking);

    const qint64 start = now() + 3600;
    QByteArray found;
    // Ten minutes either side of the start, the start itself being an hour ahead.
    if (before == "earlier")
        found = QByteArray::number(start - 600);
    else if (before == "later")
        found = QByteArray::number(start + 600);
    FakeSysfs::writeFile(alarmPath(), found);
    // since_epoch is only written when the RTC should differ from the system clock.
    if (rtcAhead != 0)
        FakeSysfs::writeFile(m_rig->sysfs().root() + QStringLiteral("/class/rtc/rtc0/since_epoch"),
                             QByteArray::number(now() + rtcAhead));
    // Names become the bytes the alarm file must hold; any other string is used as it stands,
    // which is how "0" is expected.
    const auto expected = [&](const QString &which) -> QByteArray {
        if (which == u"none")
            return QByteArray();
        if (which == u"before")
            return found;
        if (which == u"start+rtc")
            return QByteArray::number(start + rtcAhead);
        if (which == u"start")
            return QByteArray::number(start);
        return which.toUtf8();
    };

    // The found alarm and the RTC clock are in place before the service starts.
    holding(80, online);
    QCOMPARE(setPlan(start, start + 3600, 100).type(), QDBusMessage::ReplyMessage);
    QVERIFY(holdsSleepLock());
    emitSleep(true);
    // The lock goes once the alarm is written: logind may go on then.
    QTRY_VERIFY(!holdsSleepLock());
    QCOMPARE(alarm(), expected(alarmSet));

    // Woken long before the start (the lid opened): the alarm is cleared if
    // it is the service's, one it displaced is put back; the plan waits on.
    emitSleep(false);
    // The plan still waits after waking, so the delay lock is taken again.
    QTRY_VERIFY(holdsSleepLock());
    QCOMPARE(alarm(), expected(afterWaking));
    QCOMPARE(threshold(), QByteArray("80"));
    // The lid stays open from init(), so no row asks logind to suspend again.
    QCOMPARE(suspendCalls(), 0);
}

void TestServiceReadyPlan::afterWaking_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("lidClosed");
    QTest::addColumn<int>("suspends");

    // Only the wake the alarm caused, with the lid closed, makes the service call Suspend once.
    QTest::newRow("the alarm's wake, lid closed: sleeps again") << true << true << 1;
    QTest::newRow("the alarm's wake, lid open: stays awake") << true << false << 0;
    // On battery no alarm is written, so the wake is not the alarm's even with the lid closed.
    QTest::newRow("on battery, no alarm: stays awake") << false << true << 0;
}

void TestServiceReadyPlan::afterWaking()
{
    QFETCH(bool, online);
    QFETCH(bool, lidClosed);
    QFETCH(int, suspends);

    holding(80, online);
    // The lid state is in logind before the plan is set or any sleep is signalled.
    setLid(lidClosed);
    const qint64 start = now() + 2;
    QCOMPARE(setPlan(start, start + 3600, 100).type(), QDBusMessage::ReplyMessage);
    emitSleep(true);
    QTRY_VERIFY(!holdsSleepLock());
    // On battery the file stays empty, as init() left it.
    QCOMPARE(alarm(), online ? QByteArray::number(start) : QByteArray());

    // Asleep, the service does nothing; the RTC wakes the laptop at the start.
    const auto pid = static_cast<pid_t>(m_rig->service().pid());
    ::kill(pid, SIGSTOP);
    // The service is stopped, so it cannot apply the start on its own timer; the wait runs to 600
    // ms past the start, e.g. 1600 ms when one second is left.
    QTest::qWait(static_cast<int>((start - now()) * 1000 + 600));
    // Emitted while the service is stopped, so it sees the wake only after SIGCONT, already past
    // the start.
    emitSleep(false);
    ::kill(pid, SIGCONT);

    QTRY_COMPARE(threshold(), QByteArray("100"));
    if (online)
        QTRY_COMPARE(alarm(), QByteArray("0"));
    QTRY_COMPARE(suspendCalls(), suspends);
    // A further half second, so a second Suspend call arriving late would still be caught.
    QTest::qWait(500);
    QCOMPARE(suspendCalls(), suspends);
    // The plan has been applied, so nothing waits and no sleep lock may remain.
    QVERIFY(!holdsSleepLock());
}

QTEST_GUILESS_MAIN(TestServiceReadyPlan)
#include "tst_servicereadyplan.moc"
