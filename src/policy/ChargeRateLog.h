// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/BatteryInfo.h"
#include "policy/ChargeRate.h"

#include <QDateTime>
#include <optional>

// The charge rate this laptop has shown, learned from the readings of each
// refresh and kept in Voltquill/laderate.json beside the health history. The
// file is written when a charge ends and every quarter hour of charging, not
// at each reading; a damaged file starts the learning anew.
class ChargeRateLog
{
public:
    // dataHome: the XDG data home holding the Voltquill folder. Loads the file.
    explicit ChargeRateLog(QString dataHome);
    // Writes what is left unwritten.
    ~ChargeRateLog();
    ChargeRateLog(const ChargeRateLog &) = delete;
    ChargeRateLog &operator=(const ChargeRateLog &) = delete;

    const ChargeRate &rate() const { return m_rate; }
    // Learns from the charging between the previous reading and `info`.
    void record(const BatteryInfo &info, const QDateTime &now);
    // Writes what was learned and not written yet.
    void flush();

    QString filePath() const;

private:
    struct Reading {
        BatteryInfo info;
        QDateTime at;
    };

    QString m_dataHome;
    ChargeRate m_rate;
    std::optional<Reading> m_last;
    QDateTime m_savedAt;
    bool m_unsaved = false;
};
