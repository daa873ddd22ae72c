// SPDX-License-Identifier: GPL-3.0-or-later
#include "policy/ChargeRateLog.h"

#include "policy/History.h"
#include "shared/RegularFile.h"

namespace
{
// Three small bands of numbers; anything larger is not this file.
constexpr qint64 maxFileSize = 4096;
// Seconds between writes while learning goes on, counted from m_savedAt: a quarter hour.
constexpr qint64 saveEverySeconds = 15 * 60;

// Only a reading with a battery, on the adapter and charging counts; both readings of an interval
// must pass.
bool charging(const BatteryInfo &info)
{
    return info.hasBattery && info.pluggedIn && info.isCharging;
}
} // namespace

ChargeRateLog::ChargeRateLog(QString dataHome) : m_dataHome(std::move(dataHome))
{
    // A missing, refused or oversized file, and one fromJson rejects, all leave the default
    // unlearned rate.
    const RegularFile::Contents file = RegularFile::read(filePath(), maxFileSize);
    if (file.status == RegularFile::Status::Read)
        m_rate = ChargeRate::fromJson(file.data).value_or(ChargeRate());
}

ChargeRateLog::~ChargeRateLog()
{
    flush();
}

QString ChargeRateLog::filePath() const
{
    return History::folder(m_dataHome) + QStringLiteral("/laderate.json");
}

void ChargeRateLog::record(const BatteryInfo &info, const QDateTime &now)
{
    // Needs two charging readings in a row; the minutes come from their timestamps, e.g. readings
    // 120 s apart give 2.0.
    if (m_last && charging(m_last->info) && charging(info)) {
        const double minutes = static_cast<double>(m_last->at.secsTo(now)) / 60.0;
        if (m_rate.observe(m_last->info.percent, info.percent, minutes, info.adapterWatts))
            m_unsaved = true;
    }
    // Taken before m_last is replaced, since it compares the previous reading with this one.
    const bool chargeEnded = m_last && charging(m_last->info) && !charging(info);
    m_last = Reading{info, now};
    if (m_unsaved && (chargeEnded || m_savedAt.secsTo(now) >= saveEverySeconds))
        flush();
    // The first reading starts the quarter-hour clock.
    if (!m_savedAt.isValid())
        m_savedAt = now;
}

void ChargeRateLog::flush()
{
    if (!m_unsaved)
        return;
    if (RegularFile::write(filePath(), m_rate.toJson()))
        m_unsaved = false;
    // The clock restarts even when the write failed, so m_unsaved stays set and the next try waits
    // for a charge end or another quarter hour.
    if (m_last)
        m_savedAt = m_last->at;
}
