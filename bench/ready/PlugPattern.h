// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <optional>

// One fixed week of a laptop's plugging, played over whole weeks: office on
// weekdays, a train journey on Thursdays, home at the weekend. docs/ready.md
// gives the reasoning.
class PlugPattern
{
public:
    // Commands of the simulated laptop (SimScript), run at `at`.
    struct Event {
        QDateTime at;
        QStringList commands;
    };
    // The moment the user leaves with the laptop, unplugged.
    struct Departure {
        QDateTime at;
        qint64 limit = 0; // the day's limit, wanted by then
    };

    // `weeks` weeks from `monday`, in local time.
    static PlugPattern weeks(const QDate &monday, int weeks);

    // The schedule's limit and "ready by" time of a weekday (1 Sunday … 7 Saturday).
    static qint64 limit(qint64 weekday);
    static std::optional<QTime> readyBy(qint64 weekday);
    static constexpr qint64 eveningHour = 20;

    const QList<Event> &events() const { return m_events; }
    const QList<Departure> &departures() const { return m_departures; }
    QDateTime start() const { return m_start; }
    QDateTime end() const { return m_end; }

private:
    void add(const QDateTime &at, const QStringList &commands);

    QList<Event> m_events;
    QList<Departure> m_departures;
    QDateTime m_start;
    QDateTime m_end;
};
