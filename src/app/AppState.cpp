// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppState.h"

#include "app/ChargeLimit.h"
#include "app/L.h"
#include "settings/Prefs.h"

#include <QPointer>

AppState::AppState(ChargeLimit &chargeLimit, const BatteryRegistry &registry, const Clock &clock,
                   QObject *parent)
    : QObject(parent), m_chargeLimit(chargeLimit), m_registry(registry), m_clock(clock),
      m_battery(BatteryInfo::read(registry)), m_options(chargeLimit.available())
{
    // The charge limit may outlive this state (tests make one per case).
    m_chargeLimit.setAuthorizationWaitHandler([self = QPointer<AppState>(this)](bool waiting) {
        // The state may be destroyed before the client reports; the QPointer then turns the call
        // into a no-op.
        if (!self)
            return;
        self->m_awaitingAuthorization = waiting;
        Q_EMIT self->changed();
    });
    // refresh() fills the limit, engaged and firmware fields from the service, which the
    // initializers leave at their defaults.
    refresh();
}

void AppState::refresh()
{
    setBattery(BatteryInfo::read(m_registry));
    m_firmwareIgnored = m_chargeLimit.firmwareIgnoredLimit();
    m_firmwareMode = m_chargeLimit.isFirmwareMode();
    const qint64 reported = m_chargeLimit.limit();
    // A limit of 99 or below in force counts as engaged and is remembered as the user's choice.
    if (reported <= 99) {
        setLimitValue(reported);
        setEngaged(true);
        Prefs::setChosenLimit(reported);
        return;
    }
    // Example: the user chose 80 and asked for one full charge. The service reports 100 but keeps
    // the limit, so the state shows 80, not engaged.
    const std::optional<qint64> chosen = Prefs::chosenLimit();
    if (chosen && *chosen <= 99 && m_chargeLimit.isLimitKept()) {
        setLimitValue(*chosen);
        setEngaged(false);
    } else {
        // With no kept or no remembered limit, the limit is shown as off (100) and engaged.
        setLimitValue(100);
        setEngaged(true);
    }
}

void AppState::setLimit(qint64 limit)
{
    const auto failure = m_chargeLimit.setLimit(limit);
    // The limit is remembered even when the change held but came back with a warning.
    if (!failure || failure->tookEffect)
        Prefs::setChosenLimit(limit);
    finishCommand(failure, QT_TRANSLATE_NOOP("Voltquill", "Limit konnte nicht gesetzt werden: %@"));
}

void AppState::chargeFullOnce()
{
    finishCommand(m_chargeLimit.chargeToFullOnce(), QT_TRANSLATE_NOOP("Voltquill", "Fehler: %@"));
}

void AppState::reEnable()
{
    finishCommand(m_chargeLimit.reEnable(), QT_TRANSLATE_NOOP("Voltquill", "Fehler: %@"));
}

// A tookEffect failure shows its description as is; any other failure is wrapped in errorFormat;
// success clears the previous error. The refresh afterwards makes limit and engaged follow what
// the service now reports, whatever the outcome.
void AppState::finishCommand(const std::optional<ChargeError> &failure, const char *errorFormat)
{
    if (failure && failure->tookEffect)
        setError(failure->description); // a warning: the command did its job
    else if (failure)
        setError(L(errorFormat, failure->description));
    else
        setError(std::nullopt);
    refresh();
}

void AppState::setBattery(const BatteryInfo &battery)
{
    m_battery = battery;
    Q_EMIT changed();
}

void AppState::setLimitValue(qint64 limit)
{
    m_limit = limit;
    Q_EMIT changed();
}

void AppState::setEngaged(bool engaged)
{
    m_engaged = engaged;
    Q_EMIT changed();
}

void AppState::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    Q_EMIT changed();
}

Scheduler::Readiness AppState::readiness() const
{
    const BatteryInfo &b = m_battery;
    // canPlan is false when the laptop cannot hold a limit or the firmware was seen charging past
    // one. An adapter reporting 0 W never counts as weak; with a minimum of 60 W, a 45 W adapter
    // is weak.
    return {.hasBattery = b.hasBattery,
            .percent = b.percent,
            .pluggedIn = b.pluggedIn,
            .canPlan = m_canHoldLimit && m_firmwareIgnored == 0,
            .rate = m_chargeRate,
            .adapter = {.watts = b.adapterWatts,
                        .weak = b.adapterWatts > 0 && b.adapterWatts < Prefs::adapterMinWatts()}};
}

void AppState::applySchedule(const QDateTime &now)
{
    // Each limit the scheduler picks goes through setLimit(), so it is saved, reported and
    // refreshed just like a menu choice.
    Scheduler::apply(
        now, m_options, [this](qint64 limit) { setLimit(limit); }, readiness());
}
