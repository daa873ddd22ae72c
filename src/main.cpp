// SPDX-License-Identifier: GPL-3.0-or-later
// The agent: wires the core to the Linux adapters and the user interface.
#include "Version.h"
#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/ChargeLimit.h"
#include "app/L.h"
#include "app/SystemClock.h"
#include "menubar/StatusItem.h"
#include "platform/AutostartLoginItem.h"
#include "platform/ChargeClientFactory.h"
#include "platform/DesktopSettingsPanes.h"
#include "platform/FontSetup.h"
#include "platform/FreedesktopNotificationCenter.h"
#include "platform/LinuxSystemEvents.h"
#include "platform/SingleInstance.h"
#include "platform/StatusNotifierHost.h"
#include "platform/SysfsBatteryRegistry.h"
#include "platform/UPowerHandover.h"
#include "policy/ChargeRateLog.h"
#include "policy/History.h"
#include "policy/Notifier.h"
#include "settings/ConfigPaths.h"
#include "settings/Prefs.h"
#include "shared/QtTranslation.h"
#include "shared/SysfsPaths.h"
#include "shared/ThresholdWriters.h"
#include "window/SettingsWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

namespace
{
// Options first, without a display: --help and --version answer on any terminal,
// and a wrong option ends here, before the agent claims the session.
void parseOptions(int argc, char *argv[])
{
    // The QCoreApplication exists only inside this function, so options are read without a
    // display. It is gone before run() builds the QApplication. process() ends the program itself
    // for --help, --version or an unknown option, so run() is reached only with accepted
    // arguments.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("voltquill"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VOLTQUILL_VERSION));
    // Installed before the parser is built, so the parser's own help and error texts can come out
    // translated.
    QtTranslation::install(app);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Voltquill hält das Ladelimit des Akkus: Symbol und Menü im Tray, "
                       "Zeitplan nach Wochentagen, Mitteilungen und Akkuverlauf.\n"
                       "Ein zweiter Start zeigt das Einstellungsfenster des laufenden Voltquill."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);
}

int run(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Voltquill"));
    QApplication::setApplicationVersion(QStringLiteral(VOLTQUILL_VERSION));
    // The desktop entry's id: desktops take the window's icon and name from it.
    QApplication::setDesktopFileName(QStringLiteral("org.voltquill.Voltquill"));
    // The agent lives in the tray and has no main window; without this, closing the settings
    // window would end the event loop while the icon is still shown.
    QApplication::setQuitOnLastWindowClosed(false);
    QtTranslation::install(app);

    // One agent per session: a second start shows the running agent's window.
    SingleInstance instance(QDBusConnection::sessionBus());
    // The claim comes before settings, batteries or the bus services are touched. A second start
    // hands over to the running agent and returns 0 having changed nothing. Failed means the name
    // is held by an agent that did not answer.
    switch (instance.claim()) {
    case SingleInstance::Claim::Owner:
        break;
    case SingleInstance::Claim::HandedOver:
        return 0;
    case SingleInstance::Claim::Failed:
        std::fputs("voltquill: Voltquill läuft schon, antwortet aber nicht.\n", stderr);
        return 1;
    }
    // Only the agent that owns the session loads the string table.
    loadStringTable();

    // The store is declared before everything that may read Prefs, so it is destroyed after all of
    // them.
    SettingsStore settings(ConfigPaths::configDir() + QStringLiteral("/settings.json"));
    Prefs::bind(&settings);

    // Read once and passed to the battery registry, the system events and the UPower hand-over, so
    // all three look at the same tree.
    const QString sysfsRoot = SysfsPaths::sysfsRoot();
    SystemClock clock;
    SysfsBatteryRegistry registry(sysfsRoot);
    ChargeLimit chargeLimit(ChargeClientFactory::create());
    // AppState is declared after chargeLimit, registry and clock, so it is destroyed before them.
    AppState state(chargeLimit, registry, clock);

    FreedesktopNotificationCenter notificationCenter;
    Notifier notifier(notificationCenter);
    History history(ConfigPaths::dataHome());
    ChargeRateLog chargeRate(ConfigPaths::dataHome());
    AutostartLoginItem loginItem(ConfigPaths::configHome(), QApplication::applicationFilePath());
    LinuxSystemEvents events(sysfsRoot, SysfsPaths::isMoved());

    DesktopSettingsPanes panes(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    UPowerHandover upower(QDBusConnection::systemBus(), sysfsRoot);
    // The status item starts without a window because the window's onIconChange needs the status
    // item; setWindow below joins the two once both exist.
    StatusItem statusItem(
        state, nullptr,
        {.statusNotifierHost = &StatusNotifierHost::isRegistered,
         .glyphCacheFile = ConfigPaths::cacheHome() + QStringLiteral("/Voltquill/icon-glyphs.json"),
         .fontSetup = FontSetup::stamp()});
    SettingsWindow window(
        {.state = state,
         .history = history,
         .notifier = notifier,
         .notificationsDenied =
             [&notificationCenter](std::function<void(bool)> done) {
                 // The answer arrives through a callback. Only Denied counts as denied, so an
                 // undecided status does not.
                 notificationCenter.authorizationStatus([done = std::move(done)](auto status) {
                     done(status == NotificationCenter::AuthorizationStatus::Denied);
                 });
             },
         .loginItem = &loginItem,
         .panes = &panes,
         .onIconChange = [&statusItem] { statusItem.updateStatusItem(); },
         .quit = &QCoreApplication::quit,
         // UPower is asked once for both the note and the hand-over button.
         .otherThresholdWriters =
             [&upower] {
                 // UPower is asked once per call, and the same answer feeds both the note from
                 // describe() and the flag beside it.
                 const bool upowerOn = upower.thresholdOn();
                 return OtherThresholdWriters{
                     ThresholdWriters::describe(
                         ThresholdWriters::tlpSettings(ThresholdWriters::configRoot()), upowerOn),
                     upowerOn};
             },
         .switchOffUPowerThreshold =
             [&upower](std::function<void(std::optional<QString>)> done) {
                 upower.switchOff(std::move(done));
             }});
    // Only now does the window exist, so the status item can be given it.
    statusItem.setWindow(&window);

    // Built last, after every part it is given, so it is destroyed first.
    AppDelegate delegate({.state = state,
                          .notifier = notifier,
                          .history = history,
                          .loginItem = &loginItem,
                          .events = &events,
                          .item = &statusItem,
                          .window = &window,
                          .chargeRate = &chargeRate});
    // Quitting from the menu or the window ends the event loop; the parts above
    // are then destroyed in reverse order, so nothing needs the delegate for it.
    QObject::connect(&statusItem, &StatusItem::quitRequested, &app, &QCoreApplication::quit);
    // A second start reaches this agent through the instance, and the request is handled as a
    // reopen.
    instance.setReopenHandler([&delegate] { delegate.applicationShouldHandleReopen(); });
    // Queued, so applicationDidFinishLaunching runs only once exec() has started the event loop,
    // not while the objects above are being built.
    QMetaObject::invokeMethod(&delegate, &AppDelegate::applicationDidFinishLaunching,
                              Qt::QueuedConnection);
    // Returns when quit() ends the loop; the locals above are then destroyed in reverse order of
    // declaration.
    return QApplication::exec();
}
} // namespace

int main(int argc, char *argv[])
{
    // parseOptions may end the process. run() gets the same argc and argv again because
    // QApplication reads its own options from them.
    parseOptions(argc, argv);
    return run(argc, argv);
}
