// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowRig.h"
#include "window/ChargeTab.h"
#include "window/SegmentedControl.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

// The limit selector as drawn: its segments in row order, each named after its value.
struct Segments {
    // The selector under test, owned by the tab; Segments only reads it and clicks on it.
    SegmentedControl *control;

    // Walks the layout in row order and skips items that are not buttons, so spacers or labels in
    // the row never count as segments.
    QList<QAbstractButton *> buttons() const
    {
        QList<QAbstractButton *> row;
        for (int i = 0; i < control->layout()->count(); ++i)
            if (auto *b = qobject_cast<QAbstractButton *>(control->layout()->itemAt(i)->widget()))
                row << b;
        return row;
    }
    static qint64 value(const QAbstractButton *b)
    {
        // Takes everything after the first underscore of the object name, so x_85 gives 85; a name
        // without an underscore, or with a non-numeric tail, gives 0.
        return b->objectName().section(QLatin1Char('_'), 1).toLongLong();
    }
    QList<qint64> values() const
    {
        QList<qint64> result;
        for (const QAbstractButton *b : buttons())
            result << value(b);
        return result;
    }
    QAbstractButton *segment(qint64 v) const
    {
        for (QAbstractButton *b : buttons())
            if (value(b) == v)
                return b;
        // nullptr when no segment carries that value.
        return nullptr;
    }
    std::optional<qint64> selected() const
    {
        for (const QAbstractButton *b : buttons())
            if (b->isChecked())
                return value(b);
        // No checked segment gives nullopt, which the row for a limit of 83 expects.
        return std::nullopt;
    }
};

