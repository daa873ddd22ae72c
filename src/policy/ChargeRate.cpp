// SPDX-License-Identifier: GPL-3.0-or-later
#include "policy/ChargeRate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace
{
// Readings further apart than this have a suspend or a stop between them.
constexpr double maxGapMinutes = 5;
// Faster than any laptop charges: a jump of the gauge (a recalibration), not charging.
constexpr double maxPercentPerMinute = 4;
// A band's own rate counts from this much charging seen in it.
constexpr double enoughMinutes = 15;
constexpr double enoughPercent = 3;
// Older charging fades out beyond this many minutes per band, so a new
// battery or adapter shows within a few charges.
constexpr double keptMinutes = 180;
// An adapter this much weaker than the one the rate was learned with charges
// noticeably slower.
constexpr double weakerAdapter = 0.8;
} // namespace

ChargeRate::ChargeRate()
    // Slower than common 45–65 W laptops charge: from these a plan starts early.
    : m_bands{{0, 80, 0.6}, {80, 90, 0.3}, {90, 101, 0.15}}
{
}

qsizetype ChargeRate::bandIndex(qint64 percent) const
{
    const qint64 p = std::clamp<qint64>(percent, 0, 100);
    for (qsizetype i = 0; i < m_bands.size(); ++i)
        if (p >= m_bands[i].from && p < m_bands[i].to)
            return i;
    return m_bands.size() - 1;
}

const ChargeRate::Band &ChargeRate::bandOf(qint64 percent) const
{
    return m_bands[bandIndex(percent)];
}

bool ChargeRate::observe(qint64 fromPercent, qint64 toPercent, double minutes, qint64 watts)
{
    if (!(minutes > 0) || minutes > maxGapMinutes || toPercent < fromPercent || fromPercent < 0 ||
        toPercent > 100 ||
        static_cast<double>(toPercent - fromPercent) / minutes > maxPercentPerMinute)
        return false;
    Band &band = m_bands[bandIndex(fromPercent)];
    band.percent += static_cast<double>(toPercent - fromPercent);
    band.minutes += minutes;
    if (band.minutes > keptMinutes) {
        band.percent *= keptMinutes / band.minutes;
        band.minutes = keptMinutes;
    }
    if (watts > 0)
        m_watts = m_watts == 0 ? watts : std::lround(0.9 * m_watts + 0.1 * watts);
    return true;
}

bool ChargeRate::learned(qint64 percent) const
{
    const Band &band = bandOf(percent);
    return band.minutes >= enoughMinutes && band.percent >= enoughPercent;
}

bool ChargeRate::usesCautious(const Band &band, Adapter adapter) const
{
    return !learned(band.from) || adapter.weak ||
           (adapter.watts > 0 && m_watts > 0 && adapter.watts < weakerAdapter * m_watts);
}

double ChargeRate::rate(qint64 percent, Adapter adapter) const
{
    const Band &band = bandOf(percent);
    if (!learned(percent))
        return band.cautious;
    double own = band.percent / band.minutes;
    // A weaker adapter charges slower by about its share of the power.
    if (adapter.watts > 0 && m_watts > 0 && adapter.watts < m_watts)
        own *= static_cast<double>(adapter.watts) / m_watts;
    return usesCautious(band, adapter) ? std::min(own, band.cautious) : own;
}

double ChargeRate::minutesToCharge(qint64 fromPercent, qint64 toPercent, Adapter adapter,
                                   bool *cautious) const
{
    if (cautious)
        *cautious = false;
    double minutes = 0;
    for (const Band &band : m_bands) {
        const qint64 from = std::max(fromPercent, band.from);
        const qint64 to = std::min(toPercent, band.to);
        if (to <= from)
            continue;
        minutes += static_cast<double>(to - from) / rate(band.from, adapter);
        if (cautious && usesCautious(band, adapter))
            *cautious = true;
    }
    return minutes;
}

QByteArray ChargeRate::toJson() const
{
    QJsonArray bands;
    for (const Band &band : m_bands)
        bands.append(QJsonObject{{QStringLiteral("from"), band.from},
                                 {QStringLiteral("to"), band.to},
                                 {QStringLiteral("percent"), band.percent},
                                 {QStringLiteral("minutes"), band.minutes}});
    return QJsonDocument(
               QJsonObject{{QStringLiteral("bands"), bands}, {QStringLiteral("watts"), m_watts}})
        .toJson(QJsonDocument::Compact);
}

std::optional<ChargeRate> ChargeRate::fromJson(const QByteArray &data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    ChargeRate rate;
    const double watts = object.value(QStringLiteral("watts")).toDouble();
    if (std::isfinite(watts) && watts > 0 && watts < 1000)
        rate.m_watts = std::lround(watts);
    for (const QJsonValue &value : object.value(QStringLiteral("bands")).toArray()) {
        const QJsonObject stored = value.toObject();
        const double percent = stored.value(QStringLiteral("percent")).toDouble(-1);
        const double minutes = stored.value(QStringLiteral("minutes")).toDouble(-1);
        if (!(percent >= 0) || !(minutes > 0) || minutes > keptMinutes ||
            percent / minutes > maxPercentPerMinute)
            continue;
        for (Band &band : rate.m_bands) {
            if (stored.value(QStringLiteral("from")).toInteger(-1) == band.from &&
                stored.value(QStringLiteral("to")).toInteger(-1) == band.to) {
                band.percent = percent;
                band.minutes = minutes;
            }
        }
    }
    return rate;
}
