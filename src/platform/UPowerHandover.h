// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QDBusError;

// Hands the charge threshold from UPower to Voltquill. UPower with its
// threshold on writes its own thresholds at its start and after every resume;
// switched off (EnableChargeThreshold(false) on its battery objects) it leaves
// them alone. The call is made as the user with interactive authorisation
// allowed, so polkit decides under UPower's own action
// (org.freedesktop.UPower.enable-charging-limit) and the desktop's polkit
// agent may ask for a password; the event loop runs on meanwhile.
class UPowerHandover : public QObject
{
    Q_OBJECT
public:
    // `bus`: where UPower is (the system bus); `sysfsRoot`: our batteries.
    UPowerHandover(QDBusConnection bus, QString sysfsRoot, QObject *parent = nullptr);

    // UPower keeps a threshold on one of our batteries.
    bool thresholdOn() const;
    // Switches UPower's threshold off on each of our batteries where it is
    // on, then reads back. `done` hears, later and on the main thread,
    // nothing when UPower's threshold is off on every one, else why not in
    // German.
    void switchOff(std::function<void(std::optional<QString> failure)> done);

    static QString describe(const QDBusError &error);

private:
    QDBusConnection m_bus;
    QString m_sysfsRoot;
};
