// SPDX-License-Identifier: GPL-3.0-or-later
#include "policy/Notifier.h"

#include "app/L.h"
#include "settings/Defaults.h"
#include "settings/Key.h"
#include "settings/Prefs.h"

#include <algorithm>

Notifier::Notifier(NotificationCenter &center) : m_center(center) {}

void Notifier::setup()
{
    // Permission is asked only when at least one of the three rules is switched on.
    if (Prefs::notifyLimit() || Prefs::notifyLow() || Prefs::notifyAdapter())
        requestPermission();
}

void Notifier::requestPermission(std::function<void(bool)> completion)
{
    // The completion is moved into the callback and called only when one was given.
    m_center.requestAuthorization([completion = std::move(completion)](bool granted) {
        if (completion)
            completion(granted);
    });
}

void Notifier::send(const QString &title, const QString &body, const QString &id)
{
    m_center.add(title, body, id);
}

void Notifier::evaluate(const BatteryInfo &old, const BatteryInfo &now, qint64 limit, bool engaged)
{
    if (!now.hasBattery)
        return;
    // Unplugging rearms the limit and adapter rules and resets the sinking count; the low warning
    // rearms only above threshold plus 5, e.g. threshold 20 needs 26 %, so a level wavering near
    // 20 does not warn again.
    if (!now.pluggedIn) {
        m_limitNotified = false;
        m_adapterChecked = false;
        m_stalledTicks = 0;
        if (now.percent > Prefs::lowThreshold() + 5)
            m_lowNotified = false;
    } else {
        // Any tick on the adapter rearms the low warning.
        m_lowNotified = false;
    }
    limitRule(old, now, limit, engaged);
    lowRule(now);
    // The adapter and sinking rules share the adapter switch and need the adapter plugged in.
    if (!Prefs::notifyAdapter() || !now.pluggedIn)
        return;
    adapterRule(now);
    stalledRule(old, now, limit);
}

void Notifier::limitRule(const BatteryInfo &old, const BatteryInfo &now, qint64 limit, bool engaged)
{
    // A limit above 99 or a suspended limit never fires.
    if (!Prefs::notifyLimit() || !now.pluggedIn || !engaged || limit > 99 || m_limitNotified)
        return;
    const bool reached = old.percent < limit;
    const bool stopped = old.isCharging && !now.isCharging;
    // Fires at or above the limit when the previous reading was below it or charging just stopped,
    // e.g. limit 80 with old 79 and now 80.
    if (now.percent < limit || !(reached || stopped))
        return;
    m_limitNotified = true;
    send(L("Ladelimit erreicht"),
         L("Der Akku ist bei %d %%. Der Laptop läuft jetzt über das Netzteil.", now.percent),
         QStringLiteral("limit"));
}

void Notifier::firmwareIgnores(qint64 ignored)
{
    // A repeated value sends nothing; every new value is stored, including 0 or out-of-range ones,
    // which send nothing but rearm the next report.
    if (ignored == m_firmwareNotified)
        return;
    m_firmwareNotified = ignored;
    if (ignored < 1 || ignored > 99)
        return;
    send(L("Ladelimit wird nicht eingehalten"),
         L("Die Firmware lädt den Akku am Netzteil über das Ladelimit von %d %% hinaus.", ignored),
         QStringLiteral("firmware"));
}

void Notifier::readyMissed(const std::optional<ReadyPlan> &plan, const QDateTime &now,
                           bool pluggedIn)
{
    // Remembering readyAt keeps one notice per ready time across ticks.
    if (!plan || !plan->late || !pluggedIn || plan->holds(now) || !Prefs::notifyLimit() ||
        m_readyMissedFor == plan->readyAt)
        return;
    m_readyMissedFor = plan->readyAt;
    send(L("Nicht rechtzeitig bereit"),
         L("Bis %@ erreicht der Akku %d %% voraussichtlich nicht mehr.",
           clockTime(plan->readyAt.toLocalTime().time()), plan->limit),
         QStringLiteral("ready"));
}

void Notifier::lowRule(const BatteryInfo &now)
{
    if (!Prefs::notifyLow() || now.pluggedIn || m_lowNotified)
        return;
    if (now.percent > Prefs::lowThreshold())
        return;
    m_lowNotified = true;
    QStringList body{L("Noch %d %%.", now.percent)};
    // Example: 95 minutes remaining shows as 1:35.
    if (now.minutesRemaining) {
        const qint64 m = *now.minutesRemaining;
        body << L("Reicht etwa %d:%02d h.", m / 60, m % 60);
    }
    body << L("Bitte Netzteil anschließen.");
    send(L("Niedriger Akkustand"), body.join(u' '), QStringLiteral("low"));
}

void Notifier::adapterRule(const BatteryInfo &now)
{
    // 0 W: the adapter has not reported its power yet.
    if (m_adapterChecked || now.adapterWatts < 1)
        return;
    // Set before the comparison, so one check per plug-in even when the adapter is strong enough.
    m_adapterChecked = true;
    const qint64 minimum = Prefs::adapterMinWatts();
    if (now.adapterWatts >= minimum)
        return;
    send(L("Schwaches Netzteil"),
         L("Angeschlossen: %d W (empfohlen ab %d W). Der Laptop lädt langsam oder entlädt "
           "sich unter Last.",
           now.adapterWatts, minimum),
         QStringLiteral("adapter"));
}

void Notifier::stalledRule(const BatteryInfo &old, const BatteryInfo &now, qint64 limit)
{
    if (now.isCharging) {
        m_stalledTicks = 0;
        return;
    }
    // Within 2 percent of the limit (capped at 100), a drop is not counted, e.g. with limit 80 any
    // level of 78 or more is ignored.
    const qint64 ceiling = std::min<qint64>(limit, 100);
    if (now.percent >= ceiling - 2 || now.percent >= old.percent)
        return;
    // Only the second sinking tick sends; later ones count past 2 and stay silent until charging
    // or unplugging resets the count.
    if (++m_stalledTicks != 2)
        return;
    send(L("Netzteil reicht nicht"),
         L("Trotz Netzteil sinkt der Akku (%d %%). Ein stärkeres Netzteil oder Kabel verwenden.",
           now.percent),
         QStringLiteral("stalled"));
}
