// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/ChargeTab.h"

#include "app/AppState.h"
#include "app/L.h"
#include "window/SegmentedControl.h"
#include "window/Style.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the tab as one column, top to bottom, and wires its signals. It then calls redraw once,
// so the tab shows the current state before any AppState::changed arrives. otherWriters and
// switchOffUPower may be left empty: askOtherWriters and the hand-over button check for that.
ChargeTab::ChargeTab(AppState &state, std::function<OtherThresholdWriters()> otherWriters,
                     decltype(WindowParts::switchOffUPowerThreshold) switchOffUPower,
                     QWidget *parent)
    : QWidget(parent), m_state(state), m_status(new QLabel(this)),
      m_selector(new SegmentedControl(this)), m_limitLine(new QLabel(this)),
      m_otherWriters(std::move(otherWriters)), m_writerNote(Style::text({}, this)),
      m_switchOffUPower(std::move(switchOffUPower)),
      m_handOver(new QPushButton(L("Ladeschwelle von UPower übernehmen"), this)),
      m_handOverError(Style::text({}, this)), m_firmwareNote(Style::text({}, this)),
      m_scheduleNote(new QWidget(this)), m_scheduleText(Style::text({}, m_scheduleNote)),
      m_fullOnce(new QPushButton(L("Einmal voll laden (bis zum Abstecken)"), this)),
      m_reEnable(new QPushButton(L("Limit wieder einschalten"), this)), m_facts(new QGridLayout),
      m_error(Style::text({}, this))
{
    // Giving the layout `this` makes it the widget's layout, and every later addWidget or
    // addLayout stacks in this order down the column.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(14);

    m_status->setObjectName(QStringLiteral("statusLine"));
    m_status->setWordWrap(true);
    Style::headline(m_status);
    column->addWidget(m_status);

    auto *caption = new QLabel(L("Laden bis"), this);
    Style::subheadline(caption);
    Style::secondary(caption);
    column->addWidget(caption);

    m_selector->setObjectName(QStringLiteral("limitSelector"));
    m_selector->setCaption(L("Laden bis"));
    // The buddy ties the caption to the selector, so a mnemonic on the caption moves focus to the
    // selector.
    caption->setBuddy(m_selector);
    column->addWidget(m_selector);

    m_limitLine->setObjectName(QStringLiteral("limitLine"));
    m_limitLine->setWordWrap(true);
    Style::secondary(m_limitLine);
    column->addWidget(m_limitLine);

    // A firmware that charges past the limit: the limit shown is not what the
    // battery does.
    m_firmwareNote->setObjectName(QStringLiteral("firmwareIgnores"));
    Style::callout(m_firmwareNote);
    // Hidden until redraw receives a firmwareLine from AppState.
    m_firmwareNote->hide();
    column->addWidget(m_firmwareNote);

    // Another program writing the threshold would undo the limit unseen.
    m_writerNote->setObjectName(QStringLiteral("otherWriters"));
    Style::callout(m_writerNote);
    m_writerNote->hide();
    column->addWidget(m_writerNote);

    // UPower writes its own threshold after every resume until it is told
    // to stop; one click tells it, and the kept limit is written again.
    m_handOver->setObjectName(QStringLiteral("handOverFromUPower"));
    // Hidden at first. askOtherWriters shows it only when UPower's threshold is on and a
    // switch-off callback was given.
    m_handOver->hide();
    column->addWidget(m_handOver, 0, Qt::AlignLeft);
    m_handOverError->setObjectName(QStringLiteral("handOverError"));
    Style::red(m_handOverError);
    Style::callout(m_handOverError);
    m_handOverError->hide();
    column->addWidget(m_handOverError);

    m_scheduleNote->setObjectName(QStringLiteral("scheduleNote"));
    auto *note = new QHBoxLayout(m_scheduleNote);
    note->setContentsMargins(0, 0, 0, 0);
    auto *calendar = new QLabel(m_scheduleNote);
    calendar->setPixmap(Style::themeIcon("calendar", {"x-office-calendar"}).pixmap(16, 16));
    note->addWidget(calendar, 0, Qt::AlignTop);
    note->addWidget(m_scheduleText, 1);
    Style::callout(m_scheduleText);
    Style::secondary(m_scheduleText);
    column->addWidget(m_scheduleNote);

    auto *buttons = new QHBoxLayout;
    m_fullOnce->setObjectName(QStringLiteral("chargeFullOnce"));
    m_reEnable->setObjectName(QStringLiteral("reEnable"));
    buttons->addWidget(m_fullOnce);
    buttons->addWidget(m_reEnable);
    buttons->addStretch(1);
    column->addLayout(buttons);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    // Each factRow call appends a label and value pair in columns 0 and 1. Stretch on the empty
    // column 2 takes the spare width, so labels and values stay packed to the left.
    m_facts->setHorizontalSpacing(16);
    m_facts->setVerticalSpacing(4);
    // The name strings become object names such as "temperatureLabel" and "adapterLabel", which
    // redraw looks up with findChild. Renaming them here would break those lookups.
    m_health = factRow(L("Zustand"), QStringLiteral("health"));
    m_cycles = factRow(L("Ladezyklen"), QStringLiteral("cycles"));
    m_temperature = factRow(L("Temperatur"), QStringLiteral("temperature"));
    m_adapter = factRow(L("Netzteil"), QStringLiteral("adapter"));
    m_facts->setColumnStretch(2, 1);
    column->addLayout(m_facts);

    m_error->setObjectName(QStringLiteral("error"));
    Style::red(m_error);
    Style::callout(m_error);
    column->addWidget(m_error);

    column->addStretch(1);
    auto *footnote = Style::text(
        L("Das Limit hält der Ladedienst selbst – es gilt auch, wenn diese App nicht läuft."),
        this);
    footnote->setObjectName(QStringLiteral("footnote"));
    Style::footnote(footnote);
    Style::secondary(footnote);
    column->addWidget(footnote);

    // The picked value goes straight to AppState. The tab changes nothing itself and waits for
    // AppState::changed to redraw.
    connect(m_selector, &SegmentedControl::picked, this, [this](qint64 v) { m_state.setLimit(v); });
    connect(m_fullOnce, &QPushButton::clicked, this, [this] { m_state.chargeFullOnce(); });
    connect(m_reEnable, &QPushButton::clicked, this, [this] { m_state.reEnable(); });
    connect(m_handOver, &QPushButton::clicked, this, &ChargeTab::handOverFromUPower);
    connect(&m_state, &AppState::changed, this, &ChargeTab::redraw);
    redraw();
}

