// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

// UPower's objects for our batteries. UPower names its objects as it likes
// (battery_BAT0, battery_BAT0_2, …), so a battery is recognised by the
// device's NativePath, whose last component is the supply's sysfs name
// whether UPower gives "BAT0" or the full sysfs path. UPower is not started
// just to be asked, and every call is short: a hung UPower costs the caller
// at most about TotalWaitMs.
class UPowerBatteries
{
public:
    static constexpr int CallWaitMs = 500;
    static constexpr int TotalWaitMs = 1500;

    static inline const QString ServiceName = QStringLiteral("org.freedesktop.UPower");
    static inline const QString DeviceInterface = QStringLiteral("org.freedesktop.UPower.Device");

    // The object paths of UPower's batteries among `batteries` (sysfs names)
    // whose charge threshold is switched on (ChargeThresholdEnabled).
    static QStringList thresholdOn(const QDBusConnection &bus, const QStringList &batteries);

    // The supply name a NativePath stands for: its last path component.
    static QString supplyName(const QString &nativePath);
};
