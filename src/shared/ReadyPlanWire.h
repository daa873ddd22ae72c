// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QMetaType>
#include <QtGlobal>

// The "ready by" plan as the charge service publishes it in its ReadyPlan
// property, D-Bus type (xxy): the start and the ready time in Unix seconds
// and the limit to set at the start. start == 0: no plan.
struct ReadyPlanWire {
    qint64 start = 0;
    qint64 ready = 0;
    uchar limit = 0;

    bool isEmpty() const { return start == 0; }
    bool operator==(const ReadyPlanWire &) const = default;

    // Before the type is marshalled or read from a QDBusArgument.
    static void registerType();
    // From a property value as GetAll hands it over; empty when it is none.
    static ReadyPlanWire fromVariant(const QVariant &value);

    friend QDBusArgument &operator<<(QDBusArgument &argument, const ReadyPlanWire &plan)
    {
        argument.beginStructure();
        argument << plan.start << plan.ready << plan.limit;
        argument.endStructure();
        return argument;
    }
    friend const QDBusArgument &operator>>(const QDBusArgument &argument, ReadyPlanWire &plan)
    {
        argument.beginStructure();
        argument >> plan.start >> plan.ready >> plan.limit;
        argument.endStructure();
        return argument;
    }
};
Q_DECLARE_METATYPE(ReadyPlanWire)

inline void ReadyPlanWire::registerType()
{
    qDBusRegisterMetaType<ReadyPlanWire>();
}

inline ReadyPlanWire ReadyPlanWire::fromVariant(const QVariant &value)
{
    ReadyPlanWire plan;
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentSignature() == QLatin1String("(xxy)"))
            argument >> plan;
    } else if (value.metaType() == QMetaType::fromType<ReadyPlanWire>()) {
        plan = value.value<ReadyPlanWire>();
    }
    return plan;
}
