// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ChargePropertyCache.h"

#include <QDBusConnectionInterface>

namespace
{
const QString CurrentLimit = QStringLiteral("CurrentLimit");
const QString Enabled = QStringLiteral("Enabled");
const QString Suspended = QStringLiteral("Suspended");
const QString FirmwareIgnores = QStringLiteral("FirmwareIgnoresLimit");
} // namespace

ChargePropertyCache::ChargePropertyCache(QDBusConnection bus, const QString &service,
                                         const QString &path, const QString &interface,
                                         QObject *parent)
    : QObject(parent), m_bus(bus), m_service(service), m_interface(interface),
      m_watcher(service, bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                ownerChanged(newOwner);
            });
    // The slot is matched by its string signature, so the parameter list must stay (QString,
    // QVariantMap, QStringList); only signals from this service and path reach it, and
    // propertiesChanged filters the interface itself.
    bus.connect(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("PropertiesChanged"), this,
                SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

void ChargePropertyCache::store(const QVariantMap &properties)
{
    // Asked of the bus, not taken from the reply: Qt 6.8 leaves a blocking
    // call's reply without its sender, and an empty owner would make the
    // news of the service's start drop what was just read.
    m_owner = m_bus.interface()->serviceOwner(m_service);
    // A missing property reads as an invalid QVariant, so checking isValid tells absence apart
    // from a real false or zero.
    const QVariant limit = properties.value(CurrentLimit);
    const QVariant enabled = properties.value(Enabled);
    if (!limit.isValid() || !enabled.isValid()) {
        m_values.reset();
        return;
    }
    // Without the property a suspension cannot be ruled out.
    const QVariant suspended = properties.value(Suspended);
    // A missing FirmwareIgnoresLimit reads as 0 through the invalid QVariant, while a missing
    // Suspended counts as suspended.
    m_values = Values{static_cast<quint8>(limit.toUInt()), enabled.toBool(),
                      !suspended.isValid() || suspended.toBool(),
                      static_cast<quint8>(properties.value(FirmwareIgnores).toUInt())};
}

void ChargePropertyCache::ownerChanged(const QString &newOwner)
{
    // A service that left drops the values only if a suspension was in force; a new owner drops
    // them unless it is the one store recorded. For example, store records ":1.42" and the late
    // news of ":1.42" starting keeps them, while ":1.57" drops them.
    if (newOwner.isEmpty() ? m_values && m_values->suspended : newOwner != m_owner)
        m_values.reset();
}

void ChargePropertyCache::propertiesChanged(const QString &interface, const QVariantMap &changed,
                                            const QStringList &invalidated)
{
    // A partial update cannot build complete values, so with nothing cached the signal is ignored
    // and the next read does a full GetAll.
    if (interface != m_interface || !m_values)
        return;
    // An invalidated property carries no new value, so the whole set is dropped rather than
    // keeping a stale field.
    if (invalidated.contains(CurrentLimit) || invalidated.contains(Enabled) ||
        invalidated.contains(Suspended)) {
        m_values.reset();
        return;
    }
    // Only the properties present in the signal are updated; the rest keep their cached values.
    if (const QVariant limit = changed.value(CurrentLimit); limit.isValid())
        m_values->currentLimit = static_cast<quint8>(limit.toUInt());
    if (const QVariant enabled = changed.value(Enabled); enabled.isValid())
        m_values->enabled = enabled.toBool();
    if (const QVariant suspended = changed.value(Suspended); suspended.isValid())
        m_values->suspended = suspended.toBool();
    if (const QVariant ignores = changed.value(FirmwareIgnores); ignores.isValid())
        m_values->firmwareIgnores = static_cast<quint8>(ignores.toUInt());
}
