// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <optional>

// How fast this laptop charges, learned from its own charging: percent per
// minute in bands of charge, since charging slows toward full. A band that has
// not seen enough charging yet counts at a cautious rate, so that a plan made
// from it starts early rather than late.
class ChargeRate
{
public:
    struct Band {
        qint64 from = 0; // percent, inclusive
        qint64 to = 0;   // percent, exclusive (101 for the last band)
        double cautious = 0;
        // Charging seen in this band, the older part fading (see observe()).
        double percent = 0;
        double minutes = 0;
        bool operator==(const Band &) const = default;
    };

    // The adapter charging now; a weaker one than the rate was learned with
    // (or one the weak-adapter rule flags) gets the cautious rates.
    struct Adapter {
        qint64 watts = 0; // 0: not known
        bool weak = false;
    };

    ChargeRate();

    const QList<Band> &bands() const { return m_bands; }
    // The adapter the learned rates were seen with, in watts; 0: not known.
    qint64 learnedWatts() const { return m_watts; }

    // Charging from `fromPercent` to `toPercent` within `minutes`, on an
    // adapter of `watts`. Counts for the band of `fromPercent`; gaps longer
    // than a few minutes (a suspend between readings) and anything but a
    // rise are not charging and are ignored. Returns whether it counted.
    bool observe(qint64 fromPercent, qint64 toPercent, double minutes, qint64 watts);

    // Percent per minute at `percent` with `adapter`.
    double rate(qint64 percent, Adapter adapter) const;
    // Whether `percent`'s band has seen enough charging for its own rate.
    bool learned(qint64 percent) const;
    // Minutes from `fromPercent` up to `toPercent`; 0 when there is nothing
    // to charge. `cautious` is set when a cautious rate stood in on the way.
    double minutesToCharge(qint64 fromPercent, qint64 toPercent, Adapter adapter,
                           bool *cautious = nullptr) const;

    QByteArray toJson() const;
    // Bands are matched by their bounds; a band missing or damaged in the
    // file starts unlearned. Nothing for anything but a JSON object.
    static std::optional<ChargeRate> fromJson(const QByteArray &data);

    bool operator==(const ChargeRate &) const = default;

private:
    qsizetype bandIndex(qint64 percent) const;
    const Band &bandOf(qint64 percent) const;
    bool usesCautious(const Band &band, Adapter adapter) const;

    QList<Band> m_bands;
    qint64 m_watts = 0;
};
