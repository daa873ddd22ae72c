// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "policy/ChargeRate.h"

#include <QDateTime>

// When a day's higher limit must come into force so that the battery reaches
// it by the day's "ready by" time, and not hours earlier: a battery kept full
// ages fastest.
struct ReadyPlan {
    // Charging is planned to end this long before the ready time.
    static constexpr qint64 marginMinutes = 30;

    QDateTime readyAt;
    // The latest start that still reaches `limit` by `readyAt` with the margin.
    QDateTime startAt;
    qint64 limit = 0;
    // The limit of the day before, kept until the start.
    qint64 heldLimit = 0;
    // A cautious rate stood in for one not learned yet, or for a weaker adapter.
    bool cautious = false;
    // Even charging from `now` on does not reach `limit` by `readyAt`.
    bool late = false;

    // From `percent` now, at the rates `rate` gives with `adapter`.
    static ReadyPlan make(const QDateTime &now, const QDateTime &readyAt, qint64 percent,
                          qint64 limit, qint64 heldLimit, const ChargeRate &rate,
                          ChargeRate::Adapter adapter);

    // The day before's limit still counts at `now`: before the start, and
    // only where the day's limit lies above it.
    bool holds(const QDateTime &now) const { return now < startAt && limit > heldLimit; }

    bool operator==(const ReadyPlan &) const = default;
};
