// SPDX-License-Identifier: GPL-3.0-or-later
#include "shared/ThresholdWriters.h"

#include "shared/PowerSupply.h"
#include "shared/RegularFile.h"
#include "shared/SysfsPaths.h"
#include "shared/UPowerBatteries.h"

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QRegularExpression>

namespace
{
// The value of a threshold setting and the file of its last assignment, so the note can name where
// it is set.
struct Setting {
    QString value;
    QString file;
};

// TLP reads /etc/tlp.d/*.conf in order, then /etc/tlp.conf; the last
// assignment wins, and an empty value means "not configured".
void readTlpFile(const QString &path, QMap<QString, Setting> &settings)
{
    // Compiled once. Captures the key and the value up to a quote, '#' or whitespace, quotes
    // optional: `STOP_CHARGE_THRESH_BAT0="80" # x` gives STOP_CHARGE_THRESH_BAT0 and 80; a line
    // starting with '#' does not match.
    static const QRegularExpression assignment(
        QStringLiteral(R"re(^\s*((?:START|STOP)_CHARGE_THRESH_BAT\w*)\s*=\s*"?([^"#\s]*)"?)re"));
    // Configuration files are small; a bound keeps a strange one cheap. /etc
    // may hold links, but a FIFO or device in their place must not hang us.
    const RegularFile::Contents file =
        RegularFile::read(path, 256 << 10, RegularFile::Links::Follow);
    // A refused file is logged; with that or any status other than Read the file adds nothing.
    if (file.status == RegularFile::Status::Refused)
        qCWarning(lcFiles, "%s %s und wird nicht gelesen.", qPrintable(path),
                  qPrintable(file.refusal));
    if (file.status != RegularFile::Status::Read)
        return;
    const QStringList lines = QString::fromUtf8(file.data).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = assignment.match(line);
        // insert replaces an earlier entry for the key, so a later line, or a later file, wins.
        if (match.hasMatch())
            settings.insert(match.captured(1), {match.captured(2), path});
    }
}

} // namespace

QString ThresholdWriters::configRoot()
{
    // An empty variable counts as unset.
    const QString moved = qEnvironmentVariable("VOLTQUILL_ETC_ROOT");
    return moved.isEmpty() ? QStringLiteral("/etc") : moved;
}

QStringList ThresholdWriters::tlpSettings(const QString &configRoot)
{
    QMap<QString, Setting> settings;
    const QDir dropIns(configRoot + QStringLiteral("/tlp.d"));
    // Drop-ins are read sorted by name and tlp.conf last, so tlp.conf's assignments override
    // theirs.
    for (const QString &name :
         dropIns.entryList({QStringLiteral("*.conf")}, QDir::Files | QDir::Readable, QDir::Name))
        readTlpFile(dropIns.filePath(name), settings);
    readTlpFile(configRoot + QStringLiteral("/tlp.conf"), settings);

    QStringList found;
    // Empty values are dropped only after merging, so an empty later assignment hides an earlier
    // threshold. QMap iterates by key, so the list comes out sorted by setting name.
    for (auto it = settings.begin(); it != settings.end(); ++it)
        if (!it->value.isEmpty())
            found << QStringLiteral("%1 in %2").arg(it.key(), it->file);
    return found;
}

bool ThresholdWriters::upowerKeepsThreshold(const QDBusConnection &bus,
                                            const QStringList &batteries)
{
    return !UPowerBatteries::thresholdOn(bus, batteries).isEmpty();
}

QStringList ThresholdWriters::find(const QString &configRoot, const QStringList &batteries,
                                   const QDBusConnection &bus)
{
    return describe(tlpSettings(configRoot), upowerKeepsThreshold(bus, batteries));
}

QStringList ThresholdWriters::describe(const QStringList &tlp, bool upowerKeepsThreshold)
{
    QStringList notes;
    // At most two sentences: one for all TLP settings, joined by commas, and one for UPower.
    if (!tlp.isEmpty())
        notes << QCoreApplication::translate(
                     "Voltquill", "TLP schreibt ebenfalls Ladeschwellen (%1). Zwei Programme "
                                  "ändern dann denselben Wert: nimm die Schwellen aus TLPs "
                                  "Einstellungen oder setze hier kein Limit.")
                     .arg(tlp.join(QStringLiteral(", ")));
    if (upowerKeepsThreshold)
        notes << QCoreApplication::translate(
            "Voltquill", "UPower hält ebenfalls eine Ladeschwelle (der Akkuschutz in den "
                         "Energieeinstellungen ist an) und schreibt sie nach jedem Aufwachen neu. "
                         "Zwei Programme ändern dann denselben Wert: übergib die Schwelle im "
                         "Reiter „Laden“ an Voltquill oder schalte den Akkuschutz aus.");
    return notes;
}

QStringList ThresholdWriters::batteries(const QString &sysfsRoot)
{
    QStringList names;
    // Only supplies that count as system batteries are listed, by their sysfs names.
    for (const PowerSupply &supply : PowerSupply::enumerate(SysfsPaths::powerSupplyDir(sysfsRoot)))
        if (supply.isSystemBattery())
            names << supply.name();
    return names;
}
