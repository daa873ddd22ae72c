// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "policy/ChargeRate.h"
#include "policy/ReadyPlan.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QStringList>
#include <functional>
#include <optional>

// The weekday schedule. Everything it remembers lies in the settings store;
// the caller passes the current time so tests can stand at any instant.
namespace Scheduler
{
// (weekday number 1 Sunday … 7 Saturday, display name), Monday first, with the
// stand-alone names of appLocale.
QList<QPair<qint64, QString>> weekdays();
// The same from a list of names given Sunday first; anything but seven names
// gives the weekday numbers as digits.
QList<QPair<qint64, QString>> weekdays(const QStringList &standaloneNames);
// The weekday number of the local calendar day of `date`: 1 Sunday … 7 Saturday.
qint64 weekdayNumber(const QDateTime &date);
// The instant whose calendar day counts: `date` or one calendar day later
// (from the evening hour on, when the evening rule is on).
QDateTime effectiveDay(const QDateTime &date);
// The offered limit nearest to `wanted` (the lower of two as near), so a
// stored limit the laptop does not offer (the default 80 where a family has
// 70, 85 and 100) still sets one; `wanted` itself when nothing is offered.
qint64 nearestOffered(qint64 wanted, const QList<qint64> &offered);
// The limit the weekday of `date` sets: its stored limit, or the offered
// limit nearest to it.
qint64 limit(const QDateTime &date, const QList<qint64> &offered);
// The applied marker's form of a day: the local ISO 8601 date, empty when invalid.
QString stamp(const QDateTime &date);

// What a day's "ready by" plan is made from.
struct Readiness {
    bool hasBattery = false;
    qint64 percent = 0;
    bool pluggedIn = false;
    // False where the laptop cannot keep a limit below full: the evening
    // rule alone counts there.
    bool canPlan = true;
    ChargeRate rate;
    ChargeRate::Adapter adapter;
};
// The local instant of `time` on `day`. A time that a clock change skips
// counts as the same span after the change (02:30 on the spring day: 03:30).
QDateTime readyAt(const QDate &day, const QTime &time);
// The plan of the effective day of `now`, when that day has a ready time still
// ahead and a battery to charge. Off the adapter on that calendar day the
// laptop has left: the day goes on without a plan.
std::optional<ReadyPlan> readyPlan(const QDateTime &now, const QList<qint64> &offered,
                                   const Readiness &readiness);
// The day whose limit counts at `now`: the effective day, or the day before it
// while that day's ready plan holds and the effective day's limit has not
// been applied yet.
QDateTime dayInForce(const QDateTime &now, const QList<qint64> &offered,
                     const Readiness &readiness);
// Calls setLimit at most once, with the limit of the day in force, when that
// day has not had its limit set yet. The marker is written first, so a
// failing setLimit is not retried until the next such day.
// Without a battery reading (the default) no ready plan counts.
void apply(const QDateTime &now, const QList<qint64> &offered,
           const std::function<void(qint64)> &setLimit, const Readiness &readiness = {});
// Forgets the applied marker, so the next apply sets the limit again.
void invalidate();
} // namespace Scheduler
