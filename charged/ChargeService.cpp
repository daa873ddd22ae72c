// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChargeService.h"

#include "BatteryControl.h"
#include "ChargeLog.h"
#include "PolkitAuthority.h"
#include "StateStore.h"
#include "shared/ChargeBus.h"
#include "shared/ChargeErrors.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDateTime>
#include <algorithm>
#include <utility>

namespace
{
const char *verdictName(PolkitAuthority::Verdict verdict)
{
    switch (verdict) {
    case PolkitAuthority::Verdict::Allowed:
        return "allowed";
    case PolkitAuthority::Verdict::ChallengeRequired:
        return "needs authentication";
    case PolkitAuthority::Verdict::NoAnswer:
        return "no answer";
    case PolkitAuthority::Verdict::Denied:
        break;
    }
    return "denied";
}

qint64 nowSecs()
{
    return QDateTime::currentSecsSinceEpoch();
}

// A time as the journal and the refusals say it, in the system's time zone.
QString timeText(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

const QString Login1 = QStringLiteral("org.freedesktop.login1");
const QString Login1Path = QStringLiteral("/org/freedesktop/login1");
const QString Login1Manager = QStringLiteral("org.freedesktop.login1.Manager");
// logind answers at once; a hung one may not hold the service up for long.
constexpr int LogindWaitMs = 1000;
} // namespace

ChargeService::ChargeService(BatteryControl &batteries, const StateStore &store,
                             PolkitAuthority *authority, QDBusConnection bus, QObject *parent)
    : QObject(parent), m_batteries(batteries), m_store(store), m_authority(authority),
      m_bus(std::move(bus)), m_quota(m_bus), m_alarm(m_batteries.sysfsRoot())
{
    ReadyPlanWire::registerType();
    // How the service keeps a plan's start while nobody calls: it stays
    // running while a plan waits (needsWatching()) and wakes itself with
    // this timer. D-Bus activation starts the service only for a call, and a
    // systemd timer would need a transient unit made at each hand-over and
    // cleaned up at each change; a process that stays for the hours until
    // the start costs a few MiB and keeps everything in one place. A QTimer
    // runs on the monotonic clock, which stands still while the laptop
    // sleeps: the timer fires at least every PlanCheckMs and compares with
    // the wall clock, and waking checks at once (afterSleep()).
    m_planTimer.setSingleShot(true);
    connect(&m_planTimer, &QTimer::timeout, this, &ChargeService::planTimeout);
    // An adapter that reads offline only for a moment (a USB-PD source
    // renegotiating, an attribute caught mid-write) was not unplugged.
    m_unplugged.setSingleShot(true);
    m_unplugged.setInterval(100);
    connect(&m_unplugged, &QTimer::timeout, this, [this] {
        if (!m_state.suspended || m_batteries.adapterOnline())
            return;
        // The one full charge is over.
        qCDebug(lcCharge, "adapter still offline: the suspension ends");
        if (const auto failure = commit({m_state.limit, false}))
            qCWarning(lcCharge, "Aussetzen nicht beendet: %s", qPrintable(failure->message));
    });
    bool ok = false;
    const int overshootMs = qEnvironmentVariableIntValue("VOLTQUILL_OVERSHOOT_MS", &ok);
    if (ok && overshootMs > 0)
        m_overshootMs = overshootMs;
    m_watch.setInterval(std::min(WatchMs, std::max(50, m_overshootMs / 4)));
    connect(&m_watch, &QTimer::timeout, this, [this] { enforce("Ladestand"); });
}

bool ChargeService::needsWatching() const
{
    if (m_state.suspended || !m_quota.isEmpty() || m_tries.isRetryPending())
        return true;
    // A ready plan waits for its start (see the constructor).
    if (m_plan && m_plan->pending(nowSecs()))
        return true;
    if (m_state.target() >= 100 || !m_batteries.adapterOnline())
        return false;
    return m_batteries.holdsByBehaviour() || m_batteries.chargingAbove(m_state.target());
}

void ChargeService::stop()
{
    if (!m_batteries.holdsByBehaviour() || !m_batteries.isInhibited())
        return;
    if (const auto failure = m_batteries.steer(100))
        qCWarning(lcCharge, "Laden nicht wieder erlaubt: %s", qPrintable(*failure));
    else
        qCInfo(lcCharge, "Dienst endet: charge_behaviour wieder auto");
}

uchar ChargeService::firmwareIgnoresLimit() const
{
    return m_overshoot && m_overshoot->limit == m_state.target() && !m_state.suspended
               ? static_cast<uchar>(m_overshoot->limit)
               : 0;
}

QString ChargeService::heldBy() const
{
    switch (m_batteries.way()) {
    case BatteryControl::Way::Switch:
        return QStringLiteral("switch");
    case BatteryControl::Way::Behaviour:
        return QStringLiteral("behaviour");
    case BatteryControl::Way::Threshold:
        break;
    }
    return QStringLiteral("threshold");
}

void ChargeService::start()
{
    const auto kept = m_store.load(m_batteries.availableLimits());
    m_state = kept && kept->limit < 100 ? *kept : ChargeState{};
    m_overshoot = m_store.loadOvershoot();
    m_adapterWasOnline = m_batteries.adapterOnline();
    if (m_state.suspended && !m_adapterWasOnline) {
        // Unplugged while the service was not running (shut down when full,
        // booted on battery): the one full charge is over.
        m_state.suspended = false;
        qCDebug(lcCharge, "unplugged while not running: the suspension ended");
        if (!m_store.save(m_state))
            qCWarning(lcCharge, "Ende des Aussetzens nicht gespeichert (%s)",
                      qPrintable(m_store.filePath()));
    }
    m_plan = m_store.loadReadyPlan(m_batteries.availableLimits());
    // What others did meanwhile counts as if the service had been running.
    enforce("Start");
    // A laptop that was off (or a service that was stopped) at the plan's
    // start gets it now; a plan whose ready time has passed is over.
    const qint64 now = nowSecs();
    if (m_plan && m_plan->ready <= now) {
        qCInfo(lcCharge, "Bereit um %s ist vorbei: Plan verworfen",
               qPrintable(timeText(m_plan->ready)));
        m_plan.reset();
        if (!m_store.saveReadyPlan(m_plan))
            qCWarning(lcCharge, "Plan nicht gelöscht (%s)", qPrintable(m_store.filePath()));
    } else if (m_plan && m_plan->pending(now) && m_plan->start <= now) {
        if (const auto failure = applyPlan("Start nach dem Ladebeginn"))
            qCWarning(lcCharge, "%s", qPrintable(failure->message));
    }
    followPlan();
}

ReadyPlanWire ChargeService::readyPlan() const
{
    if (!m_plan || m_plan->ready <= nowSecs())
        return {};
    return {m_plan->start, m_plan->ready, static_cast<uchar>(m_plan->limit)};
}

bool ChargeService::IsSupported()
{
    Q_EMIT called();
    return m_batteries.isSupported();
}

QByteArray ChargeService::AvailableLimits()
{
    Q_EMIT called();
    QByteArray limits;
    if (m_batteries.isSupported())
        for (int limit : m_batteries.availableLimits())
            limits.append(static_cast<char>(limit));
    return limits;
}

uchar ChargeService::Limit()
{
    Q_EMIT called();
    return currentLimit();
}

bool ChargeService::IsEnabled()
{
    Q_EMIT called();
    return isEnabled();
}

void ChargeService::SetLimit(uchar limit)
{
    Q_EMIT called();
    if (refusedAsBusy())
        return;
    if (refusedLimit(limit))
        return;
    if (m_state == ChargeState{limit, false} && batteriesAgree())
        return;
    authorizeThen([this, limit] { return commit({limit, false}); });
}

void ChargeService::SuspendUntilUnplugged()
{
    Q_EMIT called();
    if (refusedAsBusy())
        return;
    if (!m_batteries.isSupported())
        return refuse(ChargeErrors::NotSupported,
                      QStringLiteral("Kein Akku dieses Rechners lässt ein Ladelimit zu."));
    const QString noLimit = QStringLiteral("Es ist kein Ladelimit gesetzt, das ausgesetzt werden "
                                           "könnte.");
    if (m_state.limit >= 100)
        return refuse(ChargeErrors::NoLimit, noLimit);
    if (m_state.suspended && batteriesAgree())
        return;
    authorizeThen([this, noLimit]() -> std::optional<Failure> {
        // The limit may have gone while polkit was asked.
        if (m_state.limit >= 100)
            return Failure{ChargeErrors::NoLimit, noLimit};
        return commit({m_state.limit, true});
    });
}

void ChargeService::Enable()
{
    Q_EMIT called();
    if (refusedAsBusy())
        return;
    if (!m_state.suspended && (m_state.limit >= 100 || batteriesAgree()))
        return;
    authorizeThen([this] { return commit({m_state.limit, false}); });
}

bool ChargeService::refusedLimit(int limit)
{
    if (!m_batteries.isSupported()) {
        refuse(ChargeErrors::NotSupported,
               QStringLiteral("Kein Akku dieses Rechners lässt ein Ladelimit zu."));
        return true;
    }
    const QList<int> &offered = m_batteries.availableLimits();
    if (offered.contains(limit))
        return false;
    QStringList names;
    for (int value : offered)
        names << QString::number(value);
    refuse(ChargeErrors::InvalidLimit,
           QStringLiteral("%1 % ist kein Ladelimit dieses Akkus (angeboten: %2).")
               .arg(limit)
               .arg(names.join(QStringLiteral(", "))));
    return true;
}

void ChargeService::SetReadyPlan(qlonglong start, qlonglong ready, uchar limit)
{
    Q_EMIT called();
    if (refusedAsBusy())
        return;
    if (start == 0) {
        // Nothing kept: nothing to ask polkit about.
        if (!m_plan)
            return;
        authorizeThen([this] { return keepPlan(std::nullopt); });
        return;
    }
    if (refusedLimit(limit))
        return;
    const qint64 now = nowSecs();
    if (start < 0 || start >= ready)
        return refuse(
            ChargeErrors::InvalidPlan,
            QStringLiteral("Der Ladebeginn (%1) liegt nicht vor der Zeit für „Bereit "
                           "um“ (%2).")
                .arg(start > 0 ? timeText(start) : QString::number(start), timeText(ready)));
    if (ready <= now)
        return refuse(
            ChargeErrors::InvalidPlan,
            QStringLiteral("Die Zeit für „Bereit um“ (%1) ist schon vorbei.").arg(timeText(ready)));
    if (ready > now + MaxPlanAheadSecs)
        return refuse(ChargeErrors::InvalidPlan,
                      QStringLiteral("Die Zeit für „Bereit um“ (%1) liegt mehr als zwei Tage "
                                     "voraus.")
                          .arg(timeText(ready)));
    // The same plan again (the agent started anew): answered at once, and a
    // start already applied stays applied.
    if (m_plan && m_plan->start == start && m_plan->ready == ready && m_plan->limit == limit)
        return;
    const ReadyPlanState wanted{start, ready, limit, false};
    authorizeThen([this, wanted] { return keepPlan(wanted); });
}

std::optional<ChargeService::Failure>
ChargeService::keepPlan(const std::optional<ReadyPlanState> &plan)
{
    const ReadyPlanWire before = readyPlan();
    m_plan = plan;
    const bool saved = m_store.saveReadyPlan(m_plan);
    if (m_plan)
        qCInfo(lcCharge, "Bereit um %s mit %d %%: Ladebeginn %s",
               qPrintable(timeText(m_plan->ready)), m_plan->limit,
               qPrintable(timeText(m_plan->start)));
    else
        qCInfo(lcCharge, "Bereit um: Plan gelöscht");
    if (before != readyPlan())
        sendChanged({{QStringLiteral("ReadyPlan"), QVariant::fromValue(readyPlan())}});
    std::optional<Failure> failure;
    if (m_plan && m_plan->pending(nowSecs()) && m_plan->start <= nowSecs())
        failure = applyPlan("Plan mit vergangenem Ladebeginn");
    followPlan();
    if (failure)
        return failure;
    if (!saved)
        return Failure{ChargeErrors::StateNotSaved,
                       QStringLiteral("Der Plan gilt, konnte aber nicht für den nächsten Start "
                                      "gespeichert werden (%1).")
                           .arg(m_store.filePath())};
    return std::nullopt;
}

std::optional<ChargeService::Failure> ChargeService::applyPlan(const char *why)
{
    m_plan->applied = true;
    if (!m_store.saveReadyPlan(m_plan))
        qCWarning(lcCharge, "Ladebeginn nicht gespeichert (%s)", qPrintable(m_store.filePath()));
    const ChargeState wanted{m_plan->limit, false};
    if (m_state == wanted && batteriesAgree()) {
        qCInfo(lcCharge, "Ladebeginn für Bereit um %s (%s): %d %% gilt schon",
               qPrintable(timeText(m_plan->ready)), why, m_plan->limit);
        return std::nullopt;
    }
    qCInfo(lcCharge, "Ladebeginn für Bereit um %s (%s): Ladelimit %d %%",
           qPrintable(timeText(m_plan->ready)), why, m_plan->limit);
    if (!m_batteries.isSupported())
        return std::nullopt;
    return commit(wanted);
}

void ChargeService::followPlan()
{
    const qint64 now = nowSecs();
    if (!m_plan || !m_plan->pending(now)) {
        m_planTimer.stop();
        releaseSleepLock();
        return;
    }
    const qint64 waitMs = std::clamp<qint64>((m_plan->start - now) * 1000, 0, PlanCheckMs);
    m_planTimer.start(static_cast<int>(waitMs));
    takeSleepLock();
}

void ChargeService::planTimeout()
{
    const qint64 now = nowSecs();
    if (m_plan && m_plan->pending(now) && m_plan->start <= now) {
        if (const auto failure = applyPlan("Ladebeginn"))
            qCWarning(lcCharge, "%s", qPrintable(failure->message));
    }
    followPlan();
}

void ChargeService::beforeSleep()
{
    m_alarmSet.reset();
    m_alarmDisplaced.reset();
    const qint64 now = nowSecs();
    if (!m_plan || !m_plan->pending(now)) {
        releaseSleepLock();
        return;
    }
    if (m_plan->start <= now) {
        if (const auto failure = applyPlan("vor dem Schlafen"))
            qCWarning(lcCharge, "%s", qPrintable(failure->message));
        followPlan();
        return;
    }
    if (!m_batteries.adapterOnline()) {
        // Woken on battery, the laptop would only lose charge, and the
        // limit set at waking changes nothing until it is plugged in.
        qCInfo(lcCharge, "Schlafen auf Akku: keine Weckzeit für den Ladebeginn %s",
               qPrintable(timeText(m_plan->start)));
    } else if (const auto set = m_alarm.read(); set && *set > now && *set <= m_plan->start) {
        qCInfo(lcCharge, "Weckzeit %s steht schon, vor dem Ladebeginn %s",
               qPrintable(timeText(*set)), qPrintable(timeText(m_plan->start)));
    } else if (m_alarm.set(m_plan->start)) {
        qCInfo(lcCharge, "Weckzeit für den Ladebeginn %s gesetzt (%s)",
               qPrintable(timeText(m_plan->start)), qPrintable(m_alarm.path()));
        m_alarmSet = m_plan->start;
        if (set && *set > now)
            m_alarmDisplaced = set;
    } else {
        qCWarning(lcCharge, "Weckzeit für den Ladebeginn nicht gesetzt (%s)",
                  qPrintable(m_alarm.path()));
    }
    // Done: logind may go on to sleep.
    releaseSleepLock();
}

void ChargeService::afterSleep()
{
    const qint64 now = nowSecs();
    const std::optional<qint64> ours = std::exchange(m_alarmSet, std::nullopt);
    const std::optional<qint64> displaced = std::exchange(m_alarmDisplaced, std::nullopt);
    if (ours) {
        // Woken by something else before it: the alarm is ours to clear.
        if (const auto left = m_alarm.read(); left && *left == *ours && m_alarm.clear())
            qCDebug(lcCharge, "wake alarm cleared");
        if (displaced && *displaced > now && m_alarm.set(*displaced))
            qCInfo(lcCharge, "Weckzeit %s wieder gesetzt", qPrintable(timeText(*displaced)));
    }
    bool byOurAlarm = ours && now >= *ours - WakeEarlySecs && now <= *ours + WakeLateSecs;
    if (m_plan && m_plan->pending(now) && m_plan->start <= now + (byOurAlarm ? WakeEarlySecs : 0)) {
        if (const auto failure = applyPlan("nach dem Aufwachen")) {
            qCWarning(lcCharge, "%s", qPrintable(failure->message));
            byOurAlarm = false;
        }
    }
    followPlan();
    if (!byOurAlarm)
        return;
    // Woken only to set the limit: back to sleep, as far as logind lets it,
    // and only where nobody opened the lid meanwhile.
    if (!m_plan || !m_plan->applied || m_state != ChargeState{m_plan->limit, false} ||
        !batteriesAgree()) {
        qCInfo(lcCharge, "Ladebeginn nicht bestätigt: der Laptop bleibt wach");
        return;
    }
    if (!lidClosed()) {
        qCInfo(lcCharge, "Ladebeginn gesetzt; Deckel offen: der Laptop bleibt wach");
        return;
    }
    suspendAgain();
}

bool ChargeService::lidClosed() const
{
    if (!m_logind)
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        Login1, Login1Path, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << Login1Manager << QStringLiteral("LidClosed");
    const QDBusReply<QDBusVariant> reply = m_logind->call(get, QDBus::Block, LogindWaitMs);
    return reply.isValid() && reply.value().variant().toBool();
}

void ChargeService::suspendAgain()
{
    if (!m_logind)
        return;
    qCInfo(lcCharge, "Ladebeginn gesetzt, Deckel zu: der Laptop schläft wieder");
    QDBusMessage suspend = QDBusMessage::createMethodCall(Login1, Login1Path, Login1Manager,
                                                          QStringLiteral("Suspend"));
    suspend << false; // never asks anyone
    auto *watcher =
        new QDBusPendingCallWatcher(m_logind->asyncCall(suspend, LogindWaitMs * 5), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher *call) {
        // logind refuses while a program blocks sleep, or when polkit says no.
        if (call->isError())
            qCWarning(lcCharge, "logind schläft nicht wieder: %s",
                      qPrintable(call->error().message()));
        call->deleteLater();
    });
}

