// SPDX-License-Identifier: GPL-3.0-or-later
#include "policy/History.h"

#include "settings/Defaults.h"
#include "settings/Key.h"
#include "settings/Prefs.h"
#include "shared/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace
{
const QString folderName = QStringLiteral("Voltquill");
// The older folder name; folder() renames it to folderName when only it exists.
const QString legacyFolderName = QStringLiteral("Ohmstead");
const QString fileName = QStringLiteral("verlauf.json");
// One sample of about 80 bytes a month: a century is under 100 KiB.
constexpr qint64 maxFileSize = 1 << 20;

// stable_sort keeps samples of one month in their stored order, which record() relies on when it
// looks at the last two.
void sortByMonth(QList<HealthSample> &samples)
{
    std::stable_sort(
        samples.begin(), samples.end(),
        [](const HealthSample &a, const HealthSample &b) { return a.month < b.month; });
}
} // namespace

History::History(QString dataHome, QObject *parent)
    : QObject(parent), m_dataHome(std::move(dataHome))
{
    load();
}

QString History::folder(const QString &dataHome)
{
    const QDir home(dataHome);
    // Renames only when the new folder is absent and the legacy one present, so an existing
    // Voltquill folder is never replaced; since this runs on every filePath() call, a failed
    // rename is simply tried again next time, and mkpath then makes an empty folder.
    if (!QFileInfo::exists(home.filePath(folderName)) &&
        QFileInfo::exists(home.filePath(legacyFolderName)))
        QDir(dataHome).rename(legacyFolderName, folderName);
    QDir(dataHome).mkpath(folderName);
    return home.filePath(folderName);
}

QString History::filePath() const
{
    return folder(m_dataHome) + u'/' + fileName;
}

double History::monthOf(const QDateTime &now)
{
    // Midnight of the first local day of now's month, e.g. any moment on 15 March gives 1 March
    // 00:00 local, then shifted to the 2001 epoch.
    const QDate today = now.toLocalTime().date();
    const QDateTime first(QDate(today.year(), today.month(), 1), QTime(0, 0));
    return static_cast<double>(first.toSecsSinceEpoch() - HealthSample::referenceEpoch);
}

QByteArray History::encode(const QList<HealthSample> &samples)
{
    // Written by hand: a JSON object would sort the keys.
    QByteArray out = "[";
    // Commas go only between elements, so an empty list encodes as "[]".
    for (qsizetype i = 0; i < samples.size(); ++i) {
        if (i > 0)
            out += ',';
        out += samples.at(i).toJson();
    }
    out += ']';
    return out;
}

std::optional<QList<HealthSample>> History::decode(const QByteArray &data)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<HealthSample> samples;
    const QJsonArray array = doc.array();
    samples.reserve(array.size());
    for (const QJsonValue &element : array) {
        // One bad element rejects the whole file instead of dropping that element, so load() marks
        // it unusable and keeps it.
        if (!element.isObject())
            return std::nullopt;
        const auto sample = HealthSample::fromJson(element.toObject());
        if (!sample)
            return std::nullopt;
        samples.append(*sample);
    }
    return samples;
}

void History::load()
{
    const QString path = filePath();
    RegularFile::removeTemporaries(path);
    const RegularFile::Contents contents = RegularFile::read(path, maxFileSize);
    // A missing file is the usual first start: empty list and no reason, so the first save simply
    // writes.
    if (contents.status == RegularFile::Status::Missing)
        return;
    std::optional<QList<HealthSample>> decoded;
    if (contents.status == RegularFile::Status::Read)
        decoded = decode(contents.data);
    // Refused files are moved aside at once; if that works, the reason is cleared and later saves
    // write normally, otherwise save() tries again first.
    if (contents.status == RegularFile::Status::Refused) {
        // Not read at all: out of the way now, so recording starts afresh.
        m_unusableReason = contents.refusal;
        if (keepAside(path))
            m_unusableReason.clear();
        return;
    }
    if (!decoded) {
        // Years of records may sit behind one bad byte: start empty, but never
        // let the next write replace that file.
        m_unusableReason = QStringLiteral("ist kein lesbarer Verlauf");
        return;
    }
    // Sorted on load so record() and the forecast can rely on month order whatever order the file
    // had.
    sortByMonth(*decoded);
    m_samples = std::move(*decoded);
}

void History::record(const BatteryInfo &info, const QDateTime &now)
{
    if (!Prefs::historyOn() || !info.hasBattery || info.healthPercent <= 0)
        return;
    const HealthSample sample{monthOf(now), info.healthPercent, info.cycles, info.nominalCapacity};
    // The usual tick: this month's sample is already the last one, unchanged
    // (the list is sorted, so another sample of the month would sit just before).
    const qsizetype n = m_samples.size();
    // Example: the last sample equals the new one and the sample before it is from another month,
    // so nothing is copied, signalled or written.
    if (n > 0 && m_samples.last() == sample && (n < 2 || m_samples.at(n - 2).month != sample.month))
        return;
    QList<HealthSample> next;
    next.reserve(m_samples.size() + 1);
    // Drops every sample of the same month, duplicates from the file included, before appending
    // the new one.
    std::copy_if(m_samples.cbegin(), m_samples.cend(), std::back_inserter(next),
                 [&](const HealthSample &s) { return s.month != sample.month; });
    next.append(sample);
    sortByMonth(next);
    // A rebuilt list equal to the old one sends no signal and writes nothing.
    if (next == m_samples)
        return;
    // The list is assigned before saving, so after a failed write memory still holds the new
    // sample.
    assign(std::move(next));
    save();
}

void History::clear()
{
    // The list is emptied and signalled even when the file itself is only moved aside below.
    assign({});
    const QString path = filePath();
    if (!m_unusableReason.isEmpty()) {
        // Nothing of that file was ever shown, so clearing must not destroy it.
        if (keepAside(path))
            m_unusableReason.clear();
        return;
    }
    QFile::remove(path);
}

void History::assign(QList<HealthSample> samples)
{
    m_samples = std::move(samples);
    Q_EMIT samplesChanged();
}

bool History::keepAside(const QString &path) const
{
    // Aside names run verlauf-unlesbar.json for n = 1, then verlauf-unlesbar-2.json, -3 and so on,
    // beside the original.
    const QString stem = QFileInfo(path).dir().filePath(QStringLiteral("verlauf-unlesbar"));
    return RegularFile::keepAside(path, m_unusableReason, [&](int n) {
        return stem + (n == 1 ? QStringLiteral(".json") : QStringLiteral("-%1.json").arg(n));
    });
}

void History::save()
{
    const QString path = filePath();
    // While the file on disk is unusable, a save first moves it aside; if that fails nothing is
    // written, so the unreadable file survives.
    if (!m_unusableReason.isEmpty()) {
        if (!keepAside(path))
            return;
        m_unusableReason.clear();
    }
    RegularFile::write(path, encode(m_samples));
}
