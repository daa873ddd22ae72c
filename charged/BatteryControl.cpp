// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatteryControl.h"

#include "AttributeFile.h"
#include "ChargeLog.h"
#include "StateStore.h"
#include "shared/SysfsPaths.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The attributes whose value is a word of a list, the active one in brackets.
bool isModeAttribute(const QString &path)
{
    // Only the last path component decides, so a file of these names in any folder counts.
    const QString name = path.section(QLatin1Char('/'), -1);
    return name == u"charge_types" || name == u"charge_type" || name == u"charge_behaviour";
}

// What a restore may write: the attributes Voltquill writes, below the
// folders the kernel puts them in.
bool restorable(const QString &relative)
{
    // "class/power_supply/BAT0/charge_control_end_threshold" passes. A path with a leading slash
    // fails, as does "devices/../x" for its "..", and "devices/x/capacity" for a name not listed.
    static const QStringList names{QStringLiteral("charge_control_end_threshold"),
                                   QStringLiteral("charge_control_start_threshold"),
                                   QStringLiteral("charge_stop_threshold"),
                                   QStringLiteral("charge_start_threshold"),
                                   QStringLiteral("charge_types"),
                                   QStringLiteral("charge_type"),
                                   QStringLiteral("charge_behaviour"),
                                   QStringLiteral("battery_care_limiter"),
                                   QStringLiteral("conservation_mode")};
    return !relative.contains(QStringLiteral("..")) && !relative.startsWith(QLatin1Char('/')) &&
           (relative.startsWith(QStringLiteral("class/power_supply/")) ||
            relative.startsWith(QStringLiteral("devices/")) ||
            relative.startsWith(QStringLiteral("bus/platform/devices/"))) &&
           names.contains(relative.section(QLatin1Char('/'), -1));
}

// The attribute's value as a restore compares and writes it.
std::optional<QString> valueOf(const QString &path)
{
    // Mode attributes yield their bracketed word, and others their number as text. An unreadable
    // value yields nothing, and write() then records no found value.
    if (isModeAttribute(path))
        return ThresholdControls::readMode(path);
    const auto number = ThresholdControls::readNumber(path);
    return number ? std::optional<QString>(QString::number(*number)) : std::nullopt;
}

const QString Auto = QStringLiteral("auto");
const QString Inhibit = QStringLiteral("inhibit-charge");

// A mode worth writing back: a word of the kernel's list, nothing a
// hand-edited state file could smuggle in.
bool plausibleMode(const QString &mode)
{
    // Accepts one to 32 characters of letters, digits, underscores and spaces. Numbers such as
    // "80" pass too, so threshold values go through the same check as modes.
    if (mode.isEmpty() || mode.size() > 32)
        return false;
    for (QChar c : mode)
        if (!c.isLetterOrNumber() && c != u'_' && c != u' ')
            return false;
    return true;
}
} // namespace

BatteryControl::BatteryControl(QString sysfsRoot) : m_controls(std::move(sysfsRoot))
{
    // Scans at construction, so the family and the offered limits are known before any other call.
    rescan();
}

void BatteryControl::rescan()
{
    m_controls.rescan();
    // Each rescan refreshes the offered limits and drops a behaviour hold that the hardware no
    // longer permits.
    m_limits = m_controls.family().offeredLimits();
    if (!canHoldByBehaviour())
        m_byBehaviour = false;
}

BatteryControl::Way BatteryControl::way() const
{
    // A behaviour hold wins. Otherwise a family with held above 0 switches a mode, and any other
    // sets thresholds.
    if (holdsByBehaviour())
        return Way::Behaviour;
    return family().held > 0 ? Way::Switch : Way::Threshold;
}

bool BatteryControl::holdByBehaviour(bool on)
{
    // Turning off is always accepted; turning on only where the hardware permits it.
    if (on && !canHoldByBehaviour())
        return false;
    m_byBehaviour = on;
    return true;
}

bool BatteryControl::isInhibited() const
{
    // True as soon as any battery's charge_behaviour reads inhibit-charge.
    for (const Control &control : m_controls.behaviours())
        if (ThresholdControls::readMode(control.behaviour) == Inhibit)
            return true;
    return false;
}