void ChargeService::takeSleepLock()
{
    if (m_sleepLock.isValid() || !m_logind)
        return;
    // A delay lock: logind waits (up to its InhibitDelayMaxSec) for the
    // service to set the wake alarm before the laptop sleeps.
    QDBusMessage inhibit = QDBusMessage::createMethodCall(Login1, Login1Path, Login1Manager,
                                                          QStringLiteral("Inhibit"));
    inhibit << QStringLiteral("sleep") << QStringLiteral("Voltquill")
            << QStringLiteral("Weckzeit für den Ladebeginn von „Bereit um“")
            << QStringLiteral("delay");
    const QDBusReply<QDBusUnixFileDescriptor> reply =
        m_logind->call(inhibit, QDBus::Block, LogindWaitMs);
    if (reply.isValid())
        m_sleepLock = reply.value();
    else
        qCDebug(lcCharge, "no sleep delay lock: %s", qPrintable(reply.error().message()));
}

void ChargeService::releaseSleepLock()
{
    m_sleepLock = QDBusUnixFileDescriptor();
}

void ChargeService::refuse(const QString &name, const QString &message)
{
    // A caller that expects no answer gets none: a flood of such calls
    // costs no replies.
    if (!this->message().isReplyRequired())
        return;
    qCDebug(lcCharge, "%s refused: %s", qPrintable(this->message().member()), qPrintable(message));
    sendErrorReply(name, message);
}

