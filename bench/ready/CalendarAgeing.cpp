// SPDX-License-Identifier: GPL-3.0-or-later
#include "CalendarAgeing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

// Stored in kelvin because alpha's exponential term divides by absolute temperature; 30 °C becomes
// 303.15 K.
CalendarAgeing::CalendarAgeing(double celsius) : m_kelvin(celsius + 273.15) {}

double CalendarAgeing::openCircuitVolts(double percent)
{
    // A typical NMC/graphite cell at rest, charged to 4.2 V: steep below
    // 10 %, a gentle slope through the middle, rising again above 70 %.
    static constexpr std::array<std::pair<double, double>, 12> curve{{{0, 3.00},
                                                                      {5, 3.40},
                                                                      {10, 3.50},
                                                                      {20, 3.58},
                                                                      {30, 3.63},
                                                                      {40, 3.68},
                                                                      {50, 3.74},
                                                                      {60, 3.81},
                                                                      {70, 3.89},
                                                                      {80, 3.97},
                                                                      {90, 4.06},
                                                                      {100, 4.17}}};
    // Out-of-range input is clamped, so −5 reads as 3.00 V and 120 as 4.17 V. The loop then
    // interpolates linearly between neighbouring points: 25 % lies between 3.58 V and 3.63 V and
    // gives 3.605 V.
    const double p = std::clamp(percent, 0.0, 100.0);
    for (std::size_t i = 1; i < curve.size(); ++i) {
        if (p <= curve[i].first) {
            const auto [p0, v0] = curve[i - 1];
            const auto [p1, v1] = curve[i];
            return v0 + (v1 - v0) * (p - p0) / (p1 - p0);
        }
    }
    return curve.back().second;
}

double CalendarAgeing::alpha(double volts) const
{
    return std::max(0.0, (7.543 * volts - 23.75) * 1e6 * std::exp(-6976.0 / m_kelvin));
}

void CalendarAgeing::add(double percent, double seconds)
{
    // Alpha is accumulated weighted by time, so capacityAfter can divide by the total seconds to
    // get a time-weighted mean.
    m_alphaSeconds += alpha(openCircuitVolts(percent)) * seconds;
    m_seconds += seconds;
}

double CalendarAgeing::capacityAfter(double days) const
{
    // With no time recorded there is no mean alpha, so the full capacity is reported.
    if (m_seconds <= 0)
        return 1.0;
    // A mean alpha of 7.8e-4 over 1095.75 days (1095.75^0.75 ≈ 190) loses about 15 %, which leaves
    // 0.85.
    return 1.0 - m_alphaSeconds / m_seconds * std::pow(days, 0.75);
}