std::optional<BatteryControl::Charge> BatteryControl::chargingAbove(int above) const
{
    // Returns the first battery that reports Charging with a capacity above the bound. A missing
    // capacity never matches.
    for (const PowerSupply &battery : m_controls.batteries()) {
        const auto percent = battery.number("capacity");
        if (battery.text("status") == "Charging" && percent && *percent > above)
            return Charge{battery.name(), static_cast<int>(*percent)};
    }
    return std::nullopt;
}

bool BatteryControl::isCharging() const
{
    for (const PowerSupply &battery : m_controls.batteries())
        if (battery.text("status") == "Charging")
            return true;
    return false;
}

std::optional<int> BatteryControl::capacity(const Control &control) const
{
    // The battery is matched by a name equal to the control's label. Negative readings count as
    // unknown, and readings above 100 are capped to 100.
    for (const PowerSupply &battery : m_controls.batteries())
        if (battery.name() == control.label)
            if (const auto percent = battery.number("capacity"); percent && *percent >= 0)
                return static_cast<int>(std::min<qint64>(*percent, 100));
    return std::nullopt;
}

QString BatteryControl::behaviourFor(const Control &control, int target) const
{
    // At 100 the charge is always allowed.
    if (target >= 100)
        return Auto;
    const auto charge = capacity(control);
    if (!charge)
        return {}; // unknown: neither stop nor start a charge blindly
    if (*charge >= target)
        return Inhibit;
    // The start threshold the family writes, where the battery has one, else
    // a few points below: the battery is not topped up for every point lost.
    int release = target - family().releaseGap;
    for (const Control &threshold : m_controls.controls())
        if (threshold.label == control.label && !threshold.start.isEmpty())
            if (const auto start = ThresholdControls::readNumber(threshold.start);
                start && *start < target && *start >= target - 10)
                release = *start;
    // Between release and target the empty result leaves the current behaviour alone, so the
    // battery does not toggle. With target 80 and a start threshold of 75: 80 or more inhibits, 75
    // or less allows, and 78 changes nothing. A start below 70, or at 80 and above, is ignored in
    // favour of the family's gap.
    return *charge <= release ? Auto : QString();
}

std::optional<QString> BatteryControl::steer(int target)
{
    // Only behaviours whose wanted word differs are written. The first refusal returns its
    // message, and later batteries are left as they are.
    for (const Control &control : m_controls.behaviours()) {
        const QString wanted = behaviourFor(control, target);
        if (wanted.isEmpty() || ThresholdControls::readMode(control.behaviour) == wanted)
            continue;
        if (!write(control.behaviour, wanted.toLatin1()))
            return QStringLiteral("%1 hat charge_behaviour = %2 abgelehnt.")
                .arg(control.label, wanted);
        qCDebug(lcCharge, "%s: charge_behaviour %s at %d %% (limit %d %%)",
                qPrintable(control.label), qPrintable(wanted), capacity(control).value_or(-1),
                target);
    }
    return std::nullopt;
}

bool BatteryControl::differsFrom(int target) const
{
    // Threshold readings count only where the family does not hold by behaviour. Behaviour words
    // count only while the hold is on, by the same rule steer uses, so an empty wanted word is
    // never a difference.
    if (!family().byBehaviour && m_controls.differsFrom(target))
        return true;
    if (!holdsByBehaviour())
        return false;
    for (const Control &control : m_controls.behaviours()) {
        const QString wanted = behaviourFor(control, target);
        if (!wanted.isEmpty() && ThresholdControls::readMode(control.behaviour) != wanted)
            return true;
    }
    return false;
}

bool BatteryControl::write(const QString &path, const QByteArray &text)
{
    // The key is the path relative to the sysfs root, the form the store and restorable() use.
    const QString key = path.mid(m_controls.sysfsRoot().size() + 1);
    // A value is recorded once per key, before the first write overwrites it, so later writes
    // never replace what was found. restore() sets m_restoring so that its own writes are not
    // recorded.
    if (m_store && !m_restoring && !m_found.contains(key)) {
        const std::optional<QString> before = valueOf(path);
        if (before && plausibleMode(*before) && restorable(key)) {
            m_found.insert(key, *before);
            // A failed save is only logged; the write still goes ahead.
            if (!m_store->saveFound(m_found))
                qCWarning(lcCharge, "Vorgefundener Wert von %s nicht gespeichert", qPrintable(key));
        }
    }
    return AttributeFile::write(path, text);
}