bool ChargeService::refusedAsBusy()
{
    if (!m_authority || m_quota.hasRoom(message().service()))
        return false;
    refuse(ChargeErrors::Busy,
           QStringLiteral("Zu viele Anfragen warten auf eine Berechtigung; das Ladelimit bleibt "
                          "unverändert. Bitte gleich noch einmal versuchen."));
    return true;
}

void ChargeService::authorizeThen(Action action)
{
    if (!m_authority) {
        if (const auto failure = action()) {
            qCDebug(lcCharge, "%s failed: %s", qPrintable(message().member()),
                    qPrintable(failure->message));
            sendErrorReply(failure->name, failure->message);
        }
        return;
    }
    const QDBusMessage call = message();
    const QString caller = call.service();
    qCDebug(lcCharge, "%s from %s: asking polkit", qPrintable(call.member()), qPrintable(caller));
    setDelayedReply(true);
    const bool interactive = call.isInteractiveAuthorizationAllowed();
    const uint user = m_quota.take(caller);
    m_authority->check(
        caller, ActionId, interactive,
        [this, call, caller, user, interactive,
         action = std::move(action)](PolkitAuthority::Verdict verdict) {
            m_quota.release(user);
            qCDebug(lcCharge, "polkit: %s %s for %s (interactive: %s)", qPrintable(call.member()),
                    verdictName(verdict), qPrintable(caller), interactive ? "yes" : "no");
            std::optional<Failure> failure;
            if (verdict == PolkitAuthority::Verdict::Allowed)
                failure = action();
            else if (verdict == PolkitAuthority::Verdict::ChallengeRequired && !interactive)
                failure = Failure{ChargeErrors::InteractiveAuthorizationRequired,
                                  QStringLiteral("Zum Ändern des Ladelimits ist eine Anmeldung "
                                                 "nötig.")};
            else if (verdict == PolkitAuthority::Verdict::NoAnswer)
                failure = Failure{ChargeErrors::AuthorizationTimedOut,
                                  QStringLiteral("polkit hat nicht rechtzeitig geantwortet; das "
                                                 "Ladelimit bleibt unverändert.")};
            else
                failure = Failure{ChargeErrors::NotAuthorized,
                                  QStringLiteral("Keine Berechtigung, das Ladelimit zu ändern.")};
            if (failure)
                qCDebug(lcCharge, "%s failed: %s", qPrintable(call.member()),
                        qPrintable(failure->message));
            m_bus.send(failure ? call.createErrorReply(failure->name, failure->message)
                               : call.createReply());
            Q_EMIT called();
        });
}

