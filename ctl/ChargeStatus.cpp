// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChargeStatus.h"

#include "ChargeCall.h"
#include "shared/ThresholdControls.h"
#include "shared/ThresholdWriters.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QTextStream>

namespace
{
// Maps the kernel's battery status words to the German text. Anything else, including an empty
// status, reads as unknown.
QString statusText(const QString &status)
{
    if (status == u"Charging")
        return QStringLiteral("lädt");
    if (status == u"Discharging")
        return QStringLiteral("entlädt");
    if (status == u"Not charging")
        return QStringLiteral("lädt nicht");
    if (status == u"Full")
        return QStringLiteral("voll");
    return QStringLiteral("Zustand unbekannt");
}

// Example: [60, 80, 100] gives "60, 80, 100 %"; an empty list gives " %".
QString percentList(const QList<int> &values)
{
    QStringList texts;
    for (int value : values)
        texts << QString::number(value);
    return texts.join(QStringLiteral(", ")) + QStringLiteral(" %");
}

// A time of a ready plan: "07:30" today, "morgen 07:30", else with its date.
QString dayAndTime(qint64 secs, bool withPreposition)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(secs);
    const QDate today = QDate::currentDate();
    const QString time = at.toString(QStringLiteral("HH:mm"));
    // Example: tomorrow at 07:30 gives "morgen um 07:30" with the preposition and "morgen 07:30"
    // without. Times before today, or after tomorrow, get the "am dd.MM." form.
    const QString um = withPreposition ? QStringLiteral("um ") : QString();
    if (at.date() == today)
        return um + time;
    if (at.date() == today.addDays(1))
        return QStringLiteral("morgen ") + um + time;
    return QStringLiteral("am %1 ").arg(at.toString(QStringLiteral("dd.MM."))) + um + time;
}

QString isoText(qint64 secs)
{
    // With the local offset, so a script reads the wall-clock time as said.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(secs);
    // The string ends in the local offset, such as +01:00, instead of Z.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

// A limit in force: 1–99; 100 (and 0, Sony's "off") mean none.
bool isLimit(int percent)
{
    return percent >= 1 && percent <= 99;
}
} // namespace

ChargeStatus ChargeStatus::read(const ChargeCall &call, const QString &sysfsRoot,
                                const QDBusConnection &systemBus)
{
    // The sysfs part is always read, even when the service cannot be reached. The service part is
    // filled only when the service answers.
    ChargeStatus status;
    ThresholdControls controls(sysfsRoot);
    controls.rescan();
    QStringList batteryNames;
    for (const PowerSupply &supply : controls.batteries()) {
        const auto capacity = supply.number("capacity");
        status.m_batteries.append(
            {supply.name(),
             capacity ? std::optional<int>(static_cast<int>(*capacity)) : std::nullopt,
             QString::fromUtf8(supply.text("status").value_or(QByteArray()))});
        batteryNames << supply.name();
    }
    // m_adapterOnline stays empty when there is no adapter at all. With adapters, it is true if
    // any one of them is online.
    if (!controls.adapters().isEmpty()) {
        bool online = false;
        for (const PowerSupply &adapter : controls.adapters())
            online = online || adapter.isOnline();
        status.m_adapterOnline = online;
    }
    if (controls.isSupported()) {
        status.m_threshold = controls.endThreshold();
        // The end threshold, or the mode or charge_behaviour that stands in for it.
        for (const ThresholdControls::Control &control : controls.controls())
            for (const QString &path : {control.end, control.mode, control.behaviour})
                if (!path.isEmpty()) {
                    status.m_thresholdFiles << QDir(sysfsRoot).relativeFilePath(path);
                    break;
                }
        status.m_family = controls.family().name;
    }
    status.m_otherWriters =
        ThresholdWriters::find(ThresholdWriters::configRoot(), batteryNames, systemBus);

    const QVariantMap properties = call.properties();
    const QDBusMessage supported = call.query(QStringLiteral("IsSupported"));
    const QDBusMessage offered = call.query(QStringLiteral("AvailableLimits"));
    // The service counts as reachable only when it returned properties and IsSupported came back
    // as a reply rather than an error.
    status.m_service = !properties.isEmpty() && supported.type() == QDBusMessage::ReplyMessage;
    if (status.m_service) {
        status.m_supported = supported.arguments().value(0).toBool();
        status.m_currentLimit = properties.value(QStringLiteral("CurrentLimit")).toInt();
        status.m_keptLimit = properties.value(QStringLiteral("KeptLimit")).toInt();
        status.m_suspended = properties.value(QStringLiteral("Suspended")).toBool();
        status.m_heldBy = properties.value(QStringLiteral("HeldBy")).toString();
        status.m_firmwareIgnores = properties.value(QStringLiteral("FirmwareIgnoresLimit")).toInt();
        // The limits come as a byte array. Each byte is read as unsigned, so a value above 127
        // does not turn negative.
        for (const char limit : offered.arguments().value(0).toByteArray())
            status.m_offered.append(static_cast<uchar>(limit));
        status.m_readyPlan =
            ReadyPlanWire::fromVariant(properties.value(QStringLiteral("ReadyPlan")));
    }
    return status;
}

