// SPDX-License-Identifier: GPL-3.0-or-later
#include "Laptop.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
// Also the voltage used to turn Wh into µAh for charge_* trees, and the base that voltage_now
// rises from by 1.5 V over the whole range.
constexpr double VoltsMinDesign = 11.55;
// A suspended laptop still feeds its memory and the wake-up logic.
constexpr double SuspendWatts = 0.4;
// Charging is integrated in steps this short, so a long step (a night played
// at once) still follows the taper.
constexpr double ChunkSeconds = 10.0;
const QString AdapterName = QStringLiteral("AC");
// This folder exists only while a USB-PD source is offered: writeTree creates it and setPdWatts(0)
// removes it.
const QString PdName = QStringLiteral("ucsi-source-psy-USBC000:001");

// The share of the full charging power at `level`. The default pack (50 Wh,
// 30 W: about 0.6 C, what a 65 W adapter leaves beside a running laptop) is
// charged at constant current until its cells reach their charge voltage near
// 80 %; in the constant-voltage phase after it the current falls, here in a
// straight line to 22 % (about 0.13 C) at full. That gives 0 → 80 % in
// 80 minutes and 80 → 100 % in about 39, as such laptops show.
double chargeShare(double level)
{
    constexpr double taperFrom = 80.0;
    constexpr double shareAtFull = 0.22;
    if (level <= taperFrom)
        return 1.0;
    // Worked example: at 90 % the share is 1 − 0.78 × 10 / 20 = 0.61; at 100 % it is 0.22.
    return 1.0 - (1.0 - shareAtFull) * (level - taperFrom) / (100.0 - taperFrom);
}

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

// Held on the tree's root folder while a simulator reads and rewrites the
// tree: a second one (--once) changing "online" between the running one's
// read and its write would otherwise be written over and lost.
class TreeLock
{
public:
    // If the folder cannot be opened, no lock is taken and the simulator runs unlocked. Otherwise
    // flock blocks until another simulator's lock on the same root is released.
    explicit TreeLock(const QString &root)
        : m_fd(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~TreeLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    TreeLock(const TreeLock &) = delete;
    TreeLock &operator=(const TreeLock &) = delete;

private:
    // -1 when open failed; the destructor then closes nothing.
    int m_fd;
};
} // namespace

Laptop::Laptop(Options options) : m_options(std::move(options)) {}

QString Laptop::supplyDir(const QString &name) const
{
    return m_options.root + QStringLiteral("/class/power_supply/") + name;
}

QString Laptop::endAttribute() const
{
    // legacyNames switches to the older attribute names some drivers use.
    return supplyDir(m_options.battery) + (m_options.legacyNames
                                               ? QStringLiteral("/charge_stop_threshold")
                                               : QStringLiteral("/charge_control_end_threshold"));
}

QString Laptop::startAttribute() const
{
    return supplyDir(m_options.battery) + (m_options.legacyNames
                                               ? QStringLiteral("/charge_start_threshold")
                                               : QStringLiteral("/charge_control_start_threshold"));
}

// Reads at most 64 bytes and trims the trailing newline. A missing file, an unreadable one or
// content that is not an integer all give `fallback`.
int Laptop::readNumber(const QString &path, int fallback) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fallback;
    bool ok = false;
    const int value = file.read(64).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

void Laptop::write(const QString &path, const QByteArray &content)
{
    // The value is remembered before the comparison, so content already in the file counts as this
    // simulator's own. changedOutside then does not take it for an outside change.
    const QByteArray line = content + '\n';
    m_written.insert(path, line);
    // Compared with the file, not with what was written last: another
    // process (a second simulator with --once) may have written meanwhile.
    QFile existing(path);
    // Identical content is not rewritten, so watchers see no modification on each step.
    if (existing.open(QIODevice::ReadOnly) && existing.read(4096) == line)
        return;
    existing.close();
    // In place, as sysfs does: watchers of the file see a modification.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(line);
}

bool Laptop::changedOutside(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray now = file.read(64);
    // An empty file and content equal to the last write both count as unchanged. A file this
    // object never wrote counts as changed whenever it is non-empty.
    return !now.trimmed().isEmpty() && now != m_written.value(path);
}