std::optional<ChargeService::Failure> ChargeService::commit(ChargeState wanted)
{
    m_tries.startAfresh();
    const int target = wanted.target();
    qCDebug(lcCharge, "writing %d %% (limit %d %%%s)", target, wanted.limit,
            wanted.suspended ? ", suspended" : "");
    const auto outcome = m_batteries.apply(target);
    const auto notTaken = [&](const QString &why) {
        // A write refused half-way (the end taken, the start refused) must
        // not stay behind, to be adopted later as if another program had set
        // it: the kept state is put back now, and tried again later.
        if (m_batteries.thresholdsDiffer(m_state.target()))
            m_batteries.apply(m_state.target());
        retryLater();
        return Failure{ChargeErrors::WriteFailed, why};
    };
    if (!outcome.ok)
        return notTaken(outcome.failure);
    // Drivers round: keep what the driver took, not what was asked, as long
    // as it is a limit at all.
    if (!wanted.suspended && outcome.accepted != target && isPlausible(outcome.accepted))
        wanted.limit = outcome.accepted;
    if (m_batteries.differsFrom(wanted.target()))
        return notTaken(QStringLiteral("Die Ladeschwelle ist nach dem Schreiben %1 % statt %2 %.")
                            .arg(outcome.accepted)
                            .arg(wanted.target()));
    if (wanted.suspended)
        m_adapterWasOnline = m_batteries.adapterOnline();
    return adopt(wanted);
}