// The Charge tab: what it shows of the state and the commands it sends.
class TestChargeTab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before every test, binding the settings store and XDG_DATA_HOME inside the
    // temporary home.
    void initTestCase() { useTemporaryHome(); }
    // Clears the stored preferences before each test and each data row, so a chosen limit stored
    // by one row does not reach the next.
    void init() { Prefs::d().clear(); }

    void buttonsFollowLimitAndEngagement_data()
    {
        QTest::addColumn<quint64>("clientLimit");
        QTest::addColumn<qint64>("enabled");
        QTest::addColumn<qint64>("chosen"); // -1: nothing stored
        QTest::addColumn<qint64>("shownLimit");
        QTest::addColumn<bool>("fullOnceEnabled");
        QTest::addColumn<bool>("reEnablePresent");

        QTest::newRow("no limit") << quint64(100) << qint64(0) << qint64(-1) << qint64(100) << false
                                  << false;
        QTest::newRow("limit 80 holding")
            << quint64(80) << qint64(1) << qint64(-1) << qint64(80) << true << false;
        // The client reports 100 while the limit is still kept, and the stored choice of 80 is
        // what the state is expected to show. Full-once is disabled and re-enable is offered.
        QTest::newRow("limit 80 suspended for one charge")
            << quint64(100) << qint64(1) << qint64(80) << qint64(80) << false << true;
        QTest::newRow("limit 99 holding")
            << quint64(99) << qint64(1) << qint64(-1) << qint64(99) << true << false;
    }
    void buttonsFollowLimitAndEngagement()
    {
        QFETCH(quint64, clientLimit);
        QFETCH(qint64, enabled);
        QFETCH(qint64, chosen);
        QFETCH(qint64, shownLimit);
        QFETCH(bool, fullOnceEnabled);
        QFETCH(bool, reEnablePresent);
        // Only rows with a chosen value store one; -1 leaves the preferences as init cleared them.
        if (chosen >= 0)
            Prefs::setChosenLimit(chosen);

        // The enabled column is a number, but only whether it is nonzero matters, and that becomes
        // the client's kept flag.
        WindowRig rig({.limit = clientLimit, .kept = enabled != 0});
        auto *tab = rig.open<ChargeTab>(SettingsView::Charge);
        QCOMPARE(rig.state->limit(), shownLimit);
        auto *fullOnce = tab->findChild<QPushButton *>(QStringLiteral("chargeFullOnce"));
        auto *reEnable = tab->findChild<QPushButton *>(QStringLiteral("reEnable"));
        QCOMPARE(fullOnce->isEnabled(), fullOnceEnabled);
        // Visibility, not enablement, tells whether re-enable is offered at all; open has shown
        // the window, so isVisible reflects the screen.
        QCOMPARE(reEnable->isVisible(), reEnablePresent);
        if (reEnablePresent)
            QVERIFY(reEnable->isEnabled());
    }

    void fullChargeThenReEnable()
    {
        WindowRig rig({.limit = 80});
        auto *tab = rig.open<ChargeTab>(SettingsView::Charge);
        auto *fullOnce = tab->findChild<QPushButton *>(QStringLiteral("chargeFullOnce"));
        auto *reEnable = tab->findChild<QPushButton *>(QStringLiteral("reEnable"));

        // Full-once sends suspendLimit once and leaves the state disengaged; re-enable then sends
        // resumeLimit and restores both buttons.
        click(fullOnce);
        QCOMPARE(rig.client->sent.count(QStringLiteral("suspendLimit")), 1);
        QVERIFY(!rig.state->engaged());
        QVERIFY(!fullOnce->isEnabled());
        QVERIFY(reEnable->isVisible());

        click(reEnable);
        QCOMPARE(rig.client->sent.count(QStringLiteral("resumeLimit")), 1);
        QVERIFY(rig.state->engaged());
        QVERIFY(fullOnce->isEnabled());
        QVERIFY(!reEnable->isVisible());
    }

    void selectorShowsOptionsAndTheLimitInForce_data()
    {
        QTest::addColumn<quint64>("clientLimit");
        QTest::addColumn<QVariant>("selected");
        QTest::newRow("80 among the options") << quint64(80) << QVariant(qint64(80));
        // 83 is not among the rig's default limits, so no segment is checked; the invalid QVariant
        // marks that.
        QTest::newRow("83 not among them") << quint64(83) << QVariant();
        // A client limit of 100 means no limit, yet the 100 segment is expected to be checked.
        QTest::newRow("no limit selects 100") << quint64(100) << QVariant(qint64(100));
    }
    void selectorShowsOptionsAndTheLimitInForce()
    {
        QFETCH(quint64, clientLimit);
        QFETCH(QVariant, selected);
        WindowRig rig({.limit = clientLimit, .kept = false});
        auto *tab = rig.open<ChargeTab>(SettingsView::Charge);
        const Segments selector{
            tab->findChild<SegmentedControl *>(QStringLiteral("limitSelector"))};
        QCOMPARE(selector.values(), (QList<qint64>{80, 85, 90, 95, 100}));
        // A segment's text is its value followed by a space and a percent sign.
        QCOMPARE(selector.segment(85)->text(), QStringLiteral("85 %"));
        const std::optional<qint64> shown = selector.selected();
        QCOMPARE(shown.has_value(), selected.isValid());
        if (shown)
            QCOMPARE(*shown, selected.toLongLong());
    }

    void pickingASegmentSetsThatLimitOnce()
    {
        WindowRig rig({.limit = 80});
        auto *tab = rig.open<ChargeTab>(SettingsView::Charge);
        const Segments selector{
            tab->findChild<SegmentedControl *>(QStringLiteral("limitSelector"))};

        click(selector.segment(80));
        // Clicking the segment already in force sends nothing.
        QVERIFY(rig.client->limitsSent().isEmpty());

        click(selector.segment(90));
        // Exactly one limit, 90, is sent, and the check moves from 80 to 90, leaving a single
        // segment checked.
        QCOMPARE(rig.client->limitsSent(), QList<qint64>{90});
        QCOMPARE(selector.selected(), std::optional<qint64>(90));
        QVERIFY(!selector.segment(80)->isChecked());
    }

    void aRefusedPickShowsTheErrorAndKeepsTheSelection()
    {
        WindowRig rig({.limit = 80});
        // Each command the fake client gets fails with this error until the failure is reset.
        rig.client->failure =
            ChargeError{QStringLiteral("org.voltquill"), 3, QStringLiteral("Nicht berechtigt.")};
        auto *tab = rig.open<ChargeTab>(SettingsView::Charge);
        const Segments selector{
            tab->findChild<SegmentedControl *>(QStringLiteral("limitSelector"))};
        auto *error = tab->findChild<QLabel *>(QStringLiteral("error"));
        QVERIFY(!error->isVisible());

        click(selector.segment(95));
        // A refused pick falls back to the limit in force, 80, instead of staying on 95.
        QCOMPARE(selector.selected(), std::optional<qint64>(80));
        QVERIFY(error->isVisible());
        QVERIFY(error->text().contains(QStringLiteral("Nicht berechtigt.")));

        rig.client->failure.reset();
        click(selector.segment(95));
        // The next pick that succeeds hides the error again.
        QVERIFY(!error->isVisible());
    }

    void batteryFacts_data()
    {
        QTest::addColumn<std::optional<BatteryReading>>("battery");
        QTest::addColumn<QString>("health");
        QTest::addColumn<QString>("cycles");
        QTest::addColumn<QString>("temperature"); // empty: no row
        QTest::addColumn<QString>("adapter");     // empty: no row

        // With no battery the health is expected to read 0 % of 0 mAh, with no temperature row and
        // no adapter row.
        QTest::newRow("no battery") << std::optional<BatteryReading>() << "0 % (0 von 0 mAh)"
                                    << "0"
                                    << ""
                                    << "";
        QTest::newRow("charging on a 96 W adapter")
            << std::optional(batteryReading(72, true, true)) << "94 % (4123 von 4382 mAh)"
            << "123"
            << "30.1 °C"
            << "96 W";
        // Not charging and unplugged, the adapter row goes even though the reading still carries
        // 96 W.
        QTest::newRow("on battery the adapter row goes")
            << std::optional(batteryReading(72, false, false)) << "94 % (4123 von 4382 mAh)"
            << "123"
            << "30.1 °C"
            << "";
        // Plugged in but reporting 0 W hides the adapter row; 5000 of 5000 mAh gives 100 %, and
        // 295 tenths give 29.5 °C.
        QTest::newRow("plugged in without watts")
            << std::optional(batteryReading(72, false, true, 5, 5000, 5000, 295, 0))
            << "100 % (5000 von 5000 mAh)"
            << "5"
            << "29.5 °C"
            << "";
        // A temperature of 0 tenths hides the temperature row; 3000 / 4000 gives 75 %.
        QTest::newRow("no temperature")
            << std::optional(batteryReading(50, false, true, 1234, 4000, 3000, 0, 30))
            << "75 % (3000 von 4000 mAh)"
            << "1234"
            << ""
            << "30 W";
    }
    void batteryFacts()
    {
        QFETCH(std::optional<BatteryReading>, battery);
        QFETCH(QString, health);
        QFETCH(QString, cycles);
        QFETCH(QString, temperature);
        QFETCH(QString, adapter);
        WindowRig rig({.battery = battery});
        auto *tab = rig.open<ChargeTab>(SettingsView::Charge);
        auto label = [tab](const char *name) {
            return tab->findChild<QLabel *>(QLatin1String(name));
        };
        QCOMPARE(label("healthValue")->text(), health);
        QCOMPARE(label("cyclesValue")->text(), cycles);
        // For the temperature both the label and the value are checked; for the adapter only the
        // label is.
        QCOMPARE(label("temperatureLabel")->isVisible(), !temperature.isEmpty());
        QCOMPARE(label("temperatureValue")->isVisible(), !temperature.isEmpty());
        if (!temperature.isEmpty())
            QCOMPARE(label("temperatureValue")->text(), temperature);
        QCOMPARE(label("adapterLabel")->isVisible(), !adapter.isEmpty());
        if (!adapter.isEmpty())
            QCOMPARE(label("adapterValue")->text(), adapter);
    }

    void redrawsWhenTheBatteryChanges()
    {
        WindowRig rig({.battery = std::nullopt});
        auto *tab = rig.open<ChargeTab>(SettingsView::Charge);
        auto *cycles = tab->findChild<QLabel *>(QStringLiteral("cyclesValue"));
        QCOMPARE(cycles->text(), QStringLiteral("0"));
        rig.registry.reported = batteryReading(40, false, false, 321);
        // The tab must redraw from the state's refresh alone, without being shown again: the
        // cycles go from 0 to 321.
        rig.state->refresh();
        QCOMPARE(cycles->text(), QStringLiteral("321"));
    }

    void showingTheTabRefreshes()
    {
        WindowRig rig;
        auto *tab = rig.open<ChargeTab>(SettingsView::Charge);
        rig.window->view()->tabs()->setCurrentIndex(SettingsView::General);
        QVERIFY(!tab->isVisible());
        // Counts the limitInForce reads before coming back to the tab, so only reads caused by the
        // new showing make the count grow.
        const int reads = rig.client->sent.count(QStringLiteral("limitInForce"));
        rig.window->view()->tabs()->setCurrentIndex(SettingsView::Charge);
        QVERIFY(rig.client->sent.count(QStringLiteral("limitInForce")) > reads);
    }

    void otherWritersAreNamedBelowTheLimit()
    {
        WindowRig rig;
        rig.otherWriters = {QStringLiteral("TLP schreibt ebenfalls Ladeschwellen "
                                           "(STOP_CHARGE_THRESH_BAT0 in /etc/tlp.conf).")};
        auto *tab = rig.open<ChargeTab>(SettingsView::Charge);
        auto *note = tab->findChild<QLabel *>(QStringLiteral("otherWriters"));
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), rig.otherWriters.first());
        const auto *limitLine = tab->findChild<QLabel *>(QStringLiteral("limitLine"));
        // The note must lie wholly below the limit line: its top edge is under the line's bottom
        // edge.
        QVERIFY(note->geometry().top() > limitLine->geometry().bottom());
        // One lookup per showing: each asks UPower over the system bus.
        QCOMPARE(rig.otherWriterLookups, 1);

        // Asked again at the next showing: the other program was switched off.
        rig.otherWriters.clear();
        // Switching away and back counts as a new showing and triggers the second lookup.
        rig.window->view()->tabs()->setCurrentIndex(SettingsView::General);
        rig.window->view()->tabs()->setCurrentIndex(SettingsView::Charge);
        QVERIFY(!note->isVisible());
        QCOMPARE(rig.otherWriterLookups, 2);
    }

    void upowerThresholdIsHandedOver_data()
    {
        QTest::addColumn<bool>("fullCharge"); // a one-time full charge runs
        QTest::addColumn<QString>("refusal"); // empty: UPower switches off
        QTest::addColumn<QList<qint64>>("limitsSent");

        // Handed over resends the kept 80; refused sends nothing; during a one-time full charge
        // the limit is suspended, so nothing is sent either.
        QTest::newRow("handed over") << false << QString() << QList<qint64>{80};
        QTest::newRow("refused")
            << false
            << "UPower hat das Ausschalten seiner Ladeschwelle nicht erlaubt (keine "
               "Berechtigung, oder die Anmeldung wurde abgebrochen)."
            << QList<qint64>{};
        QTest::newRow("during a full charge") << true << QString() << QList<qint64>{};
    }

    void upowerThresholdIsHandedOver()
    {
        QFETCH(bool, fullCharge);
        QFETCH(QString, refusal);
        QFETCH(QList<qint64>, limitsSent);

        WindowRig rig({.limit = 80, .kept = true});
        if (fullCharge)
            rig.state->chargeFullOnce();
        const QString note = QStringLiteral("UPower hält ebenfalls eine Ladeschwelle.");
        rig.otherWriters = {note};
        // upowerOn makes UPower the other writer, and that is what brings up the hand-over button;
        // a note about another program alone does not, as handOverIsOfferedOnlyWhileUPowerWrites
        // checks.
        rig.upowerOn = true;
        if (!refusal.isEmpty())
            rig.upowerRefusal = refusal;
        auto *tab = rig.open<ChargeTab>(SettingsView::Charge);
        auto *noteLabel = tab->findChild<QLabel *>(QStringLiteral("otherWriters"));
        auto *button = tab->findChild<QPushButton *>(QStringLiteral("handOverFromUPower"));
        auto *error = tab->findChild<QLabel *>(QStringLiteral("handOverError"));
        QVERIFY(noteLabel->isVisible());
        QVERIFY(button->isVisible());
        // The text is copied first because remove changes the string it is called on, and the
        // access key's ampersand is dropped for the comparison.
        QCOMPARE(QString(button->text()).remove(u'&'),
                 QStringLiteral("Ladeschwelle von UPower übernehmen"));
        QVERIFY(button->text().contains(u'&')); // reachable with Alt+letter
        QVERIFY(!error->isVisible());

        // Limits sent while the tab was opening are left out of the comparison below.
        const qsizetype before = rig.client->limitsSent().size();
        button->click();
        QVERIFY(!button->isEnabled()); // no second hand-over while one waits
        // The rig's switch-off answers after a 10 ms timer, so this waits until the hand-over has
        // ended: the button is enabled again, or gone.
        QTRY_VERIFY(button->isEnabled() || !button->isVisible());
        QCOMPARE(rig.upowerSwitchOffs, 1);
        // The kept limit, as shown before UPower left 100 behind.
        QCOMPARE(rig.client->limitsSent().mid(before), limitsSent);
        if (refusal.isEmpty()) {
            // Success hides the note, the button and the error, because the rig cleared
            // otherWriters and switched UPower off.
            QVERIFY(!noteLabel->isVisible());
            QVERIFY(!button->isVisible());
            QVERIFY(!error->isVisible());
        } else {
            // A refusal keeps the offer standing and shows UPower's error text word for word.
            QVERIFY(noteLabel->isVisible());
            QVERIFY(button->isVisible());
            QVERIFY(error->isVisible());
            QCOMPARE(error->text(), refusal);
        }
    }

    void handOverIsOfferedOnlyWhileUPowerWrites()
    {
        WindowRig rig;
        rig.otherWriters = {QStringLiteral("TLP schreibt ebenfalls Ladeschwellen "
                                           "(STOP_CHARGE_THRESH_BAT0 in /etc/tlp.conf).")};
        auto *tab = rig.open<ChargeTab>(SettingsView::Charge);
        // A writer that is not UPower still gets its note, but no hand-over button.
        QVERIFY(!tab->findChild<QPushButton *>(QStringLiteral("handOverFromUPower"))->isVisible());
    }

    void footnoteUsesTheLinuxWording()
    {
        WindowRig rig;
        auto *tab = rig.open<ChargeTab>(SettingsView::Charge);
        const QString footnote = tab->findChild<QLabel *>(QStringLiteral("footnote"))->text();
        // The footnote is compared in full, en dash included.
        QCOMPARE(footnote, QStringLiteral("Das Limit hält der Ladedienst selbst – es gilt auch, "
                                          "wenn diese App nicht läuft."));
    }
};

// Builds a main that creates the application and runs the private slots in order, each _data slot
// feeding rows to its namesake.
QTEST_MAIN(TestChargeTab)
#include "tst_chargetab.moc"