// The threshold read from sysfs takes precedence. 0 and 100 both read as 100 (no limit). Only
// without a readable threshold does the service's CurrentLimit count.
int ChargeStatus::limitInForce() const
{
    if (m_threshold)
        return isLimit(*m_threshold) ? *m_threshold : 100;
    return m_currentLimit;
}

// The order matters: a suspension is reported before any comparison. The behaviour case is checked
// before the plain case that would also match it. Example: threshold 80 with kept 80 and HeldBy
// "behaviour" gives the charge_behaviour text. Threshold 80 with kept 60 falls through to the last
// line, "80 %, … 60 %".
QString ChargeStatus::heldBy() const
{
    if (!m_threshold && !m_service)
        return QStringLiteral("unbekannt: keine Ladeschwelle und kein Ladedienst");
    if (m_suspended)
        return QStringLiteral("ausgesetzt, bis das Netzteil abgezogen wird; danach gilt wieder "
                              "%1 %")
            .arg(m_keptLimit);
    const int inForce = limitInForce();
    if (!m_service)
        return QStringLiteral("von der Ladeschwelle; der Ladedienst ist nicht erreichbar");
    if (inForce == m_keptLimit && isLimit(inForce) && m_heldBy == u"behaviour")
        return QStringLiteral("vom Ladedienst über charge_behaviour: er stoppt das Laden beim "
                              "Limit und läuft dafür am Netzteil ständig");
    if (inForce == m_keptLimit && isLimit(inForce))
        return QStringLiteral("vom Ladedienst, auch nach Neustart, Aufwachen und "
                              "Treiber-Rücksetzungen");
    if (inForce == m_keptLimit)
        return QStringLiteral("kein Ladelimit: der Akku lädt voll");
    return QStringLiteral("die Ladeschwelle hält %1 %, der Ladedienst %2 %: er übernimmt einen "
                          "angebotenen Wert und schreibt einen anderen über")
        .arg(inForce)
        .arg(m_keptLimit);
}