std::optional<ChargeService::Failure> ChargeService::adopt(const ChargeState &state)
{
    const ChargeState before = m_state;
    const uchar ignoredBefore = firmwareIgnoresLimit();
    m_state = state;
    m_overSince.invalidate();
    announceWatch(ignoredBefore, heldBy());
    if (before.suspended != m_state.suspended)
        qCDebug(lcCharge, "%s (limit %d %%)",
                m_state.suspended ? "suspended until unplugged" : "suspension over", m_state.limit);
    const bool saved = m_store.save(m_state);
    announce(before);
    watchCharge();
    if (!saved)
        return Failure{ChargeErrors::StateNotSaved,
                       QStringLiteral("Das Ladelimit gilt, konnte aber nicht für den nächsten "
                                      "Start gespeichert werden (%1).")
                           .arg(m_store.filePath())};
    return std::nullopt;
}

bool ChargeService::batteriesAgree() const
{
    // Without a kept limit the batteries are left as they are.
    if (!m_state.suspended && m_state.limit >= 100)
        return !m_batteries.differsFrom(100);
    return !m_batteries.differsFrom(m_state.target());
}

void ChargeService::enforce(const char *why)
{
    if (!m_batteries.isSupported())
        return;
    const bool hasThreshold = !m_batteries.family().byBehaviour;
    const auto found = hasThreshold ? m_batteries.endThreshold() : std::nullopt;
    // 1. A threshold caught empty may be another writer's write in the
    //    middle: what it writes may be a limit to adopt, so read again first.
    if (hasThreshold && !found && m_tries.retryIn(ReadAgainMs)) {
        qCDebug(lcCharge, "threshold unreadable (%s): reading again", why);
        return;
    }
    // 2. Outside a suspension, a limit set by another program (or rounded by
    //    the driver) holds: it becomes the kept limit.
    if (!m_state.suspended && found && isPlausible(*found) && *found != m_state.limit) {
        qCInfo(lcCharge, "Ladeschwelle %d %% übernommen (%s)", *found, why);
        if (const auto failure = adopt({*found, false}))
            qCWarning(lcCharge, "%s", qPrintable(failure->message));
    }
    watchCharge();
    // 3. Nothing kept: thresholds are left as they are; a charge the service
    //    inhibited itself is allowed again.
    if (!m_state.suspended && m_state.limit >= 100 && !m_batteries.holdsByBehaviour())
        return;
    // 4. Held through charge_behaviour: stop or allow charging.
    const int target = m_state.target();
    if (m_batteries.holdsByBehaviour() && !steerCharge(target, why))
        return;
    // 5. Anything else on the batteries (a reset to 100, a 0, a value not
    //    offered, the old value during a suspension) is written over.
    if (m_batteries.thresholdsDiffer(target))
        writeOver(target, why);
    else
        m_tries.settled();
}

