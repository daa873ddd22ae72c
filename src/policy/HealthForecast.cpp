// SPDX-License-Identifier: GPL-3.0-or-later
#include "policy/HealthForecast.h"

#include "app/L.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace
{
// Calendar months since January of year 0, so a month is one step whatever
// its length.
qint64 monthNumber(const QDate &date)
{
    return date.year() * qint64(12) + (date.month() - 1);
}

QDate firstOfMonth(qint64 number)
{
    const qint64 year = number >= 0 ? number / 12 : (number - 11) / 12;
    return QDate(static_cast<int>(year), static_cast<int>(number - year * 12) + 1, 1);
}

struct Point {
    double x;
    double y;
};
} // namespace

HealthForecast HealthForecast::estimate(const QList<HealthSample> &samples, const QDate &today)
{
    HealthForecast f;
    // Months counted from today's: small whole numbers, so a line through
    // exact points meets 80 % on a whole month without rounding past it.
    const qint64 now = monthNumber(today);
    QList<Point> points;
    points.reserve(samples.size());
    QSet<qint64> months;
    // The newest measurement decides whether 80 % is still ahead; of two in
    // one month, the later in the list.
    const HealthSample *newest = nullptr;
    qint64 newestMonth = 0;
    for (const HealthSample &s : samples) {
        const QDate date = s.date();
        if (!date.isValid())
            continue;
        const qint64 month = monthNumber(date);
        months.insert(month);
        points.append({static_cast<double>(month - now), static_cast<double>(s.health)});
        if (!newest || month >= newestMonth) {
            newest = &s;
            newestMonth = month;
        }
    }
    // True with a single sample already: no forecast is needed for it.
    if (newest && newest->health <= threshold) {
        f.m_outcome = Outcome::AlreadyReached;
        return f;
    }
    if (months.size() < minMonths)
        return f;
    f.m_latestHealth = newest->health;

    const double n = static_cast<double>(points.size());
    double sumX = 0, sumY = 0;
    for (const Point &p : std::as_const(points)) {
        sumX += p.x;
        sumY += p.y;
    }
    const double meanX = sumX / n, meanY = sumY / n;
    double sxx = 0, sxy = 0;
    for (const Point &p : std::as_const(points)) {
        sxx += (p.x - meanX) * (p.x - meanX);
        sxy += (p.x - meanX) * (p.y - meanY);
    }
    const double slope = sxy / sxx;
    if (!(slope < 0)) {
        f.m_outcome = Outcome::NoDecline;
        return f;
    }
    double residuals = 0;
    for (const Point &p : std::as_const(points)) {
        const double r = p.y - (meanY + slope * (p.x - meanX));
        residuals += r * r;
    }
    const double slopeError = std::sqrt(residuals / (n - 2) / sxx);

    // The first whole month at or after the line's crossing, in months from
    // now; a crossing a rounding error past a month's start is that month.
    // Infinite or NaN for a slope too shallow to count.
    const auto reaches = [&](double b) {
        return std::ceil(meanX + (static_cast<double>(threshold) - meanY) / b - 1e-6);
    };
    const double centre = reaches(slope);
    if (centre < 0) {
        f.m_outcome = Outcome::TrendCrossed;
        return f;
    }
    if (!(centre <= horizonMonths)) {
        f.m_outcome = Outcome::BeyondHorizon;
        return f;
    }
    f.m_outcome = Outcome::Dated;
    f.m_thisMonth = firstOfMonth(now);
    f.m_month = firstOfMonth(now + static_cast<qint64>(centre));
    // A steeper slope is always negative; its crossing may lie in the past,
    // where no forecast may point.
    const double steeper = reaches(slope - slopeError);
    const double early = steeper > 0 ? std::min(steeper, centre) : 0.0;
    f.m_earliest = firstOfMonth(now + static_cast<qint64>(early));
    // A flatter slope may not fall at all.
    const double flatter = slope + slopeError;
    if (const double late = flatter < 0 ? reaches(flatter) : HUGE_VAL; late <= horizonMonths)
        f.m_latest = firstOfMonth(now + static_cast<qint64>(std::max(late, centre)));
    return f;
}

QString HealthForecast::text() const
{
    switch (m_outcome) {
    case Outcome::TooFewMonths:
        return L("Eine Vorhersage gibt es ab Einträgen aus drei Monaten.");
    case Outcome::AlreadyReached:
        return L("Der Zustand liegt schon bei 80 % oder darunter.");
    case Outcome::TrendCrossed:
        return L("Nach dem bisherigen Rückgang könnte der Zustand schon bei 80 %% liegen; zuletzt "
                 "waren es %d %%.",
                 m_latestHealth);
    case Outcome::NoDecline:
        return L("Bei diesem Verlauf ist kein Rückgang auf 80 % absehbar.");
    case Outcome::BeyondHorizon:
        return L("Bei diesem Verlauf: 80 % erst in mehr als 20 Jahren.");
    case Outcome::Dated:
        break;
    }
    // "Not before this month" would tell nothing.
    if (!m_latest.isValid() && m_earliest == m_thisMonth)
        return L("Bei diesem Verlauf: 80 %% etwa im %@; sehr unsicher.", monthAndYear(m_month));
    if (!m_latest.isValid())
        return L(
            "Bei diesem Verlauf: 80 %% etwa im %@; sehr unsicher, wahrscheinlich nicht vor %@.",
            monthAndYear(m_month), monthAndYear(m_earliest));
    if (m_earliest == m_latest)
        return L("Bei diesem Verlauf: 80 %% etwa im %@.", monthAndYear(m_month));
    return L("Bei diesem Verlauf: 80 %% etwa im %@, wahrscheinlich zwischen %@ und %@.",
             monthAndYear(m_month), monthAndYear(m_earliest), monthAndYear(m_latest));
}
