// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DBusChargeClient.h"

#include "app/L.h"
#include "charge1interface.h"
#include "platform/ChargePropertyCache.h"
#include "platform/PlatformLog.h"
#include "shared/ChargeBus.h"
#include "shared/ChargeErrorText.h"
#include "shared/ChargeErrors.h"

#include <QDBusPendingCallWatcher>
#include <QEventLoop>

namespace
{
// The proxy's own name for the interface, as generated from the interface file.
const QString Interface = QString::fromLatin1(OrgVoltquillCharge1Interface::staticInterfaceName());
} // namespace

// The proxy and the property cache watch the same service and object path on the same bus;
// sysfsRoot goes to the held threshold reader.
DBusChargeClient::DBusChargeClient(QDBusConnection bus, QString sysfsRoot)
    : m_bus(std::move(bus)), m_proxy(std::make_unique<OrgVoltquillCharge1Interface>(
                                 ChargeBus::serviceName, ChargeBus::objectPath, m_bus)),
      m_properties(std::make_unique<ChargePropertyCache>(m_bus, ChargeBus::serviceName,
                                                         ChargeBus::objectPath, Interface)),
      m_held(std::move(sysfsRoot))
{
    // The timeout applies to the proxy's calls (IsSupported, AvailableLimits); the raw calls below
    // pass their own timeout.
    m_proxy->setTimeout(QueryTimeoutMs);
}

DBusChargeClient::~DBusChargeClient() = default;

bool DBusChargeClient::canHoldLimit()
{
    auto reply = m_proxy->IsSupported();
    reply.waitForFinished();
    qCDebug(lcClient, "IsSupported: %s",
            reply.isValid() ? (reply.value() ? "yes" : "no") : qPrintable(reply.error().name()));
    // An error reply counts as no support, so a service that is down gives the neutral answer.
    return reply.isValid() && reply.value();
}

std::optional<QList<qint64>> DBusChargeClient::offeredLimits()
{
    auto reply = m_proxy->AvailableLimits();
    reply.waitForFinished();
    if (!reply.isValid()) {
        qCDebug(lcClient, "AvailableLimits: %s", qPrintable(reply.error().name()));
        return std::nullopt;
    }
    QList<qint64> limits;
    // The limits arrive as a byte array; casting through uchar keeps values above 127 positive, so
    // a byte read as -56 becomes 200.
    for (const char limit : reply.value())
        limits.append(static_cast<uchar>(limit));
    qCDebug(lcClient) << "AvailableLimits:" << limits;
    return limits;
}

