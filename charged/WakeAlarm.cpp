// SPDX-License-Identifier: GPL-3.0-or-later
#include "WakeAlarm.h"

#include "AttributeFile.h"

#include <QDateTime>
#include <QFile>

namespace
{
std::optional<qint64> readNumber(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    bool ok = false;
    const qint64 value = file.read(32).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}
} // namespace

WakeAlarm::WakeAlarm(const QString &sysfsRoot)
    : m_dir(sysfsRoot + QStringLiteral("/class/rtc/rtc0"))
{
}

qint64 WakeAlarm::rtcOffset() const
{
    const auto rtcNow = readNumber(m_dir + QStringLiteral("/since_epoch"));
    if (!rtcNow)
        return 0;
    // A second or two is the read itself: what counts is a time zone's
    // offset, a whole number of quarter hours.
    constexpr qint64 quarter = 15 * 60;
    const qint64 offset = *rtcNow - QDateTime::currentSecsSinceEpoch();
    return (offset >= 0 ? offset + quarter / 2 : offset - quarter / 2) / quarter * quarter;
}

std::optional<qint64> WakeAlarm::read() const
{
    const auto alarm = readNumber(path());
    if (!alarm || *alarm <= 0)
        return std::nullopt;
    return *alarm - rtcOffset();
}

bool WakeAlarm::set(qint64 at) const
{
    // An alarm still enabled would refuse the new one with EBUSY.
    return clear() && write(QByteArray::number(at + rtcOffset()));
}

bool WakeAlarm::clear() const
{
    return write("0");
}

bool WakeAlarm::write(const QByteArray &text) const
{
    return AttributeFile::write(path(), text);
}