bool Laptop::create(QString *error)
{
    // Only the battery and the mains folders are made here; writeTree adds the USB-PD folder when
    // needed.
    for (const QString &name : {m_options.battery, AdapterName}) {
        if (!QDir().mkpath(supplyDir(name))) {
            *error = QStringLiteral("Ordner %1 nicht angelegt.").arg(supplyDir(name));
            return false;
        }
    }
    // Resume a tree left by an earlier run.
    m_level = std::clamp(
        readNumber(supplyDir(m_options.battery) + QStringLiteral("/capacity"), qRound(m_level)), 0,
        100);
    // The fallbacks are the current values, so an empty tree keeps the defaults: 50 % and plugged
    // in.
    m_plugged = readNumber(supplyDir(AdapterName) + QStringLiteral("/online"), m_plugged) == 1;
    // A behaviour-only tree forces charge_behaviour on and deletes the end threshold. endThreshold
    // then reports 100, so the behaviour word alone decides.
    if (m_options.behaviourOnly) {
        m_options.chargeBehaviour = true;
        QFile::remove(endAttribute());
    } else if (!QFile::exists(endAttribute())) {
        // Written only when missing, so a threshold left by an earlier run survives a restart.
        write(endAttribute(), "100");
    }
    if (m_options.chargeBehaviour && !QFile::exists(behaviourAttribute()))
        write(behaviourAttribute(), "[auto] inhibit-charge force-discharge");
    // Unlike the end threshold, the start threshold is rewritten on every create, replacing one
    // found in the tree.
    if (m_options.startThreshold >= 0)
        write(startAttribute(), number(m_options.startThreshold));
    step(0); // the firmware's status for what was found
    return true;
}

void Laptop::takeOverOutsideChanges()
{
    const QString online = supplyDir(AdapterName) + QStringLiteral("/online");
    // setPlugged also clears m_charging, so the firmware decision is made again in this step.
    if (changedOutside(online))
        setPlugged(readNumber(online, 1) == 1);
    const QString capacity = supplyDir(m_options.battery) + QStringLiteral("/capacity");
    // setLevel clamps, so an outside value like 120 becomes 100.
    if (changedOutside(capacity))
        setLevel(readNumber(capacity, qRound(m_level)));
}

QString Laptop::behaviourAttribute() const
{
    return supplyDir(m_options.battery) + QStringLiteral("/charge_behaviour");
}

QString Laptop::behaviour()
{
    if (!m_options.chargeBehaviour)
        return QStringLiteral("auto");
    QFile file(behaviourAttribute());
    QByteArray text = file.open(QIODevice::ReadOnly) ? file.read(256).trimmed() : QByteArray();
    const int open = text.indexOf('[');
    const int close = text.indexOf(']', open + 1);
    // For "[auto] inhibit-charge force-discharge" the bracketed word "auto" is taken. Without
    // brackets the whole trimmed text is taken, as setBehaviour writes it.
    if (open >= 0 && close > open)
        text = text.mid(open + 1, close - open - 1);
    QString active = QString::fromLatin1(text);
    const QStringList words{QStringLiteral("auto"), QStringLiteral("inhibit-charge"),
                            QStringLiteral("force-discharge")};
    if (!words.contains(active))
        active = words.first(); // the driver refuses anything else
    QStringList listed;
    for (const QString &word : words)
        listed << (word == active ? QLatin1Char('[') + word + QLatin1Char(']') : word);
    // A plain "inhibit-charge" becomes "auto [inhibit-charge] force-discharge". write leaves the
    // file alone when the list is already in this form.
    write(behaviourAttribute(), listed.join(QLatin1Char(' ')).toLatin1());
    return active;
}

int Laptop::endThreshold()
{
    if (m_options.behaviourOnly)
        return 100;
    // A missing file or a value outside 1…100, including 0, means no limit.
    int end = readNumber(endAttribute(), 100);
    if (end < 1 || end > 100)
        end = 100;
    // Firmware that keeps only some values rounds down to them, as drivers do.
    if (m_options.roundTo > 1 && end % m_options.roundTo != 0) {
        // Example: with roundTo 5, a written 83 becomes 80, and 80 is written back so the tree
        // shows what the firmware kept.
        end -= end % m_options.roundTo;
        write(endAttribute(), number(end));
    }
    // Taken and shown, but the firmware charges on.
    return m_options.ignoresThreshold ? 100 : end;
}

