// SPDX-License-Identifier: GPL-3.0-or-later
#include "StateStore.h"

#include "shared/RegularFile.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace
{
// The limit, the suspension and a charge mode per battery: a few hundred bytes.
constexpr qint64 maxFileSize = 64 << 10;
} // namespace

// With `tidy` set, whatever an interrupted write left beside the state file is removed before any
// read or write; a reader running beside the service passes false so it leaves the service's
// writes alone.
StateStore::StateStore(QString directory, bool tidy) : m_directory(std::move(directory))
{
    if (tidy)
        RegularFile::removeTemporaries(filePath());
}

QString StateStore::defaultDirectory()
{
    // An unset variable and one set to an empty value both fall back to /var/lib/voltquill.
    const QString moved = qEnvironmentVariable("VOLTQUILL_STATE_DIR");
    return moved.isEmpty() ? QStringLiteral("/var/lib/voltquill") : moved;
}

QString StateStore::filePath() const
{
    return m_directory + QStringLiteral("/state.json");
}

// Every load and save goes through here, so each call rereads the file from disk and nothing is
// cached between calls.
QJsonObject StateStore::read() const
{
    const RegularFile::Contents contents = RegularFile::read(filePath(), maxFileSize);
    // A refused file reads as an empty object, so the next save writes only the keys it sets. Any
    // other status goes on to parsing. JSON that does not parse, or whose top level is not an
    // object, also yields an empty object.
    if (contents.status == RegularFile::Status::Refused) {
        // Out of the way, so the next write makes a fresh file.
        RegularFile::keepAside(filePath(), contents.refusal);
        return {};
    }
    return QJsonDocument::fromJson(contents.data).object();
}

