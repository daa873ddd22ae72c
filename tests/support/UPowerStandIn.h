// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusMessage>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

class PrivateBus;

// UPower on a private bus, played by upower_standin.py over a fake sysfs
// tree: its battery objects, their charge-threshold switch and the
// thresholds it writes when switched and after a resume. Ended when the
// stand-in goes.
class UPowerStandIn
{
public:
    struct Device {
        QString path;       // the object path UPower chose
        QString nativePath; // "BAT0" or the supply's sysfs path
        uint type = 2;      // 2: battery
        bool enabled = false;
    };

    explicit UPowerStandIn(const PrivateBus &bus) : m_bus(bus) {}
    ~UPowerStandIn() { stop(); }
    UPowerStandIn(const UPowerStandIn &) = delete;
    UPowerStandIn &operator=(const UPowerStandIn &) = delete;

    // How EnableChargeThreshold answers; Hangs: UPower answers nothing.
    enum class Answer { Done, Refused, StaysOn, Hangs };
    // `refusal`: the D-Bus error a refusal answers with.
    bool start(const QString &sysfsRoot, const QList<Device> &devices, Answer answer = Answer::Done,
               const QString &refusal = QString());
    void stop();

    // UPower's work after a resume: its thresholds written again while on.
    bool resume() const;
    // Each EnableChargeThreshold received: (value, interactive authorisation allowed).
    QList<QPair<bool, bool>> calls() const;
    // A device's ChargeThresholdEnabled as UPower reports it.
    bool enabled(const QString &path) const;

private:
    const PrivateBus &m_bus;
    QProcess m_process;
};