void Laptop::step(double seconds)
{
    // Held for the whole read, decide and write cycle below, until the step returns.
    const TreeLock lock(m_options.root);
    // Outside changes come first, so a plug or level set by another process already counts for
    // this step's decision.
    takeOverOutsideChanges();
    const int end = endThreshold();
    // -1 when the driver has no start threshold; a missing start file reads as 0.
    const int start = m_options.startThreshold >= 0 ? readNumber(startAttribute(), 0) : -1;
    const QString behaviour = this->behaviour();

    // force-discharge on the adapter runs the same path as unplugged.
    if (m_plugged && behaviour != u"force-discharge") {
        // At or above the end, charging stops. A stopped battery starts again only below the start
        // threshold, while a charging one goes on up to the end.
        if (m_level >= end || behaviour == u"inhibit-charge")
            m_charging = false;
        else if (!m_charging)
            // With a start threshold the firmware waits until the level sinks below it.
            m_charging = start < 0 || m_level < start;
        if (m_charging) {
            // The adapter defaults to 65 W unless a PD source is offered, and 90 % of it is
            // usable: 65 W gives 58.5 W, so the default 30 W applies; a 20 W PD source caps
            // charging at 18 W.
            const double adapter = m_pdWatts > 0 ? m_pdWatts : 65.0;
            const double power = std::min(m_options.chargeWatts, adapter * 0.9);
            m_watts = power * chargeShare(m_level);
            // Each chunk adds watts × seconds / 3600 Wh, which is × 100 / fullWh percent, hence /
            // 36 / fullWh. Example: 30 W for 10 s into 50 Wh adds 0.167 %, so 0 → 80 % takes 4800
            // s. The share is recomputed after each chunk so the taper applies within a long step.
            for (double left = seconds; left > 0 && m_level < end; left -= ChunkSeconds) {
                const double chunk = std::min(left, ChunkSeconds);
                m_level =
                    std::min<double>(end, m_level + m_watts * chunk / 36.0 / m_options.fullWh);
                m_watts = power * chargeShare(m_level);
            }
            // Also reached with seconds 0 when the level already sits at the end.
            if (m_level >= end) {
                m_charging = false; // held at the threshold from now on
                m_watts = 0.0;
            }
        } else {
            m_watts = 0.0;
        }
        // A battery held at a threshold below 100 reports "Not charging", not "Full".
        m_status = m_charging         ? QStringLiteral("Charging")
                   : m_level >= 100.0 ? QStringLiteral("Full")
                                      : QStringLiteral("Not charging");
    } else {
        m_charging = false;
        // Asleep on the adapter, the charging branch above runs as when awake; only on battery is
        // the draw reduced.
        m_watts = m_asleep ? SuspendWatts : m_options.drainWatts;
        // Example: 8 W for 3600 s from 50 Wh drops 16 %.
        const double drop = m_watts * seconds / 36.0 / m_options.fullWh;
        // Only what was really there is counted, so an empty battery adds nothing to the cycle
        // count.
        m_dischargedPercent += std::min(drop, m_level);
        m_level = std::max(0.0, m_level - drop);
        m_status = QStringLiteral("Discharging");
    }
    writeTree();
}

void Laptop::writeTree()
{
    const QString bat = supplyDir(m_options.battery) + QLatin1Char('/');
    write(bat + QStringLiteral("type"), "Battery");
    write(bat + QStringLiteral("present"), "1");
    write(bat + QStringLiteral("technology"), "Li-ion");
    write(bat + QStringLiteral("manufacturer"), "Voltquill");
    write(bat + QStringLiteral("model_name"), "Simulierter Akku");
    write(bat + QStringLiteral("status"), m_status.toLatin1());
    // The rounded value is what m_written holds, so the fractional m_level is not mistaken for an
    // outside change next step.
    write(bat + QStringLiteral("capacity"), number(qRound(m_level)));
    // Each 100 % discharged adds one cycle: 250 % adds 2.
    write(bat + QStringLiteral("cycle_count"),
          number(m_options.cycles + qint64(m_dischargedPercent / 100.0)));
    // In tenths of a degree Celsius, as power_supply reports temp: 32.5 °C while charging, 29.8 °C
    // otherwise.
    write(bat + QStringLiteral("temp"), number(m_charging ? 325 : 298));
    write(bat + QStringLiteral("voltage_min_design"), number(qint64(VoltsMinDesign * 1e6)));
    write(bat + QStringLiteral("voltage_now"),
          number(qint64((VoltsMinDesign + m_level / 100.0 * 1.5) * 1e6)));
    const double nowWh = m_options.fullWh * m_level / 100.0;
    if (m_options.chargeUnits) {
        // Converted at VoltsMinDesign: 50 Wh becomes 4329004 µAh.
        const auto microAh = [](double wh) { return number(qint64(wh / VoltsMinDesign * 1e6)); };
        write(bat + QStringLiteral("charge_full_design"), microAh(m_options.designWh));
        write(bat + QStringLiteral("charge_full"), microAh(m_options.fullWh));
        write(bat + QStringLiteral("charge_now"), microAh(nowWh));
        write(bat + QStringLiteral("current_now"), number(qint64(m_watts / VoltsMinDesign * 1e6)));
    } else {
        write(bat + QStringLiteral("energy_full_design"), number(qint64(m_options.designWh * 1e6)));
        write(bat + QStringLiteral("energy_full"), number(qint64(m_options.fullWh * 1e6)));
        write(bat + QStringLiteral("energy_now"), number(qint64(nowWh * 1e6)));
        write(bat + QStringLiteral("power_now"), number(qint64(m_watts * 1e6)));
    }

    const QString ac = supplyDir(AdapterName) + QLatin1Char('/');
    write(ac + QStringLiteral("type"), "Mains");
    write(ac + QStringLiteral("online"), m_plugged ? "1" : "0");

    if (m_pdWatts > 0) {
        const QString pd = supplyDir(PdName) + QLatin1Char('/');
        QDir().mkpath(pd);
        write(pd + QStringLiteral("type"), "USB");
        write(pd + QStringLiteral("usb_type"), "C [PD] PPS");
        write(pd + QStringLiteral("online"), m_plugged ? "1" : "0");
        write(pd + QStringLiteral("voltage_max"), "20000000");
        // Current at the 20 V maximum: 60 W gives 3 A, written as 3000000 µA.
        write(pd + QStringLiteral("current_max"), number(qint64(m_pdWatts / 20.0 * 1e6)));
    }
}