QString ChargeStatus::text() const
{
    QString text;
    QTextStream out(&text);
    // Labels are padded to 18 columns so the values line up; an empty label gives a continuation
    // line.
    const auto line = [&out](const char *label, const QString &value) {
        out << QString::fromUtf8(label).leftJustified(18) << value << '\n';
    };
    QStringList batteries;
    for (const Battery &battery : m_batteries)
        batteries << QStringLiteral("%1 %2, %3")
                         .arg(battery.name,
                              battery.capacity ? QStringLiteral("%1 %").arg(*battery.capacity)
                                               : QStringLiteral("? %"),
                              statusText(battery.status));
    line("Akku:", batteries.isEmpty() ? QStringLiteral("keiner gefunden")
                                      : batteries.join(QStringLiteral("; ")));
    // The adapter line only appears when at least one adapter was found.
    if (m_adapterOnline)
        line("Netzteil:", *m_adapterOnline ? QStringLiteral("angeschlossen")
                                           : QStringLiteral("nicht angeschlossen"));
    const int inForce = limitInForce();
    line("Ladelimit:",
         isLimit(inForce) ? QStringLiteral("%1 %").arg(inForce) : QStringLiteral("aus (100 %)"));
    line("Gehalten:", heldBy());
    if (m_firmwareIgnores > 0)
        line("Achtung:", QStringLiteral("Die Firmware hält das Ladelimit nicht ein (Akku lädt "
                                        "über %1 %).")
                             .arg(m_firmwareIgnores));
    if (!m_readyPlan.isEmpty()) {
        // A start at or before now counts as begun, which switches the wording from "beginnt" to
        // "hat … begonnen".
        const bool begun = m_readyPlan.start <= QDateTime::currentSecsSinceEpoch();
        line("Bereit um:", QStringLiteral("%1 % bis %2, %3")
                               .arg(m_readyPlan.limit)
                               .arg(dayAndTime(m_readyPlan.ready, false),
                                    begun ? QStringLiteral("Laden hat %1 begonnen")
                                                .arg(dayAndTime(m_readyPlan.start, true))
                                          : QStringLiteral("Laden beginnt %1")
                                                .arg(dayAndTime(m_readyPlan.start, true))));
    }
    if (!m_thresholdFiles.isEmpty())
        line("Ladeschwelle:", m_thresholdFiles.join(QStringLiteral(", ")));
    if (m_service)
        line("Angeboten:", m_supported ? percentList(m_offered)
                                       : QStringLiteral("nichts: dieser Akku lässt kein "
                                                        "Ladelimit zu"));
    line("Laptop-Familie:",
         m_family.isEmpty() ? QStringLiteral("keine Ladeschwelle gefunden") : m_family);
    // The first other program goes on the labelled line; each further one gets its own line with
    // an empty label.
    line("Andere Programme:", m_otherWriters.isEmpty()
                                  ? QStringLiteral("keine schreiben die Ladeschwelle")
                                  : m_otherWriters.first());
    for (qsizetype i = 1; i < m_otherWriters.size(); ++i)
        line("", m_otherWriters.at(i));
    if (!m_service)
        line("Ladedienst:", QStringLiteral("nicht erreichbar"));
    return text;
}

// `limit`, `family`, the file lists and `service` are always present. `adapterOnline` appears only
// when adapters exist. The service fields appear only when the service answered.
QJsonObject ChargeStatus::json() const
{
    QJsonArray batteries;
    for (const Battery &battery : m_batteries) {
        QJsonObject object{{QStringLiteral("name"), battery.name},
                           {QStringLiteral("status"), battery.status}};
        if (battery.capacity)
            object.insert(QStringLiteral("capacity"), *battery.capacity);
        batteries.append(object);
    }
    QJsonObject object{
        {QStringLiteral("batteries"), batteries},
        {QStringLiteral("limit"), limitInForce()},
        {QStringLiteral("family"), m_family},
        {QStringLiteral("thresholdFiles"), QJsonArray::fromStringList(m_thresholdFiles)},
        {QStringLiteral("otherWriters"), QJsonArray::fromStringList(m_otherWriters)},
        {QStringLiteral("service"), m_service},
    };
    if (m_adapterOnline)
        object.insert(QStringLiteral("adapterOnline"), *m_adapterOnline);
    if (m_service) {
        QJsonArray offered;
        for (int limit : m_offered)
            offered.append(limit);
        object.insert(QStringLiteral("supported"), m_supported);
        object.insert(QStringLiteral("keptLimit"), m_keptLimit);
        object.insert(QStringLiteral("suspended"), m_suspended);
        object.insert(QStringLiteral("heldBy"), m_heldBy);
        object.insert(QStringLiteral("firmwareIgnoresLimit"), m_firmwareIgnores);
        object.insert(QStringLiteral("availableLimits"), offered);
        // The plan times are given twice: as local ISO text for reading, and as raw Unix seconds
        // for arithmetic.
        if (!m_readyPlan.isEmpty())
            object.insert(QStringLiteral("readyPlan"),
                          QJsonObject{{QStringLiteral("limit"), m_readyPlan.limit},
                                      {QStringLiteral("readyAt"), isoText(m_readyPlan.ready)},
                                      {QStringLiteral("startAt"), isoText(m_readyPlan.start)},
                                      {QStringLiteral("ready"), m_readyPlan.ready},
                                      {QStringLiteral("start"), m_readyPlan.start}});
    }
    return object;
}