bool DBusChargeClient::readProperties()
{
    // Cached values answer without a bus round trip; only a drop or a cache reset makes the next
    // call read again.
    if (m_properties->values())
        return true;
    QDBusMessage getAll = QDBusMessage::createMethodCall(
        ChargeBus::serviceName, ChargeBus::objectPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    getAll << Interface;
    // Blocking with the query timeout, so a hung service stalls a tick for at most QueryTimeoutMs.
    const QDBusMessage answer = m_bus.call(getAll, QDBus::Block, QueryTimeoutMs);
    const QDBusReply<QVariantMap> reply = answer;
    if (!reply.isValid()) {
        qCDebug(lcClient, "GetAll: %s", qPrintable(reply.error().name()));
        return false;
    }
    qCDebug(lcClient) << "GetAll:" << reply.value();
    m_properties->store(reply.value());
    // store resets the cache when the map lacks a required property, so success means values now
    // exist, not merely that GetAll answered.
    return m_properties->values().has_value();
}

quint64 DBusChargeClient::limitInForce()
{
    if (const auto held = m_held.read()) {
        qCDebug(lcClient, "end threshold in force: %d %%", *held);
        // Only 1 to 99 is a limit; any other held value, such as 0 or 100, means full charge and
        // reads as 100, while 80 stays 80.
        return *held >= 1 && *held <= 99 ? static_cast<quint64>(*held) : 100;
    }
    // Without an answer nothing is known to be in force.
    return readProperties() ? m_properties->values()->currentLimit : 100;
}

bool DBusChargeClient::isLimitKept()
{
    const auto held = m_held.read();
    // A held threshold below 100 is a limit the kernel enforces, so no call to the service is
    // needed.
    if (held && *held >= 1 && *held <= 99)
        return true;
    if (!readProperties())
        return false;
    const ChargePropertyCache::Values &values = *m_properties->values();
    // The battery charges fully: a limit is kept only if the service
    // suspended it (a reset it has yet to write over is no limit in force).
    return values.enabled && (!held || values.suspended);
}

quint8 DBusChargeClient::firmwareIgnoredLimit()
{
    // A failed read gives 0, the same as no ignored limit.
    return readProperties() ? m_properties->values()->firmwareIgnores : 0;
}

bool DBusChargeClient::limitIsFirmwareMode()
{
    return m_held.isFirmwareMode();
}

std::optional<ChargeError> DBusChargeClient::setLimit(quint8 limit)
{
    qCDebug(lcClient, "SetLimit(%d)", limit);
    // A limit below 100 sets the text for a limit that will not be restored; 100 or more sets the
    // text for a limit turned off.
    return command(QStringLiteral("SetLimit"), {QVariant::fromValue(limit)},
                   limit < 100
                       ? L("Ladelimit %d %% gilt, wird nach einem Neustart aber nicht "
                           "wiederhergestellt.",
                           limit)
                       : L("Ladelimit aus; nach einem Neustart gilt aber wieder das bisherige "
                           "Ladelimit."));
}

std::optional<ChargeError> DBusChargeClient::suspendLimit()
{
    qCDebug(lcClient, "SuspendUntilUnplugged()");
    return command(QStringLiteral("SuspendUntilUnplugged"), {},
                   L("Der Akku lädt einmalig voll; nach einem Neustart gilt das Ladelimit aber "
                     "wieder."));
}

std::optional<ChargeError> DBusChargeClient::resumeLimit()
{
    qCDebug(lcClient, "Enable()");
    return command(QStringLiteral("Enable"), {},
                   L("Das Ladelimit gilt wieder; nach einem Neustart lädt der Akku aber erneut "
                     "einmalig voll."));
}

std::optional<ChargeError> DBusChargeClient::handReadyPlan(qint64 start, qint64 ready, quint8 limit)
{
    // Unlike command, this call neither checks the pending-authorisation flag nor drops the cache,
    // and the reply's own error message serves as the text for StateNotSaved.
    qCDebug(lcClient, "SetReadyPlan(%lld, %lld, %d)", start, ready, limit);
    // In the background, at a tick: polkit is asked without interaction, so
    // no password dialog comes up for a plan the user did not just make.
    QDBusMessage call = QDBusMessage::createMethodCall(
        ChargeBus::serviceName, ChargeBus::objectPath, Interface, QStringLiteral("SetReadyPlan"));
    call << QVariant::fromValue(start) << QVariant::fromValue(ready) << QVariant::fromValue(limit);
    const QDBusMessage answer = m_bus.call(call, QDBus::Block, CommandTimeoutMs);
    return outcome(answer, answer.errorMessage());
}

std::optional<ChargeError> DBusChargeClient::command(const QString &method,
                                                     const QVariantList &arguments,
                                                     const QString &unsavedWarning)
{
    // While askingPerson runs its nested event loop, a second command from a tick or the menu is
    // refused here instead of being sent.
    if (m_waitingForPerson)
        return ChargeError{ChargeErrors::Busy, 0,
                           L("Eine Änderung wartet noch auf die Anmeldung; das Ladelimit bleibt "
                             "unverändert.")};
    QDBusMessage call = QDBusMessage::createMethodCall(ChargeBus::serviceName,
                                                       ChargeBus::objectPath, Interface, method);
    call.setArguments(arguments);
    // The first attempt does not allow interaction, so polkit answers at once; only a demand for
    // interaction leads to the second, interactive call.
    QDBusMessage answer = m_bus.call(call, QDBus::Block, CommandTimeoutMs);
    if (answer.errorName() == ChargeErrors::InteractiveAuthorizationRequired)
        answer = askingPerson(call);
    // The change signals may still be on their way: the next query reads anew.
    m_properties->drop();
    return outcome(answer, unsavedWarning);
}

std::optional<ChargeError> DBusChargeClient::outcome(const QDBusMessage &answer,
                                                     const QString &unsavedWarning) const
{
    // Any method return counts as success, whatever its contents.
    if (answer.type() == QDBusMessage::ReplyMessage) {
        qCDebug(lcClient, "answer: done");
        return std::nullopt;
    }
    const QDBusError error(answer);
    qCDebug(lcClient, "answer: %s (%s)", qPrintable(error.name()), qPrintable(error.message()));
    // StateNotSaved means the change was made but not stored, so the caller's warning text is
    // returned with true as the last field instead of a general description.
    if (error.name() == ChargeErrors::StateNotSaved)
        return ChargeError{error.name(), static_cast<qint64>(error.type()), unsavedWarning, true};
    return describe(error, ChargeErrorText::serviceGone(m_bus, error.name()));
}

QDBusMessage DBusChargeClient::askingPerson(QDBusMessage call)
{
    qCDebug(lcClient, "%s: polkit asks the user", qPrintable(call.member()));
    // The same message is resent with the interactive flag, and the longer
    // interactiveCommandWaitMs gives the person time to type.
    call.setInteractiveAuthorizationAllowed(true);
    QDBusPendingCallWatcher watcher(m_bus.asyncCall(call, ChargeBus::interactiveCommandWaitMs));
    // The flag is set before the handler runs, so isWaitingForAuthorization already reads true
    // inside the handler.
    m_waitingForPerson = true;
    if (m_authorizationWait)
        m_authorizationWait(true);
    // If the reply already arrived, the nested loop is skipped, since its finished signal would
    // never fire again.
    if (!watcher.isFinished()) {
        // The tray stays drawn and its menu open while the password dialog is up.
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        // Events, timers and menus keep running here, and any command reentering is turned away by
        // m_waitingForPerson.
        loop.exec();
    }
    m_waitingForPerson = false;
    if (m_authorizationWait)
        m_authorizationWait(false);
    // On timeout or refusal the reply is an error message, which outcome then describes.
    return watcher.reply();
}

ChargeError DBusChargeClient::describe(const QDBusError &error, bool serviceGone)
{
    const QString text = ChargeErrorText::describe(error.name(), error.message(), serviceGone);
    // The error type is kept as a number next to the name and the German text.
    return {error.name(), static_cast<qint64>(error.type()), text};
}
