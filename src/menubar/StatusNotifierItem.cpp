// SPDX-License-Identifier: GPL-3.0-or-later
#include "menubar/StatusNotifierItem.h"

#include "menubar/ButtonImage.h"
#include "menubar/DesktopNames.h"
#include "menubar/SlotPictures.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace
{
// The watcher's bus name and interface name are the same string, used both to watch for it and to
// call it.
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuPath = QStringLiteral("/MenuBar");
} // namespace

StatusNotifierItem::StatusNotifierItem(const MenuRows &rows, DBusMenu::Handlers menuHandlers,
                                       Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_menu(rows, std::move(menuHandlers))
{
    registerSniTypes();
    // Only appearance is watched: a watcher that appears, such as a restarted panel's, triggers
    // registerWithWatcher again. The bus for the watch is set in publish.
    m_watcherWatch.setWatchMode(QDBusServiceWatcher::WatchForRegistration);
    m_watcherWatch.addWatchedService(watcherService);
    connect(&m_watcherWatch, &QDBusServiceWatcher::serviceRegistered, this,
            &StatusNotifierItem::registerWithWatcher);
    // Long enough for the host to finish setting up after its read.
    m_labelAgain.setSingleShot(true);
    // The delay between a host's first read of the label and its re-announcement.
    m_labelAgain.setInterval(std::chrono::milliseconds(300));
    connect(&m_labelAgain, &QTimer::timeout, this, &StatusNotifierItem::reannounceLabel);
}

StatusNotifierItem::~StatusNotifierItem()
{
    // The object path and the bus name are released only when publish got as far as owning a name.
    m_menu.withdraw();
    if (!m_service.isEmpty()) {
        m_bus.unregisterObject(itemPath);
        m_bus.unregisterService(m_service);
    }
}

bool StatusNotifierItem::publish(int number, QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    // Stored before registering the name, so even a failed publish leaves the watch on this bus.
    m_bus = bus;
    m_watcherWatch.setConnection(bus);
    // Built from pid and number: pid 4321 with number 2 gives org.kde.StatusNotifierItem-4321-2.
    const QString name = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(number);
    if (!bus.registerService(name))
        return false;
    // Kept once the name is owned, so the destructor releases it even if registering the paths
    // fails next.
    m_service = name;
    if (!bus.registerObject(itemPath, this, QDBusConnection::ExportScriptableContents) ||
        !m_menu.publish(bus, menuPath))
        return false;
    // Also called whenever a watcher appears; without a watcher, the call goes nowhere until one
    // registers.
    registerWithWatcher();
    return true;
}

void StatusNotifierItem::registerWithWatcher()
{
    if (m_service.isEmpty())
        return;
    // Cleared so the first host read after this registration arms the re-announcement again.
    m_labelRead = false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService,
        QStringLiteral("RegisterStatusNotifierItem"));
    call << m_service;
    // No reply is awaited; a refused registration is not retried here.
    m_bus.asyncCall(call);
}

QDBusObjectPath StatusNotifierItem::menu() const
{
    return QDBusObjectPath(menuPath);
}

bool StatusNotifierItem::desktopShowsLabel(const QString &currentDesktop)
{
    // The panels known to draw XAyatanaLabel beside the icon.
    for (const char *name : {"GNOME", "ubuntu", "MATE", "Unity"})
        if (DesktopNames::contains(currentDesktop, QLatin1String(name)))
            return true;
    return false;
}

bool StatusNotifierItem::desktopOpensMenuOnRefusal(const QString &currentDesktop)
{
    return DesktopNames::contains(currentDesktop, QLatin1String("KDE"));
}

void StatusNotifierItem::setPictures(std::shared_ptr<const SlotPictures> pictures, qreal opacity)
{
    QList<SniPixmap> pixmaps;
    // One pixmap per slot side, in the order of Options::slotPixels, each faded by the same
    // opacity. NewIcon is sent even when the pictures did not change.
    for (const int side : m_options.slotPixels)
        pixmaps << SniPixmap::fromImage(ButtonImage::faded(pictures->at(side), opacity));
    m_pixmaps = std::move(pixmaps);
    Q_EMIT NewIcon();
}

void StatusNotifierItem::setToolTip(const QString &title, const QString &text)
{
    // Unchanged text sends no signal, so repeated updates do not make the host read the tooltip
    // again.
    if (m_toolTip.title == title && m_toolTip.text == text)
        return;
    m_toolTip.title = title;
    m_toolTip.text = text;
    Q_EMIT NewToolTip();
}

void StatusNotifierItem::setLabel(const QString &label, const QString &guide)
{
    // Unchanged label and guide send nothing; reannounceLabel sends its own signals on purpose.
    if (m_label == label && m_guide == guide)
        return;
    m_label = label;
    m_guide = guide;
    Q_EMIT XAyatanaNewLabel(label, guide);
}

QString StatusNotifierItem::hostLabel() const
{
    // Both members are mutable because a property getter is const. Only the first read after a
    // registration starts the timer.
    if (!m_labelRead) {
        m_labelRead = true;
        m_labelAgain.start();
    }
    return m_label;
}

void StatusNotifierItem::reannounceLabel()
{
    // An empty label has nothing to re-send.
    if (m_label.isEmpty())
        return;
    // The extension skips a value equal to the one it holds.
    Q_EMIT XAyatanaNewLabel({}, {});
    Q_EMIT XAyatanaNewLabel(m_label, m_guide);
}

void StatusNotifierItem::popUp(int x, int y)
{
    // Does nothing when popUpAt is empty, as on Wayland.
    if (m_options.popUpAt)
        m_options.popUpAt(QPoint(x, y));
}

// A host that honours ItemIsMenu opens the dbusmenu itself; one that calls
// these instead gets the same menu at the pointer.
void StatusNotifierItem::Activate(int x, int y)
{
    // Only calls that come over the bus are refused; the NotSupported error is what makes a KDE
    // panel open the dbusmenu itself.
    if (m_options.refuseActivate && calledFromDBus()) {
        sendErrorReply(QDBusError::NotSupported, QStringLiteral("Das Symbol ist ein Menü."));
        return;
    }
    popUp(x, y);
}

void StatusNotifierItem::ContextMenu(int x, int y)
{
    popUp(x, y);
}

// Accepted and ignored, so hosts that call them get a normal reply.
void StatusNotifierItem::SecondaryActivate(int, int) {}

void StatusNotifierItem::Scroll(int, const QString &) {}

void StatusNotifierItem::ProvideXdgActivationToken(const QString &) {}
