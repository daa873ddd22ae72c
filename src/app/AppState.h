// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/BatteryInfo.h"
#include "app/ChargeClient.h"
#include "policy/ChargeRate.h"
#include "policy/Scheduler.h"

#include <QObject>
#include <optional>

class BatteryRegistry;
class ChargeLimit;
class Clock;

// The one observable application state: the latest battery snapshot, the limit
// shown, whether it is engaged or suspended, and the last command's error.
// Every assignment of battery, limit, engaged or error is announced through
// changed(), also when the value stays the same.
class AppState : public QObject
{
    Q_OBJECT
public:
    AppState(ChargeLimit &chargeLimit, const BatteryRegistry &registry, const Clock &clock,
             QObject *parent = nullptr);

    const BatteryInfo &battery() const { return m_battery; }
    qint64 limit() const { return m_limit; }
    // The limit acts: false only while it is suspended until the charger is
    // unplugged (ChargeLimit::isLimitKept() is true then too).
    bool engaged() const { return m_engaged; }
    const std::optional<QString> &error() const { return m_error; }
    const QList<qint64> &options() const { return m_options; }
    // A command waits while polkit asks the user for a password.
    bool awaitingAuthorization() const { return m_awaitingAuthorization; }

    ChargeLimit &chargeLimit() const { return m_chargeLimit; }
    const Clock &clock() const { return m_clock; }

    void refresh();
    void setLimit(qint64 limit);
    void chargeFullOnce();
    void reEnable();

    QString statusLine() const;
    QString limitLine() const;
    std::optional<QString> scheduleLine() const;
    // What the menu shows while a command waits for the password.
    std::optional<QString> authorizationLine() const;
    // The limit in force that the firmware was seen charging past; 0: none.
    qint64 firmwareIgnoredLimit() const { return m_firmwareIgnored; }
    // The warning for it, in the menu and the "Laden" tab.
    std::optional<QString> firmwareLine() const;

    // Whether the laptop keeps a limit below full at all, as the charge
    // service said at launch (asking again would start an idle service).
    bool canHoldLimit() const { return m_canHoldLimit; }
    void setCanHoldLimit(bool can) { m_canHoldLimit = can; }
    // How fast this laptop charges, as learned so far.
    const ChargeRate &chargeRate() const { return m_chargeRate; }
    void setChargeRate(const ChargeRate &rate) { m_chargeRate = rate; }
    // What the schedule's "ready by" plan is made from, now.
    Scheduler::Readiness readiness() const;
    // Sets the limit of the schedule's day in force at `now`, once a day.
    void applySchedule(const QDateTime &now);

Q_SIGNALS:
    void changed();

private:
    QString readyLine(const ReadyPlan &plan, const QDateTime &now) const;
    void setBattery(const BatteryInfo &battery);
    void setLimitValue(qint64 limit);
    void setEngaged(bool engaged);
    void setError(std::optional<QString> error);
    void finishCommand(const std::optional<ChargeError> &failure, const char *errorFormat);

    ChargeLimit &m_chargeLimit;
    const BatteryRegistry &m_registry;
    const Clock &m_clock;
    BatteryInfo m_battery;
    qint64 m_limit = 100;
    bool m_engaged = true;
    std::optional<QString> m_error;
    QList<qint64> m_options;
    bool m_awaitingAuthorization = false;
    qint64 m_firmwareIgnored = 0;
    bool m_firmwareMode = false;
    ChargeRate m_chargeRate;
    bool m_canHoldLimit = true;
};
