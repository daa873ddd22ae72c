// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReadyRun.h"

#include "CalendarAgeing.h"
#include "Laptop.h"
#include "SimScript.h"
#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/ChargeLimit.h"
#include "platform/ChargeClientFactory.h"
#include "platform/SysfsBatteryRegistry.h"
#include "policy/ChargeRateLog.h"
#include "policy/History.h"
#include "policy/Notifier.h"
#include "settings/Prefs.h"
#include "support/BoundSettings.h"
#include "support/FakeNotificationCenter.h"
#include "support/FixedClock.h"
#include "support/ServiceRig.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <utility>

ReadyRun::ReadyRun(ServiceRig &rig, const PlugPattern &pattern, bool readyBy)
    : m_rig(rig), m_pattern(pattern), m_readyBy(readyBy)
{
}

void ReadyRun::recordNight(const QDateTime &from, const QDateTime &to)
{
    m_nightFrom = from;
    m_nightTo = to;
}

std::optional<ReadyRun::Figures> ReadyRun::run(QString *error)
{
    m_rig.renew(); // a new tree and state folder, the service not yet started
    QTemporaryDir home;
    BoundSettings settings(home.filePath(QStringLiteral("config/Voltquill/settings.json")));
    Prefs::setScheduleOn(true);
    Prefs::setScheduleEve(true);
    Prefs::setScheduleEveHour(PlugPattern::eveningHour);
    // Every weekday gets the pattern's limit, and with m_readyBy also its ready time. Weekdays
    // without a departure pass an empty optional.
    for (qint64 day = 1; day <= 7; ++day) {
        Prefs::setScheduleDay(day, PlugPattern::limit(day));
        if (m_readyBy)
            Prefs::setReadyDay(day, PlugPattern::readyBy(day));
    }

    const QString root = m_rig.sysfs().root();
    Laptop laptop({.root = root});
    if (!laptop.create(error))
        return std::nullopt;
    SimScript script(laptop);
    // The laptop starts at 70 % with the adapter in, before the service is started.
    script.feed(QStringLiteral("level 70"));
    script.feed(QStringLiteral("plug"));
    if (!m_rig.service().start()) {
        *error = QStringLiteral("Der Ladedienst startet nicht: %1")
                     .arg(m_rig.service().endDescription());
        return std::nullopt;
    }

    // The agent's clock starts at the pattern's start and is moved only by this loop.
    FixedClock clock;
    clock.at = m_pattern.start();
    SysfsBatteryRegistry registry(root);
    ChargeLimit chargeLimit(ChargeClientFactory::create(m_rig.connection(), root));
    AppState state(chargeLimit, registry, clock);
    FakeNotificationCenter center;
    Notifier notifier(center);
    const QString data = home.filePath(QStringLiteral("data"));
    History history(data);
    ChargeRateLog rateLog(data);
    AppDelegate delegate(
        {.state = state, .notifier = notifier, .history = history, .chargeRate = &rateLog});

    Figures figures;
    QElapsedTimer elapsed;
    elapsed.start();
    delegate.applicationDidFinishLaunching();
    CalendarAgeing ageing(celsius);
    qsizetype nextEvent = 0;
    qsizetype nextDeparture = 0;
    // Starts true, so departures before the first evening hour count as plugged in the evening
    // before.
    bool pluggedByEvening = true;
    // Baseline for counting threshold changes, so the value already written before the loop is not
    // counted.
    int threshold = laptop.endThresholdWritten();
    const auto tick = [&] {
        delegate.tick();
        ++figures.ticks;
    };
    const QList<PlugPattern::Event> &events = m_pattern.events();
    const QList<PlugPattern::Departure> &departures = m_pattern.departures();
    while (clock.at < m_pattern.end()) {
        const QDateTime now = clock.at;
        // Steps of 30 s from a whole hour hit the evening hour exactly, so this snapshot is taken
        // once per simulated day.
        if (now.time() == QTime(PlugPattern::eveningHour, 0))
            pluggedByEvening = laptop.plugged();
        // A departure is recorded at the first step at or after its time, before that step's
        // events are fed. With a departure and an unplug at the same time, the level is taken
        // while still plugged in.
        for (; nextDeparture < departures.size() && departures.at(nextDeparture).at <= now;
             ++nextDeparture)
            figures.departures.append(
                {now, laptop.level(), departures.at(nextDeparture).limit, pluggedByEvening});
        bool happened = false;
        for (; nextEvent < events.size() && events.at(nextEvent).at <= now; ++nextEvent) {
            for (const QString &command : events.at(nextEvent).commands)
                script.feed(command);
            happened = true;
        }
        // A plug change or wake-up gets its own tick at once, provided the laptop is awake after
        // the commands.
        if (happened && !laptop.asleep())
            tick();
        // One night sample every five minutes, on the whole minute, only within the recorded span.
        if (now >= m_nightFrom && now <= m_nightTo && now.time().minute() % 5 == 0 &&
            now.time().second() == 0)
            figures.night.append({now, laptop.level(), laptop.endThresholdWritten()});

        // The week index grows the list on demand, so weeklyHours has one entry per week reached.
        const int week = static_cast<int>(m_pattern.start().daysTo(now) / 7);
        while (figures.weeklyHours.size() <= week)
            figures.weeklyHours.append(0);
        // Each step at 95 % or more adds 30/3600 of an hour.
        if (laptop.level() >= 95)
            figures.weeklyHours[week] += stepSeconds / 3600.0;
        // The level before the step stands for the whole 30 s.
        ageing.add(laptop.level(), stepSeconds);

        laptop.step(stepSeconds);
        clock.at = now.addSecs(stepSeconds);
        // A step that had an event can therefore tick twice: once for the event and once for the
        // elapsed time.
        if (!laptop.asleep())
            tick();
        // Counts every change of the written end threshold seen between steps.
        if (const int written = laptop.endThresholdWritten(); written != threshold) {
            threshold = written;
            ++figures.thresholdChanges;
        }
        // The first error the agent reports ends the run, stamped with its simulated time.
        if (state.error()) {
            *error = QStringLiteral("Der Agent meldet am %1: %2")
                         .arg(clock.at.toString(Qt::ISODate), *state.error());
            return std::nullopt;
        }
    }
    figures.realSeconds = elapsed.elapsed() / 1000.0;
    for (const double hours : std::as_const(figures.weeklyHours))
        figures.hours += hours;
    // Three years as 1095.75 days.
    figures.capacityAfterThreeYears = ageing.capacityAfter(3 * 365.25);
    figures.rate = rateLog.rate();
    for (const QString &post : std::as_const(center.posts))
        figures.readyNotices += post.startsWith(QStringLiteral("ready|"));
    // Reached only after a completed run.
    m_rig.service().stop();
    return figures;
}