bool BatteryControl::adapterOnline() const
{
    for (const PowerSupply &adapter : m_controls.adapters())
        if (adapter.isOnline())
            return true;
    return false;
}

BatteryControl::Outcome BatteryControl::apply(int target)
{
    Outcome outcome;
    // On unsupported hardware nothing is written at all.
    if (!m_controls.isSupported()) {
        outcome.failure = QStringLiteral("Kein Akku mit Ladeschwelle gefunden.");
        return outcome;
    }
    if (!family().byBehaviour) {
        // Thresholds go before behaviours, and the first refusal ends the call with its message.
        for (const Control &control : m_controls.controls()) {
            if (const auto failure = applyTo(control, target)) {
                outcome.failure = *failure;
                return outcome;
            }
        }
    }
    if (holdsByBehaviour()) {
        if (const auto failure = steer(target)) {
            outcome.failure = *failure;
            return outcome;
        }
        if (family().byBehaviour) {
            // Nothing to read back: the service itself holds the limit.
            outcome.ok = true;
            outcome.accepted = target;
            return outcome;
        }
    }
    // The value read back becomes accepted, even when it differs from the target. ok is set
    // whenever a value could be read.
    const auto accepted = endThreshold();
    if (accepted)
        qCDebug(lcCharge, "read back %d %% after writing %d %%", *accepted, target);
    if (!accepted) {
        outcome.failure = QStringLiteral("Die Ladeschwelle von %1 ist nicht lesbar.")
                              .arg(m_controls.controls().first().label);
        return outcome;
    }
    outcome.ok = true;
    outcome.accepted = *accepted;
    return outcome;
}

std::optional<QString> BatteryControl::applyTo(const Control &control, int target)
{
    const auto refused = [&](const QString &path, const QString &value) {
        return QStringLiteral("%1 hat %2 = %3 abgelehnt.")
            .arg(control.label, path.section(QLatin1Char('/'), -1), value);
    };
    const LaptopFamily &family = m_controls.family();
    // A target of 100 or more writes the family's off value. A family with a switch value writes
    // that, and others write the target itself.
    const int end = target >= 100          ? family.offValue
                    : family.switchOn >= 0 ? family.switchOn
                                           : target;
    const auto write = [&](const QString &path, int value) -> std::optional<QString> {
        if (!this->write(path, QByteArray::number(value)))
            return refused(path, QString::number(value));
        return std::nullopt;
    };

    // Drivers refuse a start the end would not stay above at the moment of
    // writing: a start that comes down goes first, one that goes up last.
    int start = -1;
    int newStart = -1;
    if (!control.start.isEmpty()) {
        start = ThresholdControls::readNumber(control.start).value_or(-1);
        // startFor gets the current start, or −1 where it is unreadable.
        newStart = m_controls.family().startFor(target, start);
    }
    // Say the target drops from 80 to 60 and the start from 75 to 55. The 55 is written first
    // while the end is still 80, then the end. Going back up, the end 80 goes first and the start
    // 75 after it, since a start of 75 above the old end of 60 would be refused.
    if (newStart >= 0 && newStart < start)
        if (const auto failure = write(control.start, newStart))
            return failure;
    // The end is written only when its reading differs; an unreadable end is written too.
    if (!control.end.isEmpty() && ThresholdControls::readNumber(control.end) != end)
        if (const auto failure = write(control.end, end))
            return failure;
    if (newStart >= 0 && newStart >= start)
        if (const auto failure = write(control.start, newStart))
            return failure;
    // The mode comes last, after the thresholds it works with.
    return switchMode(control, target);
}