void Laptop::setPlugged(bool plugged)
{
    m_plugged = plugged;
    m_charging = false; // the firmware decides anew at the next step
}

void Laptop::setAsleep(bool asleep)
{
    m_asleep = asleep;
}

int Laptop::endThresholdWritten() const
{
    // The raw file value, without the range check and rounding endThreshold applies.
    return m_options.behaviourOnly ? 100 : readNumber(endAttribute(), 100);
}

void Laptop::setLevel(double percent)
{
    m_level = std::clamp(percent, 0.0, 100.0);
}

void Laptop::setPdWatts(int watts)
{
    // Negative values count as no source. The folder is deleted and the contents remembered for it
    // are dropped with it.
    m_pdWatts = std::max(0, watts);
    if (m_pdWatts == 0) {
        QDir(supplyDir(PdName)).removeRecursively();
        for (auto it = m_written.begin(); it != m_written.end();)
            it = it.key().startsWith(supplyDir(PdName)) ? m_written.erase(it) : std::next(it);
    }
}

void Laptop::setEndThreshold(int percent)
{
    // A written 0 is later read by endThreshold as 100.
    write(endAttribute(), number(std::clamp(percent, 0, 100)));
}

bool Laptop::setBehaviour(const QString &word)
{
    // Behaviour-only trees pass this test, since create switches chargeBehaviour on for them.
    if (!m_options.chargeBehaviour ||
        !QStringList{QStringLiteral("auto"), QStringLiteral("inhibit-charge"),
                     QStringLiteral("force-discharge")}
             .contains(word))
        return false;
    // Written as the plain word; the next behaviour() call rewrites it into the bracketed list.
    write(behaviourAttribute(), word.toLatin1());
    return true;
}

void Laptop::addModule(const QString &name)
{
    // An empty folder under the root's module directory, as a loaded kernel module shows in sysfs.
    QDir().mkpath(m_options.root + QStringLiteral("/module/") + name);
}

QString Laptop::statusLine() const
{
    const QString held =
        m_options.behaviourOnly
            ? QStringLiteral("nur charge_behaviour")
            : QStringLiteral("Ladeschwelle %1 %%2")
                  .arg(readNumber(endAttribute(), 100))
                  .arg(m_options.ignoresThreshold ? QStringLiteral(" (ignoriert)") : QString());
    QString line =
        QStringLiteral("Akku %1 % · %2 · %3 · %4%5")
            .arg(qRound(m_level))
            .arg(m_status,
                 m_plugged ? QStringLiteral("Netzteil an") : QStringLiteral("Netzteil ab"), held)
            .arg(m_pdWatts > 0 ? QStringLiteral(" · USB-PD %1 W").arg(m_pdWatts) : QString());
    if (m_asleep)
        line += QStringLiteral(" · schläft");
    // The file content is shown raw, brackets included.
    if (m_options.chargeBehaviour) {
        QFile file(behaviourAttribute());
        if (file.open(QIODevice::ReadOnly))
            line += QStringLiteral(" · charge_behaviour ") +
                    QString::fromLatin1(file.read(256).trimmed());
    }
    return line;
}
