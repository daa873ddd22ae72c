// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlugPattern.h"

#include "policy/Scheduler.h"

#include <algorithm>

namespace
{
const QStringList unplugAsleep{QStringLiteral("unplug"), QStringLiteral("sleep")};
const QStringList wakePlugged{QStringLiteral("wake"), QStringLiteral("plug")};
const QStringList plug{QStringLiteral("plug")};
const QStringList unplug{QStringLiteral("unplug")};
const QStringList asleep{QStringLiteral("sleep")};
const QStringList wake{QStringLiteral("wake")};
} // namespace

qint64 PlugPattern::limit(qint64 weekday)
{
    // Thursday (5) is the travel day: the whole battery.
    return weekday == 5 ? 100 : 80;
}

std::optional<QTime> PlugPattern::readyBy(qint64 weekday)
{
    if (weekday == 1 || weekday == 7)
        return std::nullopt; // weekends: no departure
    return weekday == 5 ? QTime(6, 30) : QTime(7, 30);
}

void PlugPattern::add(const QDateTime &at, const QStringList &commands)
{
    m_events.append({at, commands});
}

PlugPattern PlugPattern::weeks(const QDate &monday, int weeks)
{
    PlugPattern p;
    p.m_start = QDateTime(monday, QTime(0, 0));
    p.m_end = QDateTime(monday.addDays(7 * weeks), QTime(0, 0));
    for (int d = 0; d < 7 * weeks; ++d) {
        const QDate date = monday.addDays(d);
        const int week = d / 7;
        const auto at = [&date](int hour, int minute) {
            return QDateTime(date, QTime(hour, minute));
        };
        const qint64 weekday = Scheduler::weekdayNumber(at(12, 0));
        if (const std::optional<QTime> ready = readyBy(weekday))
            p.m_departures.append({QDateTime(date, *ready), limit(weekday)});
        switch (date.dayOfWeek()) {
        case Qt::Thursday:
            // The train at 06:30: working on it, asleep at the customer's,
            // working on the way back, plugged in at home after the day.
            p.add(at(6, 30), unplug);
            p.add(at(9, 15), asleep);
            p.add(at(17, 0), wake);
            p.add(at(19, 30), plug);
            break;
        case Qt::Saturday:
            // At home: on the sofa in the morning, suspended on the adapter overnight.
            p.add(at(10, 0), unplug);
            p.add(at(13, 0), plug);
            p.add(at(23, 0), asleep);
            break;
        case Qt::Sunday:
            p.add(at(8, 0), wake);
            p.add(at(10, 0), unplug);
            p.add(at(13, 0), plug);
            break;
        default:
            // Office days: asleep in the bag on the way, on the office's
            // adapter, an evening hour on battery at home.
            p.add(at(7, 30), unplugAsleep);
            p.add(at(8, 15), wakePlugged);
            p.add(at(17, 0), unplugAsleep);
            p.add(at(17, 45), wake);
            if (date.dayOfWeek() == Qt::Wednesday && week == 1) {
                // Forgotten in the evening, plugged in before bed.
                p.add(at(19, 0), asleep);
                p.add(at(23, 30), wakePlugged);
            } else if (date.dayOfWeek() == Qt::Wednesday && week == 2) {
                // Forgotten until the morning of the journey.
                p.add(at(19, 0), asleep);
                p.add(QDateTime(date.addDays(1), QTime(5, 45)), wakePlugged);
            } else {
                p.add(at(19, 0), plug);
            }
        }
    }
    std::stable_sort(p.m_events.begin(), p.m_events.end(),
                     [](const Event &a, const Event &b) { return a.at < b.at; });
    return p;
}
