// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// How the service writes a sysfs attribute (a threshold, a mode, the RTC's
// wake alarm): in place, unbuffered, so a driver's refusal arrives as the
// write's error; never through a link planted in place of the attribute,
// nor into a FIFO, whose open would block the service without a reader.
class AttributeFile
{
public:
    static bool write(const QString &path, const QByteArray &text);
};
