// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/UPowerStandIn.h"

#include "support/EndProcess.h"
#include "support/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusVariant>

namespace
{
// The bus name that both the standard UPower calls and the test-only calls are addressed to.
const QString Name = QStringLiteral("org.freedesktop.UPower");
const QString Root = QStringLiteral("/org/freedesktop/UPower");
// The interface carrying the test-only methods Resume and Calls, reached on the Root object.
const QString Test = QStringLiteral("org.voltquill.Test.UPower");
} // namespace

bool UPowerStandIn::start(const QString &sysfsRoot, const QList<Device> &devices, Answer answer,
                          const QString &refusal)
{
    // The script path comes first, then the sysfs root, then five words per device: a battery at
    // BAT0 that starts enabled adds "--device", its object path, "BAT0", "2" and "on".
    // Answer::Done adds no flag, and refusal is passed on only for Answer::Refused.
    QStringList arguments{QStringLiteral(UPOWER_STANDIN), QStringLiteral("--sysfs"), sysfsRoot};
    for (const Device &device : devices)
        arguments << QStringLiteral("--device") << device.path << device.nativePath
                  << QString::number(device.type)
                  << (device.enabled ? QStringLiteral("on") : QStringLiteral("off"));
    if (answer == Answer::Refused)
        arguments << QStringLiteral("--refuse") << refusal;
    if (answer == Answer::StaysOn)
        arguments << QStringLiteral("--stays-on");
    if (answer == Answer::Hangs)
        arguments << QStringLiteral("--hangs");
    return m_bus.startPython(m_process, arguments, Name);
}

void UPowerStandIn::stop()
{
    endProcess(m_process);
}

bool UPowerStandIn::resume() const
{
    // True only for a method reply; a D-Bus error or a timed-out call gives false.
    return m_bus.connection()
               .call(QDBusMessage::createMethodCall(Name, Root, Test, QStringLiteral("Resume")))
               .type() == QDBusMessage::ReplyMessage;
}

QList<QPair<bool, bool>> UPowerStandIn::calls() const
{
    const QDBusMessage reply = m_bus.connection().call(
        QDBusMessage::createMethodCall(Name, Root, Test, QStringLiteral("Calls")));
    QList<QPair<bool, bool>> calls;
    // An error reply, for example when the script is not running, reads as no calls at all.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return calls;
    const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        bool value = false;
        bool interactive = false;
        list.beginStructure();
        // Each entry is a two-bool structure, read in the pair's order: value first, then
        // interactive.
        list >> value >> interactive;
        list.endStructure();
        calls.append({value, interactive});
    }
    list.endArray();
    return calls;
}

bool UPowerStandIn::enabled(const QString &path) const
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        Name, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.UPower.Device")
        << QStringLiteral("ChargeThresholdEnabled");
    const QDBusMessage reply = m_bus.connection().call(get);
    // Properties.Get wraps the value in a variant, so it is unwrapped twice; a failed call carries
    // no such variant and reads as false, the same as a switched-off threshold.
    return reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}
