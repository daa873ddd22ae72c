// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Calendar ageing of a Li(NiMnCo)O2 cell after Schmalstieg et al., "A holistic
// aging model for Li(NiMnCo)O2 based 18650 lithium-ion batteries", J. Power
// Sources 257 (2014) 325–334: the capacity lost at rest grows as
// alpha(V, T) · t^0.75 (t in days), with
// alpha = (7.543 · V − 23.75) · 10^6 · exp(−6976 K / T).
// The states of charge seen are mapped to cell voltage by a plain resting
// voltage curve, and alpha is averaged over the time seen; cycling is left out.
class CalendarAgeing
{
public:
    explicit CalendarAgeing(double celsius);

    // The resting voltage of one cell at `percent` state of charge.
    static double openCircuitVolts(double percent);
    // alpha at `volts` and this temperature, per day^0.75; 0 below the
    // voltage where the fitted line crosses zero.
    double alpha(double volts) const;

    // `seconds` spent at `percent`.
    void add(double percent, double seconds);
    // The share of the capacity left after `days` at the average alpha seen.
    double capacityAfter(double days) const;

private:
    double m_kelvin;
    double m_alphaSeconds = 0;
    double m_seconds = 0;
};
