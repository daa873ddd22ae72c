// SPDX-License-Identifier: GPL-3.0-or-later
#include "shared/UPowerBatteries.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QVariantMap>
#include <algorithm>

namespace
{
// UPower's device type for a battery (org.freedesktop.UPower.Device.Type).
constexpr uint BatteryType = 2;

// All calls share one deadline: each waits the lesser of the time left and CallWaitMs. Once it is
// spent, an error reply is built locally and nothing is sent; firstArgument then reads it as
// empty.
QDBusMessage callWithin(const QDBusConnection &bus, const QDBusMessage &call,
                        const QDeadlineTimer &deadline)
{
    const qint64 left = deadline.remainingTime();
    if (left <= 0)
        return call.createErrorReply(QDBusError::Timeout, QStringLiteral("UPower answers slowly"));
    return bus.call(call, QDBus::Block,
                    static_cast<int>(std::min<qint64>(left, UPowerBatteries::CallWaitMs)));
}

// A reply's first argument, when it has `signature`; else nothing (empty).
template <typename T> T firstArgument(const QDBusMessage &reply, QLatin1String signature)
{
    // Default-constructed, so anything but a reply with arguments yields an empty value.
    T value;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return value;
    const QVariant first = reply.arguments().constFirst();
    // The argument arrives either still marshalled, checked against `signature` before it is read,
    // or already converted to T.
    if (first.userType() == qMetaTypeId<QDBusArgument>() &&
        first.value<QDBusArgument>().currentSignature() == signature)
        first.value<QDBusArgument>() >> value;
    else if (first.userType() == qMetaTypeId<T>())
        value = first.value<T>();
    return value;
}
} // namespace

QString UPowerBatteries::supplyName(const QString &nativePath)
{
    // The last non-empty segment: "/sys/class/power_supply/BAT0/" gives "BAT0"; an empty path
    // gives an empty name.
    return nativePath.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
}

QStringList UPowerBatteries::thresholdOn(const QDBusConnection &bus, const QStringList &batteries)
{
    QStringList found;
    // An empty list or a disconnected bus: nothing is asked.
    if (batteries.isEmpty() || !bus.isConnected())
        return found;
    // Not started just to be asked.
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(ServiceName);
    // A failed query counts as UPower being absent.
    if (!registered.isValid() || !registered.value())
        return found;

    // One budget for the whole scan: EnumerateDevices plus one GetAll per device.
    const QDeadlineTimer deadline(TotalWaitMs);
    const QDBusMessage enumerate = QDBusMessage::createMethodCall(
        ServiceName, QStringLiteral("/org/freedesktop/UPower"),
        QStringLiteral("org.freedesktop.UPower"), QStringLiteral("EnumerateDevices"));
    // A failed or mistyped enumeration yields an empty list, and the loop does not run.
    for (const QDBusObjectPath &path : firstArgument<QList<QDBusObjectPath>>(
             callWithin(bus, enumerate, deadline), QLatin1String("ao"))) {
        QDBusMessage getAll = QDBusMessage::createMethodCall(
            ServiceName, path.path(), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("GetAll"));
        getAll << DeviceInterface;
        const QVariantMap device =
            firstArgument<QVariantMap>(callWithin(bus, getAll, deadline), QLatin1String("a{sv}"));
        // A failed GetAll yields an empty map whose Type reads 0, so that device is skipped.
        if (device.value(QStringLiteral("Type")).toUInt() != BatteryType)
            continue;
        const QString name = supplyName(device.value(QStringLiteral("NativePath")).toString());
        // Collects UPower object paths, not sysfs names; a battery not in `batteries` is ignored
        // even with its threshold on.
        if (!name.isEmpty() && batteries.contains(name) &&
            device.value(QStringLiteral("ChargeThresholdEnabled")).toBool())
            found << path.path();
    }
    return found;
}