// mkpath also succeeds when the directory already exists. The JSON is written compact with a
// trailing newline.
bool StateStore::write(const QJsonObject &object) const
{
    if (!QDir().mkpath(m_directory))
        return false;
    return RegularFile::write(filePath(),
                              QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

std::optional<ChargeState> StateStore::load(const QList<int> &offered) const
{
    const QJsonObject object = read();
    if (object.isEmpty())
        return std::nullopt;
    const QJsonValue limit = object.value(QStringLiteral("limit"));
    const QJsonValue suspended = object.value(QStringLiteral("suspended"));
    if (!limit.isDouble() || !suspended.isBool())
        return std::nullopt;
    const double value = limit.toDouble();
    // Range first: casting a huge double to int is undefined.
    if (!(value >= 0 && value <= 100) || value != static_cast<int>(value) ||
        !offered.contains(static_cast<int>(value)))
        return std::nullopt;
    ChargeState state{static_cast<int>(value), suspended.toBool()};
    // A limit of 100 never comes back suspended, whatever the file says.
    if (state.limit >= 100)
        state.suspended = false;
    return state;
}

bool StateStore::save(const ChargeState &state) const
{
    // What else is kept (modes, values found, what was seen) stays.
    QJsonObject object = read();
    object.insert(QStringLiteral("limit"), state.limit);
    object.insert(QStringLiteral("suspended"), state.suspended);
    return write(object);
}

// Each put is a separate read and write of the whole file, so two puts in a row rewrite it twice.
bool StateStore::put(const QString &key, const QJsonValue &value) const
{
    QJsonObject object = read();
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return write(object);
}

QMap<QString, QString> StateStore::loadMap(const QString &key) const
{
    QMap<QString, QString> map;
    // A missing key, or a value that is not an object, gives an empty map. Entries whose value is
    // not a string are dropped.
    const QJsonObject stored = read().value(key).toObject();
    for (auto it = stored.begin(); it != stored.end(); ++it)
        if (it.value().isString())
            map.insert(it.key(), it.value().toString());
    return map;
}

bool StateStore::saveMap(const QString &key, const QMap<QString, QString> &map) const
{
    QJsonObject stored;
    for (auto it = map.begin(); it != map.end(); ++it)
        stored.insert(it.key(), it.value());
    // An empty map removes the key instead of storing {}, so an empty map and a missing key read
    // back the same.
    return put(key, stored.isEmpty() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(stored));
}

QMap<QString, QString> StateStore::loadModes() const
{
    return loadMap(QStringLiteral("modes"));
}

bool StateStore::saveModes(const QMap<QString, QString> &modes) const
{
    return saveMap(QStringLiteral("modes"), modes);
}

QMap<QString, QString> StateStore::loadFound() const
{
    return loadMap(QStringLiteral("found"));
}

bool StateStore::saveFound(const QMap<QString, QString> &found) const
{
    return saveMap(QStringLiteral("found"), found);
}

bool StateStore::loadHeldByBehaviour() const
{
    // A missing key or a non-boolean value reads as false.
    return read().value(QStringLiteral("heldByBehaviour")).toBool();
}

bool StateStore::saveHeldByBehaviour(bool on) const
{
    // False removes the key, so the file only ever holds it as true.
    return put(QStringLiteral("heldByBehaviour"),
               on ? QJsonValue(true) : QJsonValue(QJsonValue::Undefined));
}

std::optional<StateStore::Overshoot> StateStore::loadOvershoot() const
{
    const QJsonObject seen = read().value(QStringLiteral("overshoot")).toObject();
    const int limit = seen.value(QStringLiteral("limit")).toInt();
    const int charge = seen.value(QStringLiteral("charge")).toInt();
    // Missing or non-numeric fields read as 0 and fail `limit < 1`. Example: limit 80 with charge
    // 85 is kept; charge 80 or 101 is dropped. The two strings are cut to 32 characters.
    if (limit < 1 || limit > 99 || charge <= limit || charge > 100)
        return std::nullopt;
    return Overshoot{limit, charge, seen.value(QStringLiteral("battery")).toString().left(32),
                     seen.value(QStringLiteral("at")).toString().left(32)};
}

bool StateStore::saveOvershoot(const std::optional<Overshoot> &seen) const
{
    if (!seen)
        return put(QStringLiteral("overshoot"), QJsonValue(QJsonValue::Undefined));
    return put(QStringLiteral("overshoot"), QJsonObject{{QStringLiteral("limit"), seen->limit},
                                                        {QStringLiteral("charge"), seen->charge},
                                                        {QStringLiteral("battery"), seen->battery},
                                                        {QStringLiteral("at"), seen->at}});
}

std::optional<ReadyPlanState> StateStore::loadReadyPlan(const QList<int> &offered) const
{
    const QJsonObject stored = read().value(QStringLiteral("readyPlan")).toObject();
    // A missing or non-number field reads as -1 here and fails the range test. 9.0e15 stays below
    // 2^53, so every accepted value is a whole number a double holds exactly.
    const auto whole = [&stored](const char *key) -> std::optional<qint64> {
        const QJsonValue value = stored.value(QLatin1String(key));
        // Within what a double holds exactly; range first, as for the limit.
        const double number = value.toDouble(-1);
        if (!value.isDouble() || !(number >= 0 && number <= 9.0e15) ||
            number != static_cast<double>(static_cast<qint64>(number)))
            return std::nullopt;
        return static_cast<qint64>(number);
    };
    const auto start = whole("start");
    const auto ready = whole("ready");
    const auto limit = whole("limit");
    // Example: start 1000, ready 4600, limit 80 with 80 offered give a plan. A start of 0, or a
    // start equal to or after ready, gives nothing. Checking `> 100` before the cast keeps the int
    // cast in range. A missing "applied" reads as false.
    if (!start || !ready || !limit || *start <= 0 || *start >= *ready || *limit > 100 ||
        !offered.contains(static_cast<int>(*limit)))
        return std::nullopt;
    return ReadyPlanState{*start, *ready, static_cast<int>(*limit),
                          stored.value(QStringLiteral("applied")).toBool()};
}

bool StateStore::saveReadyPlan(const std::optional<ReadyPlanState> &plan) const
{
    // No plan removes the key; the rest of the file stays.
    if (!plan)
        return put(QStringLiteral("readyPlan"), QJsonValue(QJsonValue::Undefined));
    return put(QStringLiteral("readyPlan"),
               QJsonObject{{QStringLiteral("start"), plan->start},
                           {QStringLiteral("ready"), plan->ready},
                           {QStringLiteral("limit"), plan->limit},
                           {QStringLiteral("applied"), plan->applied}});
}