bool ChargeService::steerCharge(int target, const char *why)
{
    // Stopping and allowing the charge is how this way holds the limit, not
    // a fight with the driver: not counted as a rewrite.
    const bool inhibited = m_batteries.isInhibited();
    if (const auto failure = m_batteries.steer(target)) {
        qCWarning(lcCharge, "Ladelimit %d %% nicht gehalten (%s): %s", target, why,
                  qPrintable(*failure));
        retryLater();
        return false;
    }
    if (inhibited != m_batteries.isInhibited())
        qCInfo(lcCharge, "Laden %s (Limit %d %%)", inhibited ? "wieder erlaubt" : "gestoppt",
               target);
    return true;
}

void ChargeService::writeOver(int target, const char *why)
{
    if (m_tries.hasGivenUp())
        return;
    if (!m_tries.takeRewrite()) {
        qCWarning(lcCharge,
                  "Ladeschwelle %d %% hält nicht, sie ist wieder %d %%: kein neuer Versuch bis "
                  "zum nächsten Befehl, Aufwachen oder Ein- und Ausstecken.",
                  target, m_batteries.endThreshold().value_or(-1));
        return;
    }
    qCDebug(lcCharge, "threshold %d %% found, %d %% kept: writing it again (%s)",
            m_batteries.endThreshold().value_or(-1), target, why);
    const auto outcome = m_batteries.apply(target);
    if (outcome.ok && !m_batteries.differsFrom(target)) {
        qCInfo(lcCharge, "Ladeschwelle %d %% wieder gesetzt (%s)", target, why);
        m_tries.settled();
        announce(m_state, true);
        return;
    }
    qCWarning(lcCharge, "Ladeschwelle %d %% nicht gesetzt (%s): %s", target, why,
              outcome.ok ? "der Treiber behält einen anderen Wert" : qPrintable(outcome.failure));
    retryLater();
}

