// SPDX-License-Identifier: GPL-3.0-or-later
// UPower's charge threshold handed to Voltquill from the "Laden" tab, with
// the real charge service and the agent's client on a private bus and UPower
// played over the same fake sysfs tree: afterwards a resume leaves the kept
// limit alone.
#include "app/AppState.h"
#include "app/ChargeLimit.h"
#include "app/SystemClock.h"
#include "platform/ChargeClientFactory.h"
#include "platform/SysfsBatteryRegistry.h"
#include "platform/UPowerHandover.h"
#include "settings/Prefs.h"
#include "shared/ThresholdWriters.h"
#include "support/BoundSettings.h"
#include "support/ServiceRig.h"
#include "support/UPowerStandIn.h"
#include "window/ChargeTab.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace
{
const QString Bat0Path = QStringLiteral("/org/freedesktop/UPower/devices/battery_BAT0_2");
} // namespace

class TestUPowerResume : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // m_settings is declared after m_home, and members are built in declaration order, so the
    // temporary home already exists when its path is taken here.
    BoundSettings m_settings{m_home.filePath(QStringLiteral("config/Voltquill/settings.json"))};
    // m_rig and m_upower are rebuilt by init() for every data row and dropped by cleanup(), so no
    // bus, sysfs tree or UPower state carries over between rows.
    std::unique_ptr<ServiceRig> m_rig;
    std::unique_ptr<UPowerStandIn> m_upower;

    // Reads BAT0's end threshold straight from the fake sysfs tree; every check of who won the
    // threshold goes through this value.
    QByteArray end() const
    {
        return m_rig->sysfs().read(QStringLiteral("BAT0"), "charge_control_end_threshold");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Points XDG_DATA_HOME into the temporary home, so anything the agent stores under it
        // stays inside this test.
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
    }

    void init()
    {
        // Clears any chosen limit kept from an earlier row, so each row starts with no limit
        // chosen.
        Prefs::setChosenLimit(std::nullopt);
        m_rig = std::make_unique<ServiceRig>(ServiceRig::Mode::Session);
        QVERIFY(m_rig->start());
        m_rig->sysfs().addSupply(QStringLiteral("BAT0"), {{"type", "Battery"},
                                                          {"status", "Charging"},
                                                          {"capacity", "55"},
                                                          {"charge_control_start_threshold", "0"},
                                                          {"charge_control_end_threshold", "100"}});
        m_rig->sysfs().addAdapter(true);
        m_upower = std::make_unique<UPowerStandIn>(m_rig->bus());
    }

    void cleanup()
    {
        m_upower.reset();
        m_rig.reset();
    }

    void resumeAfterTheHandOver_data()
    {
        QTest::addColumn<QString>("refusal"); // empty: UPower lets go
        QTest::addColumn<QByteArray>("afterResume");

        // Kept by the service from now on; UPower stays quiet on waking.
        QTest::newRow("handed over") << QString() << QByteArray("60");
        // UPower keeps its switch and writes its 80 at the next wake-up.
        QTest::newRow("refused") << "org.freedesktop.DBus.Error.AccessDenied" << QByteArray("80");
    }

    void resumeAfterTheHandOver()
    {
        QFETCH(QString, refusal);
        QFETCH(QByteArray, afterResume);

        QVERIFY(m_rig->service().start());
        // SetLimit takes the percentage as a byte, hence uchar(60); anything but a normal reply
        // fails the row.
        QCOMPARE(m_rig->service()
                     .call(QStringLiteral("SetLimit"), {QVariant::fromValue(uchar(60))})
                     .type(),
                 QDBusMessage::ReplyMessage);
        // Waits until 60 reaches sysfs before UPower appears, so UPower's later write at resume is
        // what the rows compare against.
        QTRY_COMPARE(end(), QByteArray("60"));
        // BAT0 is registered with its threshold switched on; the answer chosen from the refusal
        // column decides whether the hand-over succeeds or is turned down with that error.
        QVERIFY(m_upower->start(m_rig->sysfs().root(), {{Bat0Path, "BAT0", 2, true}},
                                refusal.isEmpty() ? UPowerStandIn::Answer::Done
                                                  : UPowerStandIn::Answer::Refused,
                                refusal));

        // The agent's parts, as main() wires them, on the private bus.
        const QDBusConnection bus = m_rig->connection();
        SysfsBatteryRegistry registry(m_rig->sysfs().root());
        SystemClock clock;
        ChargeLimit chargeLimit(ChargeClientFactory::create(bus));
        AppState state(chargeLimit, registry, clock);
        UPowerHandover upower(bus, m_rig->sysfs().root());
        // The first callback is run by the tab whenever it wants to know about other writers, and
        // it reads thresholdOn() afresh each time. The second hands the tab's completion callback
        // to switchOff, so the tab learns the outcome asynchronously.
        ChargeTab tab(
            state,
            [&] {
                const bool upowerOn = upower.thresholdOn();
                return OtherThresholdWriters{
                    ThresholdWriters::describe(ThresholdWriters::tlpSettings(m_home.path()),
                                               upowerOn),
                    upowerOn};
            },
            [&](auto done) { upower.switchOff(std::move(done)); });
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        // The widgets are found by object name; a renamed widget yields null and the checks below
        // would dereference it.
        auto *note = tab.findChild<QLabel *>(QStringLiteral("otherWriters"));
        auto *button = tab.findChild<QPushButton *>(QStringLiteral("handOverFromUPower"));
        auto *error = tab.findChild<QLabel *>(QStringLiteral("handOverError"));
        QVERIFY(note->isVisible());
        QVERIFY(note->text().startsWith(QStringLiteral("UPower hält ebenfalls eine Ladeschwelle")));
        QVERIFY(button->isVisible());
        QCOMPARE(state.limit(), 60);

        button->click();
        // The hand-over is asynchronous: after a refusal the button comes back enabled, and after
        // success it disappears, so either state means the answer has arrived.
        QTRY_VERIFY(button->isEnabled() || !button->isVisible());
        if (refusal.isEmpty()) {
            QVERIFY(!m_upower->enabled(Bat0Path));
            QVERIFY(!note->isVisible());
            QVERIFY(!button->isVisible());
            QVERIFY(!error->isVisible());
            // UPower left 100 behind; the kept limit is written again.
            QTRY_COMPARE(end(), QByteArray("60"));
            QCOMPARE(state.limit(), 60);
        } else {
            QVERIFY(m_upower->enabled(Bat0Path));
            QVERIFY(note->isVisible());
            QVERIFY(error->isVisible());
            QVERIFY(error->text().startsWith(QStringLiteral("UPower hat das Ausschalten")));
            QCOMPARE(end(), QByteArray("60"));
        }

        QVERIFY(m_upower->resume());
        QTRY_COMPARE(end(), afterResume);
        // Given time, nothing fights over it any more.
        QTest::qWait(500);
        // Checked again after the pause, so a later write by either side would still fail the row.
        QCOMPARE(end(), afterResume);
    }
};

QTEST_MAIN(TestUPowerResume)
#include "tst_upowerresume.moc"