std::optional<QString> BatteryControl::switchMode(const Control &control, int target)
{
    // No mode attribute means nothing to switch.
    if (control.mode.isEmpty())
        return std::nullopt;
    const QString attribute = control.mode.section(QLatin1Char('/'), -1);
    const auto active = ThresholdControls::readMode(control.mode);
    QString wanted;
    if (target < 100) {
        if (active == m_controls.family().modeNeeded)
            return std::nullopt;
        // The first mode seen per label is recorded before it is changed, and only if it looks
        // like a kernel word, so a later target of 100 can go back to it.
        if (!m_modesFound.contains(control.label) && active && plausibleMode(*active)) {
            m_modesFound.insert(control.label, *active);
            if (m_store && !m_store->saveModes(m_modesFound))
                qCWarning(lcCharge,
                          "Lademodus von %s nicht gespeichert: nach einem Neustart bleibt %s",
                          qPrintable(control.label), qPrintable(m_controls.family().modeNeeded));
        }
        wanted = m_controls.family().modeNeeded;
    } else {
        // Back to the mode found; without one the thresholds at 100 do no
        // harm. A mode that holds a limit itself must go, though.
        wanted = m_modesFound.value(control.label);
        // For a family that holds the limit by mode, with no usable recorded mode and the limiting
        // mode active, "Standard" is written to leave it.
        if ((wanted.isEmpty() || !plausibleMode(wanted)) && m_controls.family().held > 0 &&
            active == m_controls.family().modeNeeded)
            wanted = QStringLiteral("Standard");
        // When there is nothing to write, the record is dropped and the store updated, so a stale
        // mode is not restored later.
        if (wanted.isEmpty() || !plausibleMode(wanted) || active == wanted) {
            if (m_modesFound.remove(control.label) && m_store)
                m_store->saveModes(m_modesFound);
            return std::nullopt;
        }
    }
    // A refusal names what is lost: below 100 the limit, at 100 the previous mode.
    if (!write(control.mode, wanted.toLatin1()))
        return target < 100
                   ? (m_controls.family().held > 0
                          ? QStringLiteral("%1 hat %2 = %3 abgelehnt: ohne diesen Lademodus "
                                           "hält die Firmware kein Limit.")
                          : QStringLiteral("%1 hat %2 = %3 abgelehnt: ohne diesen Lademodus "
                                           "wirkt die Ladeschwelle nicht."))
                         .arg(control.label, attribute, wanted)
                   : QStringLiteral("%1 hat %2 = %3 abgelehnt: der Lademodus von vorher ist "
                                    "nicht wiederhergestellt.")
                         .arg(control.label, attribute, wanted);
    // The recorded mode is forgotten only after it has been written back.
    if (target >= 100 && m_modesFound.remove(control.label) && m_store)
        m_store->saveModes(m_modesFound);
    return std::nullopt;
}

void BatteryControl::keepModesIn(const StateStore &store)
{
    // The store is kept by address for later saves, so it has to stay alive while this object uses
    // it. Both loaded maps replace what was held in memory.
    m_store = &store;
    m_modesFound = store.loadModes();
    m_found = store.loadFound();
    // A behaviour hold from the store resumes only if the hardware still permits it.
    m_byBehaviour = store.loadHeldByBehaviour() && canHoldByBehaviour();
}