// The row index comes from rowCount(), so each call places its pair below those added before. The
// value label is returned for redraw to fill, and the key label is only reachable by its object
// name.
QLabel *ChargeTab::factRow(const QString &label, const QString &name)
{
    const int row = m_facts->rowCount();
    auto *key = new QLabel(label, this);
    auto *value = new QLabel(this);
    key->setObjectName(name + QStringLiteral("Label"));
    value->setObjectName(name + QStringLiteral("Value"));
    Style::callout(key);
    Style::callout(value);
    m_facts->addWidget(key, row, 0);
    m_facts->addWidget(value, row, 1);
    return value;
}

// Runs on every show, not just the first. The state is refreshed and the other writers are asked
// again, because they may have changed while the tab was hidden.
void ChargeTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_state.refresh();
    askOtherWriters();
}

// With no provider, an empty OtherThresholdWriters is used: no notes and no button. Notes appear
// one per line, and the note hides when there are none.
void ChargeTab::askOtherWriters()
{
    const OtherThresholdWriters writers =
        m_otherWriters ? m_otherWriters() : OtherThresholdWriters{};
    m_writerNote->setText(writers.notes.join(QLatin1Char('\n')));
    m_writerNote->setVisible(!writers.notes.isEmpty());
    m_handOver->setVisible(writers.upowerThresholdOn && m_switchOffUPower);
}

