// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppState.h"
#include "app/Clock.h"
#include "app/L.h"
#include "policy/Scheduler.h"
#include "settings/Defaults.h"
#include "settings/Key.h"
#include "settings/Prefs.h"

// The joining pieces " – ", " (" and ")" are not texts of their own and stay
// outside the string table.
namespace
{
const QString dash = QStringLiteral(" – ");

QString inParentheses(const QString &text)
{
    return QStringLiteral(" (") + text + u')';
}
} // namespace

QString AppState::statusLine() const
{
    const BatteryInfo &b = m_battery;
    if (!b.hasBattery)
        return L("Kein Akku gefunden");
    QString line = L("Akku %d %%", b.percent);
    if (b.isCharging) {
        line += dash + L("lädt");
        // Example: 95 minutes become "1:35 h bis voll".
        if (b.minutesRemaining) {
            const qint64 m = *b.minutesRemaining;
            line += inParentheses(L("%d:%02d h bis voll", m / 60, m % 60));
        }
        return line;
    }
    // The first matching case wins. Example with an engaged limit of 80: 82 % reads as slowly
    // sinking, 79 to 81 % as held, and 75 % as plugged in but not charging.
    QString activity;
    if (!b.pluggedIn)
        activity = L("Akkubetrieb");
    else if (b.fullyCharged)
        activity = L("voll geladen");
    else if (m_limit <= 99 && m_engaged && m_limit + 1 < b.percent)
        activity = L("sinkt langsam auf %d %%", m_limit);
    else if (m_limit <= 99 && m_engaged && b.percent >= m_limit - 1)
        activity = L("Limit erreicht, hält");
    else
        activity = L("am Netzteil, lädt nicht");
    line += dash + activity;
    // When not charging, the remaining minutes are shown without "bis voll".
    if (b.minutesRemaining) {
        const qint64 m = *b.minutesRemaining;
        line += inParentheses(L("%d:%02d h", m / 60, m % 60));
    }
    return line;
}

std::optional<QString> AppState::authorizationLine() const
{
    if (!m_awaitingAuthorization)
        return std::nullopt;
    return L("Wartet auf die Anmeldung als Administrator …");
}

QString AppState::limitLine() const
{
    // 100 or more means no limit, whatever engaged says.
    if (m_limit >= 100)
        return L("Ladelimit aus (lädt auf 100 %)");
    // The firmware holds its own value, which some models set higher.
    if (m_engaged && m_firmwareMode)
        return L("Schonmodus der Firmware aktiv (etwa %d %%)", m_limit);
    if (m_engaged)
        return L("Ladelimit %d %% aktiv", m_limit);
    // Not engaged: the limit is kept but suspended for one full charge.
    return L("Limit %d %% – lädt einmalig voll", m_limit);
}

std::optional<QString> AppState::firmwareLine() const
{
    // Only a real limit from 1 to 99 gets a warning; 0 means none seen.
    if (m_firmwareIgnored < 1 || m_firmwareIgnored > 99)
        return std::nullopt;
    return L("⚠ Die Firmware hält das Ladelimit nicht ein (Akku lädt über %d %%).",
             m_firmwareIgnored);
}

std::optional<QString> AppState::scheduleLine() const
{
    if (!Prefs::scheduleOn())
        return std::nullopt;
    // A ready-by plan, when one exists, replaces the plain day limit in this line.
    const QDateTime now = m_clock.now();
    if (const std::optional<ReadyPlan> plan = Scheduler::readyPlan(now, options(), readiness()))
        return readyLine(*plan, now);
    // effectiveDay() may fall on the next local date, and the wording then names tomorrow.
    const QDateTime day = Scheduler::effectiveDay(now);
    const qint64 limit = Scheduler::limit(day, options());
    if (day.toLocalTime().date() == now.toLocalTime().date())
        return L("Zeitplan: heute %d %%", limit);
    return L("Zeitplan: ab jetzt für morgen %d %%", limit);
}

QString AppState::readyLine(const ReadyPlan &plan, const QDateTime &now) const
{
    // Times are converted to local time and shown as HH:mm.
    const QString ready = clockTime(plan.readyAt.toLocalTime().time());
    // Example: a plan for 90 ready at 07:30 gives "90 % bis 07:30". The suffix names the start
    // time while the plan holds and the shown limit is below plan.limit; otherwise it says the
    // plan is late, or else that charging is running.
    QString line =
        plan.limit >= 100 ? L("Voll bis %@", ready) : L("%d %% bis %@", plan.limit, ready);
    // A higher limit picked in the menu meanwhile charges already.
    if (plan.holds(now) && m_limit < plan.limit)
        line += dash + L("Laden beginnt um %@", clockTime(plan.startAt.toLocalTime().time()));
    else if (plan.late)
        line += dash + L("nicht mehr ganz erreichbar");
    else
        line += dash + L("Laden läuft");
    // Set by the scheduler when its plan rests on the cautious rate estimate.
    if (plan.cautious)
        line += inParentheses(L("Ladetempo vorsichtig geschätzt"));
    return line;
}