void ChargeService::watchCharge()
{
    const int target = m_state.target();
    const bool online = m_batteries.adapterOnline();
    if (online && target < 100) {
        if (!m_watch.isActive())
            m_watch.start();
    } else {
        m_watch.stop();
    }
    if (firmwareIgnoresLimit() != 0)
        return; // already reported for this limit
    const auto above =
        online && target < 100 ? m_batteries.chargingAbove(target + OvershootPoints) : std::nullopt;
    if (!above) {
        m_overSince.invalidate();
        return;
    }
    if (!m_overSince.isValid()) {
        qCDebug(lcCharge, "%s charges at %d %%, above the limit of %d %%",
                qPrintable(above->battery), above->percent, target);
        m_overSince.start();
        return;
    }
    if (m_overSince.elapsed() >= m_overshootMs)
        reportOvershoot(*above);
}

void ChargeService::reportOvershoot(const BatteryControl::Charge &charge)
{
    const uchar ignoredBefore = firmwareIgnoresLimit();
    const QString heldByBefore = heldBy();
    const int limit = m_state.target();
    m_overshoot = StateStore::Overshoot{limit, charge.percent, charge.battery,
                                        QDateTime::currentDateTimeUtc().toString(Qt::ISODate)};
    m_overSince.invalidate();
    qCWarning(lcCharge,
              "Die Firmware hält das Ladelimit von %d %% nicht ein: %s lädt seit %d s auf %d %%.",
              limit, qPrintable(charge.battery), m_overshootMs / 1000, charge.percent);
    if (!m_store.saveOvershoot(m_overshoot))
        qCWarning(lcCharge, "Beobachtung nicht gespeichert (%s)", qPrintable(m_store.filePath()));
    if (!m_batteries.holdsByBehaviour() && m_batteries.holdByBehaviour(true)) {
        qCWarning(lcCharge, "Das Ladelimit wird von nun an über charge_behaviour gehalten.");
        m_store.saveHeldByBehaviour(true);
    }
    announceWatch(ignoredBefore, heldByBefore);
}

