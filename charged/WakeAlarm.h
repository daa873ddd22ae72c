// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

// The RTC's wake alarm, <sysfs root>/class/rtc/rtc0/wakealarm, as the
// kernel's ABI documents it (Documentation/ABI/testing/sysfs-class-rtc:
// "the time at which the clock will generate a system wakeup event", one
// shot, "seconds since the epoch"; drivers/rtc/rtc-sysfs.c: reading gives
// nothing while no alarm is enabled, writing a future time while one is
// enabled fails with EBUSY, writing a time not in the future such as 0
// disables it). Times are the RTC's: sysfs shows them in the RTC's own time
// zone, which is local time on a PC that also runs Windows, so the offset
// between the RTC's since_epoch and the system clock is added.
class WakeAlarm
{
public:
    explicit WakeAlarm(const QString &sysfsRoot);

    // The alarm set, in system Unix seconds; nothing when none is set or the
    // laptop has no RTC there.
    std::optional<qint64> read() const;
    // Clears any alarm, then sets one at `at` (system Unix seconds).
    bool set(qint64 at) const;
    bool clear() const;
    QString path() const { return m_dir + QStringLiteral("/wakealarm"); }

private:
    // The RTC's clock minus the system clock, in seconds (0 when unknown).
    qint64 rtcOffset() const;
    bool write(const QByteArray &text) const;

    QString m_dir;
};
