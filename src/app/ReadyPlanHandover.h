// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "policy/ReadyPlan.h"

#include <QDateTime>
#include <optional>

class ChargeLimit;

// Hands the schedule's "ready by" plan to the charge service, which sets the
// day's limit at the plan's start when the agent cannot (closed, or the
// laptop asleep). Each call may start the idle service, so the agent sends
// only what matters, never once per tick: a plan where there was none, a
// change of its limit or ready time, a start that moved by more than
// StartToleranceSecs (the start follows the charge and the learned rate, so
// it drifts a little at every reading), and a clear when the plan is gone.
// What was sent is remembered in memory only: the first tick after the
// agent starts sends a plan it has once (the service answers a plan it
// already keeps at once, without polkit), and no clear. A refused
// or failed call is not tried again until the plan changes: the agent still
// sets the limit itself at the start while it runs.
class ReadyPlanHandover
{
public:
    static constexpr qint64 StartToleranceSecs = 5 * 60;

    // What the service is given: start 0 means no plan.
    struct Handed {
        qint64 start = 0;
        qint64 ready = 0;
        qint64 limit = 0;
        bool operator==(const Handed &) const = default;
    };

    // The plan the service should keep for `plan`: only one that holds the
    // day before's limit back until its start; none otherwise.
    static Handed wanted(const std::optional<ReadyPlan> &plan);
    // Whether `want` must be sent when `last` was (nothing: unknown, as
    // right after the agent started), at `now` (Unix seconds).
    static bool needsSending(const std::optional<Handed> &last, const Handed &want, qint64 now);

    // Sends the plan through `limit` if needed; true when a call was made.
    bool update(const std::optional<ReadyPlan> &plan, const QDateTime &now, ChargeLimit &limit);

private:
    std::optional<Handed> m_last;
};
