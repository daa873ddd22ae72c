// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/PolkitStandIn.h"

#include "support/EndProcess.h"
#include "support/PrivateBus.h"

#include <QDBusMessage>

namespace
{
const QString PolkitName = QStringLiteral("org.freedesktop.PolicyKit1");
// The one action the charge service asks polkit about.
const QString ChargeAction = QStringLiteral("org.voltquill.charge.set-limit");
} // namespace

bool PolkitStandIn::startMock()
{
    return m_bus.startMock(m_process, QStringLiteral("polkitd"), PolkitName);
}

// SetAllowed replaces the mock's allowed actions with the charge action alone, or with an empty
// list so that every check is refused. An error reply gives false.
bool PolkitStandIn::allow(bool allowed) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        PolkitName, QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("SetAllowed"));
    call << (allowed ? QStringList{ChargeAction} : QStringList());
    return m_bus.connection().call(call).type() == QDBusMessage::ReplyMessage;
}

// Calls an argumentless method on the Authority interface and hands back the reply, errors
// included, for the test to inspect.
QDBusMessage PolkitStandIn::call(const QString &method) const
{
    return m_bus.connection().call(QDBusMessage::createMethodCall(
        PolkitName, QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
        QStringLiteral("org.freedesktop.PolicyKit1.Authority"), method));
}

bool PolkitStandIn::startScript(const QString &script, const QStringList &arguments)
{
    return m_bus.startPython(m_process, QStringList{script} + arguments, PolkitName);
}

// Asks the process to end first, and kills it if it is still running after five seconds.
void PolkitStandIn::stop()
{
    endProcess(m_process);
}