bool BatteryControl::restore(QStringList *lines)
{
    m_restoring = true;
    bool ok = true;
    // Twice: a start may be refused until its end has moved.
    QMap<QString, QString> pending;
    // Only entries that still pass both checks are written back, whatever the state file holds.
    for (auto it = m_found.cbegin(); it != m_found.cend(); ++it)
        if (restorable(it.key()) && plausibleMode(it.value()))
            pending.insert(it.key(), it.value());
    // A write refused in the first pass stays pending and is tried again after the others. A
    // refusal in the second pass is final and makes the result false.
    for (int pass = 0; pass < 2 && !pending.isEmpty(); ++pass) {
        const QMap<QString, QString> round = pending;
        for (auto it = round.cbegin(); it != round.cend(); ++it) {
            const QString path = m_controls.sysfsRoot() + QLatin1Char('/') + it.key();
            // A value already in place counts as done and produces no line.
            const bool already = valueOf(path) == it.value();
            const bool done = already || AttributeFile::write(path, it.value().toLatin1());
            if (!done && pass == 0)
                continue;
            pending.remove(it.key());
            ok = ok && done;
            if (lines && !already)
                *lines << (done ? QStringLiteral("%1 = %2 (wie vor Voltquill)")
                                : QStringLiteral("%1 = %2 nicht zurückgesetzt"))
                              .arg(it.key(), it.value());
        }
    }
    // Where nothing was kept: no limit, and the charge allowed.
    const auto kept = [&](const QString &path) {
        return !path.isEmpty() && m_found.contains(path.mid(m_controls.sysfsRoot().size() + 1));
    };
    // A control whose end or mode was recorded was handled above. The others get their limit
    // removed through applyTo at 100, unless the end in force is already 100 or the family holds
    // by behaviour.
    for (const Control &control : m_controls.controls()) {
        if (family().byBehaviour || kept(control.end) || kept(control.mode) ||
            m_controls.endInForce(control) == 100)
            continue;
        const bool done = !applyTo(control, 100);
        ok = ok && done;
        if (lines)
            *lines << QStringLiteral("%1: %2").arg(
                control.label, done ? QStringLiteral("kein Ladelimit mehr")
                                    : QStringLiteral("Ladelimit nicht entfernt"));
    }
    // Behaviours without a recorded value go back to auto, unless they already read auto.
    for (const Control &control : m_controls.behaviours()) {
        if (kept(control.behaviour) || ThresholdControls::readMode(control.behaviour) == Auto)
            continue;
        const bool done = AttributeFile::write(control.behaviour, Auto.toLatin1());
        ok = ok && done;
        if (lines)
            *lines << QStringLiteral("%1/charge_behaviour = auto%2")
                          .arg(control.label, done ? QString() : QStringLiteral(" misslungen"));
    }
    // restore has no early return, so the flag is always cleared.
    m_restoring = false;
    return ok;
}

QStringList BatteryControl::batteryNames() const
{
    QStringList names;
    for (const PowerSupply &battery : m_controls.batteries())
        names << battery.name();
    return names;
}

QString BatteryControl::relative(const QString &path) const
{
    // Paths inside the power-supply folder are given relative to it; others are given relative to
    // the sysfs root.
    const QString supplyDir = SysfsPaths::powerSupplyDir(m_controls.sysfsRoot()) + QLatin1Char('/');
    if (path.startsWith(supplyDir))
        return path.mid(supplyDir.size());
    return path.mid(m_controls.sysfsRoot().size() + 1);
}

QStringList BatteryControl::attributes() const
{
    QStringList names;
    // Collects every control's mode, start, end and behaviour path that exists, in that order.
    for (const Control &control : m_controls.controls())
        for (const QString &path : {control.mode, control.start, control.end, control.behaviour})
            if (!path.isEmpty())
                names << relative(path);
    return names;
}

QStringList BatteryControl::watchedFiles() const
{
    // Adds each adapter's online file, each battery's capacity and status, and each
    // charge_behaviour to the files the controls already watch.
    QStringList files = m_controls.watchedFiles();
    for (const PowerSupply &adapter : m_controls.adapters())
        files << adapter.path() + QStringLiteral("/online");
    // The charge, for a limit held through charge_behaviour and a firmware
    // that charges past the limit (the kernel's uevents tell it otherwise).
    for (const PowerSupply &battery : m_controls.batteries())
        files << battery.path() + QStringLiteral("/capacity")
              << battery.path() + QStringLiteral("/status");
    for (const Control &control : m_controls.behaviours())
        files << control.behaviour;
    return files;
}

QStringList BatteryControl::watchedDirectories() const
{
    // Watches the power-supply folder, each battery's folder, each threshold's folder once, and
    // each adapter's folder.
    QStringList dirs{SysfsPaths::powerSupplyDir(m_controls.sysfsRoot())};
    for (const PowerSupply &battery : m_controls.batteries())
        dirs << battery.path();
    for (const Control &control : m_controls.controls()) {
        const QString folder = control.end.section(QLatin1Char('/'), 0, -2);
        if (!dirs.contains(folder))
            dirs << folder;
    }
    for (const PowerSupply &adapter : m_controls.adapters())
        dirs << adapter.path();
    return dirs;
}
