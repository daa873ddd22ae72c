// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// The schedule's "ready by" plan handed over by the agent: at `start` (Unix
// seconds) `limit` is set, unless it is already; the plan ends at `ready`.
// `applied`: the start came and the limit was set (or was in force), so a
// later restart does not set it over a change made since.
struct ReadyPlanState {
    qint64 start = 0;
    qint64 ready = 0;
    int limit = 100;
    bool applied = false;

    // Waits for its start at `now`.
    bool pending(qint64 now) const { return !applied && now < ready; }
    bool operator==(const ReadyPlanState &) const = default;
};
