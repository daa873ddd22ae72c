// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ReadyPlanHandover.h"

#include "app/AgentLog.h"
#include "app/ChargeLimit.h"

#include <algorithm>

ReadyPlanHandover::Handed ReadyPlanHandover::wanted(const std::optional<ReadyPlan> &plan)
{
    if (!plan || plan->limit <= plan->heldLimit || !plan->startAt.isValid() ||
        !plan->readyAt.isValid())
        return {};
    // A start before the epoch cannot be said; the service takes any start
    // before the ready time, and one already past is applied at once.
    return {std::max<qint64>(1, plan->startAt.toSecsSinceEpoch()), plan->readyAt.toSecsSinceEpoch(),
            plan->limit};
}

bool ReadyPlanHandover::needsSending(const std::optional<Handed> &last, const Handed &want,
                                     qint64 now)
{
    // Right after the agent started: a plan is sent (the service answers the
    // one it keeps at once), no plan is not: a clear could start the idle
    // service for nothing, and a plan the service still keeps sets only the
    // day's limit, which the agent sets at the same start.
    if (!last)
        return want.start != 0;
    if (want.start == 0)
        // A plan whose ready time has passed the service drops itself.
        return last->start != 0 && last->ready > now;
    if (last->start == 0 || want.limit != last->limit || want.ready != last->ready)
        return true;
    // Once its start has come the service has set the limit (and the agent
    // too): a start that moves after that changes nothing.
    if (last->start <= now)
        return false;
    return qAbs(want.start - last->start) > StartToleranceSecs;
}

bool ReadyPlanHandover::update(const std::optional<ReadyPlan> &plan, const QDateTime &now,
                               ChargeLimit &limit)
{
    const Handed want = wanted(plan);
    if (!needsSending(m_last, want, now.toSecsSinceEpoch()))
        return false;
    m_last = want;
    qCDebug(lcAgent, "ready plan to the service: start %lld, ready %lld, limit %lld", want.start,
            want.ready, want.limit);
    if (const auto failure = limit.handReadyPlan(want.start, want.ready, want.limit);
        failure && !failure->tookEffect)
        qCWarning(lcAgent, "Plan für „Bereit um“ nicht an den Ladedienst übergeben: %s",
                  qPrintable(failure->description));
    return true;
}