// Limit and engaged are read before the call, because the callback runs later. The button stays
// disabled until the callback comes back, so a second click cannot start another switch-off.
void ChargeTab::handOverFromUPower()
{
    // What the tab shows now is the limit to keep: UPower, switched off,
    // leaves the threshold at 100 %.
    const qint64 kept = m_state.limit();
    const bool engaged = m_state.engaged();
    m_handOver->setEnabled(false);
    m_handOverError->hide();
    m_switchOffUPower(
        [self = QPointer<ChargeTab>(this), kept, engaged](std::optional<QString> failure) {
            // The QPointer becomes null if the tab was destroyed before the callback ran; nothing
            // is touched then.
            if (!self)
                return;
            self->m_handOver->setEnabled(true);
            // On failure the message stays visible until the next attempt, and the writers are
            // asked again so note and button match UPower as it is now.
            if (failure) {
                self->m_handOverError->setText(*failure);
                self->m_handOverError->show();
                self->askOtherWriters();
                return;
            }
            // A one-time full charge goes on; the service puts the limit back
            // when the charger is unplugged.
            if (engaged)
                self->m_state.setLimit(kept);
            // Asked again after success too, so the note and hand-over button follow UPower's new
            // setting.
            self->askOtherWriters();
        });
}

// Reads everything from AppState each time and caches nothing, so redraw can run any number of
// times and in any order.
void ChargeTab::redraw()
{
    m_status->setText(m_state.statusLine());
    // The values are set before the selection, so setSelected works on the current list of
    // options.
    m_selector->setValues(m_state.options());
    const qint64 limit = m_state.limit();
    m_selector->setSelected(limit);
    m_limitLine->setText(m_state.limitLine());
    const std::optional<QString> firmware = m_state.firmwareLine();
    m_firmwareNote->setText(firmware.value_or(QString()));
    m_firmwareNote->setVisible(firmware.has_value());

    const std::optional<QString> schedule = m_state.scheduleLine();
    m_scheduleNote->setVisible(schedule.has_value());
    if (schedule)
        m_scheduleText->setText(*schedule + QStringLiteral(" – ") +
                                L("eine Auswahl hier gilt bis zum nächsten Zeitplan-Wechsel."));

    // A limit of 99 or below counts as limited. With limit 80 and engaged, full-once is enabled.
    // With 80 and not engaged, re-enable is shown. With 100, full-once is disabled and re-enable
    // is hidden.
    const bool limited = limit <= 99;
    m_fullOnce->setEnabled(limited && m_state.engaged());
    m_reEnable->setVisible(limited && !m_state.engaged());

    const BatteryInfo &b = m_state.battery();
    m_health->setText(
        L("%d %% (%d von %d mAh)", b.healthPercent, b.nominalCapacity, b.designCapacity));
    m_cycles->setText(QString::number(b.cycles));
    // The temperature keeps its decimal point whatever the locale.
    const bool warm = b.temperatureC > 0;
    // One decimal place: a reading of 31.46 shows as "31.5 °C".
    m_temperature->setText(QString::asprintf("%.1f °C", b.temperatureC));
    m_temperature->setVisible(warm);
    findChild<QLabel *>(QStringLiteral("temperatureLabel"))->setVisible(warm);
    // Shown only while plugged in with at least 1 W. A reported 0 W hides the row even when
    // plugged in.
    const bool adapter = b.pluggedIn && b.adapterWatts >= 1;
    m_adapter->setText(QStringLiteral("%1 W").arg(b.adapterWatts));
    m_adapter->setVisible(adapter);
    findChild<QLabel *>(QStringLiteral("adapterLabel"))->setVisible(adapter);

    // The text is cleared when there is no error, so an old message never lingers while hidden.
    m_error->setVisible(m_state.error().has_value());
    m_error->setText(m_state.error().value_or(QString()));
}
