// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UPowerHandover.h"

#include "app/L.h"
#include "platform/PlatformLog.h"
#include "shared/ChargeBus.h"
#include "shared/ChargeErrors.h"
#include "shared/ThresholdWriters.h"
#include "shared/UPowerBatteries.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTimer>
#include <memory>

UPowerHandover::UPowerHandover(QDBusConnection bus, QString sysfsRoot, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_sysfsRoot(std::move(sysfsRoot))
{
}

bool UPowerHandover::thresholdOn() const
{
    // True as soon as any of our batteries is reported with UPower's threshold on.
    return !UPowerBatteries::thresholdOn(m_bus, ThresholdWriters::batteries(m_sysfsRoot)).isEmpty();
}

void UPowerHandover::switchOff(std::function<void(std::optional<QString>)> done)
{
    const QStringList devices =
        UPowerBatteries::thresholdOn(m_bus, ThresholdWriters::batteries(m_sysfsRoot));
    if (devices.isEmpty()) {
        // Nothing left to hand over (switched off elsewhere meanwhile).
        QTimer::singleShot(0, this, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    struct Round {
        qsizetype left;
        std::optional<QString> failure;
        std::function<void(std::optional<QString>)> done;
    };
    // The shared Round is held by every callback, so the counter and the first failure outlive
    // this function until the last reply arrives.
    auto round = std::make_shared<Round>(Round{devices.size(), std::nullopt, std::move(done)});
    for (const QString &path : devices) {
        QDBusMessage call = QDBusMessage::createMethodCall(UPowerBatteries::ServiceName, path,
                                                           UPowerBatteries::DeviceInterface,
                                                           QStringLiteral("EnableChargeThreshold"));
        // The one argument false switches the threshold off on that battery object.
        call << false;
        call.setInteractiveAuthorizationAllowed(true);
        qCDebug(lcClient, "UPower %s: EnableChargeThreshold(false)", qPrintable(path));
        // A person may be typing a password meanwhile.
        auto *watcher = new QDBusPendingCallWatcher(
            m_bus.asyncCall(call, ChargeBus::interactiveCommandWaitMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, round, watcher, path] {
            watcher->deleteLater();
            if (watcher->isError()) {
                const QDBusError error = watcher->error();
                qCWarning(lcClient, "UPower %s: %s (%s)", qPrintable(path),
                          qPrintable(error.name()), qPrintable(error.message()));
                // Only the first failure is kept, so with several batteries the message names one
                // cause.
                if (!round->failure)
                    round->failure = describe(error);
            }
            // Only the last reply goes on: with two batteries, left drops from 2 to 1 and returns,
            // then from 1 to 0 and checks.
            if (--round->left > 0)
                return;
            // Only what UPower says afterwards counts as done.
            if (!round->failure && thresholdOn())
                round->failure = L("UPower meldet seine Ladeschwelle weiterhin als "
                                   "eingeschaltet.");
            round->done(round->failure);
        });
    }
}

QString UPowerHandover::describe(const QDBusError &error)
{
    const QString refused =
        L("UPower hat das Ausschalten seiner Ladeschwelle nicht erlaubt (keine Berechtigung, "
          "oder die Anmeldung wurde abgebrochen).");
    // A refusal may also come as UPower's own error naming the authorisation.
    if (error.name() == ChargeErrors::InteractiveAuthorizationRequired ||
        error.name().endsWith(QLatin1String("NotAuthorized")) ||
        error.message().startsWith(QLatin1String("Not Authorized"), Qt::CaseInsensitive))
        return refused;
    switch (error.type()) {
    case QDBusError::AccessDenied:
        return refused;
    // A missing reply leaves the state unknown, so the text says the threshold may still be on.
    case QDBusError::NoReply:
    case QDBusError::Timeout:
        return L("UPower hat nicht rechtzeitig geantwortet; seine Ladeschwelle ist womöglich "
                 "noch eingeschaltet.");
    case QDBusError::ServiceUnknown:
    case QDBusError::Disconnected:
        return L("UPower läuft nicht mehr; seine Ladeschwelle wurde nicht ausgeschaltet.");
    default:
        break;
    }
    // Any other error passes UPower's own message into the text.
    return L("UPower konnte seine Ladeschwelle nicht ausschalten: %@", error.message());
}
