// SPDX-License-Identifier: GPL-3.0-or-later
#include "policy/ReadyPlan.h"

#include <cmath>

ReadyPlan ReadyPlan::make(const QDateTime &now, const QDateTime &readyAt, qint64 percent,
                          qint64 limit, qint64 heldLimit, const ChargeRate &rate,
                          ChargeRate::Adapter adapter)
{
    ReadyPlan plan;
    plan.readyAt = readyAt;
    plan.limit = limit;
    plan.heldLimit = heldLimit;
    const double minutes = rate.minutesToCharge(percent, limit, adapter, &plan.cautious);
    // Whole minutes, rounded up: the start never comes too late by a fraction.
    const qint64 seconds = static_cast<qint64>(std::ceil(minutes)) * 60;
    plan.startAt = readyAt.addSecs(-marginMinutes * 60 - seconds);
    plan.late = now.addSecs(seconds) > readyAt;
    return plan;
}
