// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"

#include "app/AgentLog.h"
#include "app/AppState.h"
#include "app/ChargeLimit.h"
#include "app/Clock.h"
#include "app/LoginItem.h"
#include "app/StatusItemView.h"
#include "app/SystemEvents.h"
#include "app/WindowView.h"
#include "policy/ChargeRateLog.h"
#include "policy/History.h"
#include "policy/Notifier.h"
#include "policy/Scheduler.h"
#include "settings/Prefs.h"

AppDelegate::AppDelegate(Parts parts, QObject *parent) : QObject(parent), m_parts(parts)
{
    // The loop polls every 30 s. When SystemEvents is given, powerSourceChanged and didWake add
    // ticks in between.
    m_timer.setInterval(30'000);
    // Whole-second accuracy is enough for a 30 s poll.
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AppDelegate::tick);
}

void AppDelegate::applicationDidFinishLaunching()
{
    // Set up before the first tick, because every tick hands readings to the notifier.
    m_parts.notifier.setup();
    if (m_parts.loginItem && m_parts.loginItem->isEnabled())
        m_parts.loginItem->registerItem();
    const QDateTime now = state().clock().now();
    // The rate is learned before the schedule runs, so readiness() carries it into the first plan.
    learnChargeRate(now);
    state().applySchedule(now);
    m_parts.history.record(state().battery(), now);
    if (m_parts.item)
        m_parts.item->updateStatusItem();
    // The timer starts only here, so no tick runs before the launch state above exists.
    m_timer.start();
    if (m_parts.events) {
        connect(m_parts.events, &SystemEvents::powerSourceChanged, this, &AppDelegate::tick);
        connect(m_parts.events, &SystemEvents::didWake, this, &AppDelegate::tick);
        m_parts.events->start();
    }
    // Asked once at launch; later code reads the stored flag instead of asking the service again.
    state().setCanHoldLimit(state().chargeLimit().isSupported());
    // The window opens when the laptop cannot hold a limit or the status icon is switched off in
    // the preferences.
    if (!state().canHoldLimit() || !Prefs::showIcon()) {
        if (m_parts.window)
            m_parts.window->showWindow();
    }
}

void AppDelegate::tick()
{
    // Snapshot taken before refresh(), so the notifier can compare the previous reading with the
    // new one.
    const BatteryInfo old = state().battery();
    // One reading of the clock a tick: each converts to local time anew.
    const QDateTime now = state().clock().now();
    // The schedule runs before refresh(), so the reading below already reports any limit it just
    // set.
    state().applySchedule(now);
    state().refresh();
    qCDebug(lcAgent, "tick: %lld %%%s%s, limit %lld %%%s", state().battery().percent,
            state().battery().pluggedIn ? ", plugged in" : "",
            state().battery().isCharging ? ", charging" : "", state().limit(),
            state().engaged() ? ", engaged" : "");
    // The notifier gets the limit and the engaged flag to judge the new reading against them.
    m_parts.notifier.evaluate(old, state().battery(), state().limit(), state().engaged());
    m_parts.notifier.firmwareIgnores(state().firmwareIgnoredLimit());
    const std::optional<ReadyPlan> plan =
        Scheduler::readyPlan(now, state().options(), state().readiness());
    // Beside applySchedule(): the service keeps the plan's start when the
    // agent cannot (closed, or the laptop asleep); sent only when it changes.
    m_handover.update(plan, now, state().chargeLimit());
    m_parts.notifier.readyMissed(plan, now, state().battery().pluggedIn);
    wakeServiceOnOvershoot();
    learnChargeRate(now);
    m_parts.history.record(state().battery(), now);
    if (m_parts.item)
        m_parts.item->refreshButton();
}

bool AppDelegate::applicationShouldHandleReopen()
{
    if (m_parts.window)
        m_parts.window->showWindow();
    return true;
}

void AppDelegate::wakeServiceOnOvershoot()
{
    // The service watches whether a firmware charges past the limit only
    // while it runs; one that left when idle is started by a call.
    const AppState &s = state();
    const BatteryInfo &b = s.battery();
    // Example: with limit 80 the call is made at 83 % but not at 82 %. Once a firmware overshoot
    // is recorded (firmwareIgnoredLimit() non-zero), no further call is made.
    if (b.pluggedIn && b.isCharging && s.engaged() && s.limit() <= 99 &&
        b.percent > s.limit() + 2 && s.firmwareIgnoredLimit() == 0)
        s.chargeLimit().isSupported();
}

void AppDelegate::learnChargeRate(const QDateTime &now)
{
    // Without a log, the rate held in AppState stays unchanged.
    if (!m_parts.chargeRate)
        return;
    m_parts.chargeRate->record(state().battery(), now);
    state().setChargeRate(m_parts.chargeRate->rate());
}
