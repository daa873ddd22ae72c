// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "policy/HealthSample.h"

#include <QDate>
#include <QList>
#include <QString>

// When the health reaches 80 % at the pace so far: a least-squares line
// through (calendar month, health) of the monthly samples. The likely range
// comes from the slope's standard error (the slope one error steeper and one
// flatter, about two chances in three), so a noisy or short history says how
// little it knows instead of naming one confident month.
class HealthForecast
{
public:
    enum class Outcome {
        AlreadyReached, // the latest sample is at 80 % or below
        TooFewMonths,   // samples from fewer than three calendar months
        TrendCrossed,   // the line reached 80 % before this month; the latest sample did not
        NoDecline,      // the line is flat or rising
        BeyondHorizon,  // the line reaches 80 % only after the horizon
        Dated,          // month() and its likely range
    };

    static constexpr qint64 threshold = 80;
    static constexpr int minMonths = 3;
    // Twenty years: a date further away says nothing a user can plan with.
    static constexpr int horizonMonths = 240;

    // `today`: the local date the forecast is made on; no month before its
    // month is ever named.
    static HealthForecast estimate(const QList<HealthSample> &samples, const QDate &today);

    Outcome outcome() const { return m_outcome; }
    // Dated only: the first month whose value on the line is 80 % or less,
    // and the likely range around it. earliest() is never before today's
    // month; latest() is invalid when the flatter slope stays above 80 %
    // within the horizon.
    QDate month() const { return m_month; }
    QDate earliest() const { return m_earliest; }
    QDate latest() const { return m_latest; }

    // One German sentence for the history tab.
    QString text() const;

private:
    Outcome m_outcome = Outcome::TooFewMonths;
    qint64 m_latestHealth = 0;
    QDate m_thisMonth;
    QDate m_month;
    QDate m_earliest;
    QDate m_latest;
};
