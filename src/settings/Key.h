// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/SettingsTable.h"

#include <QString>

// The stored names of the settings.
namespace Key
{
// Each table row becomes an inline QString holding its name exactly as spelled, so
// Key::lowThreshold is "lowThreshold"; only the name column is used here.
#define VOLTQUILL_KEY(type, name, Name, fallback, reader)                                          \
    inline const QString name = QStringLiteral(#name);
VOLTQUILL_SETTINGS(VOLTQUILL_KEY)
#undef VOLTQUILL_KEY

inline QString scheduleDay(qint64 n)
{
    // No range check: scheduleDay(0) still gives "schedule_0".
    return QStringLiteral("schedule_") + QString::number(n);
}

inline QString readyDay(qint64 n)
{
    return QStringLiteral("ready_") + QString::number(n);
}
} // namespace Key