void ChargeService::announceWatch(uchar ignoredBefore, const QString &heldByBefore)
{
    QVariantMap changed;
    if (ignoredBefore != firmwareIgnoresLimit())
        changed.insert(QStringLiteral("FirmwareIgnoresLimit"),
                       QVariant::fromValue(firmwareIgnoresLimit()));
    if (heldByBefore != heldBy())
        changed.insert(QStringLiteral("HeldBy"), heldBy());
    sendChanged(changed);
}

void ChargeService::retryLater(int ms)
{
    // When the tries are used up, the next power event, resume or command
    // tries again.
    m_tries.retryIn(ms);
}

void ChargeService::suppliesChanged()
{
    const QStringList batteriesBefore = m_batteries.batteryNames();
    m_batteries.rescan();
    Q_EMIT rescanned();

    const bool online = m_batteries.adapterOnline();
    const bool unplugged = m_adapterWasOnline && !online;
    // Only a plug event or a battery coming or going gives new tries: the
    // service's own writes are supply events too where files are watched.
    if (online != m_adapterWasOnline || m_batteries.batteryNames() != batteriesBefore)
        m_tries.startAfresh();
    m_adapterWasOnline = online;
    qCDebug(lcCharge, "power supplies changed: adapter %s", online ? "online" : "offline");
    if (m_state.suspended && unplugged)
        m_unplugged.start();
    enforce("Stromversorgung geändert");
}

void ChargeService::prepareForSleep(bool sleeping)
{
    if (sleeping) {
        beforeSleep();
        return;
    }
    qCDebug(lcCharge, "woke up");
    m_batteries.rescan();
    m_tries.startAfresh();
    enforce("nach dem Aufwachen");
    afterSleep();
}

bool ChargeService::isPlausible(int hardware) const
{
    // A driver's 0 (often "not set"), another tool's 4 % or any value the
    // laptop does not offer is no limit to keep: written back after a
    // suspension it could stop the battery from charging. Such a value is
    // taken for a reset and written over.
    return hardware < 100 && m_batteries.availableLimits().contains(hardware);
}

void ChargeService::announce(const ChargeState &before, bool threshold)
{
    QVariantMap changed;
    if (threshold || before.target() != m_state.target())
        changed.insert(QStringLiteral("CurrentLimit"), QVariant::fromValue(currentLimit()));
    if (before.limit != m_state.limit)
        changed.insert(QStringLiteral("KeptLimit"), QVariant::fromValue(keptLimit()));
    if ((before.limit < 100) != isEnabled())
        changed.insert(QStringLiteral("Enabled"), isEnabled());
    if (before.suspended != m_state.suspended)
        changed.insert(QStringLiteral("Suspended"), isSuspended());
    sendChanged(changed);
}

void ChargeService::sendChanged(const QVariantMap &changed)
{
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        ChargeBus::objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    signal << ChargeBus::interfaceName << changed << QStringList();
    m_bus.send(signal);
}
