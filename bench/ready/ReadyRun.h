// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "NightChart.h"
#include "PlugPattern.h"
#include "policy/ChargeRate.h"

#include <QDateTime>
#include <QList>
#include <optional>

class ServiceRig;

// One play of a plug pattern on the simulated laptop: the real charge service
// on the rig's bus, and the agent's refresh loop (AppDelegate with its
// schedule, charge-rate log, notifications and history) on a clock stepped
// 30 seconds at a time, as its timer ticks. While the laptop sleeps the agent
// does not tick; a plug change and a wake-up tick at once, as the agent's
// power and wake events do.
class ReadyRun
{
public:
    struct Departure {
        QDateTime at;
        double level = 0;
        qint64 limit = 0;
        // The adapter was in at the evening hour before.
        bool pluggedByEvening = false;
        bool ready() const { return qRound(level) >= limit; }
    };
    struct Figures {
        QList<double> weeklyHours; // at 95 % or more, one per week
        double hours = 0;
        QList<Departure> departures;
        double capacityAfterThreeYears = 0;
        ChargeRate rate; // as the agent learned it by the end
        QList<NightSample> night;
        qint64 ticks = 0;
        qint64 thresholdChanges = 0;
        qint64 readyNotices = 0; // "Nicht rechtzeitig bereit"
        double realSeconds = 0;
    };

    static constexpr int stepSeconds = 30; // the agent's tick
    static constexpr double celsius = 30;  // the cells' temperature for the ageing estimate

    // readyBy: with the pattern's "ready by" times; else the evening rule alone.
    ReadyRun(ServiceRig &rig, const PlugPattern &pattern, bool readyBy);
    // The span whose charge level and threshold go into Figures::night.
    void recordNight(const QDateTime &from, const QDateTime &to);
    std::optional<Figures> run(QString *error);

private:
    ServiceRig &m_rig;
    const PlugPattern &m_pattern;
    bool m_readyBy;
    QDateTime m_nightFrom;
    QDateTime m_nightTo;
};
