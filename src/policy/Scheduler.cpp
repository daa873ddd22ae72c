// SPDX-License-Identifier: GPL-3.0-or-later
#include "policy/Scheduler.h"

#include "app/L.h"
#include "settings/Defaults.h"
#include "settings/Key.h"
#include "settings/Prefs.h"

QList<QPair<qint64, QString>> Scheduler::weekdays()
{
    // QLocale counts Monday 1 … Sunday 7; the list below is Sunday first.
    QStringList names;
    names << appLocale().standaloneDayName(Qt::Sunday, QLocale::LongFormat);
    for (int day = Qt::Monday; day <= Qt::Saturday; ++day)
        names << appLocale().standaloneDayName(day, QLocale::LongFormat);
    names.removeAll(QString());
    return weekdays(names);
}

QList<QPair<qint64, QString>> Scheduler::weekdays(const QStringList &standaloneNames)
{
    QList<QPair<qint64, QString>> days;
    for (const qint64 n : {2, 3, 4, 5, 6, 7, 1}) {
        QString name = QString::number(n);
        if (standaloneNames.size() == 7) {
            name = standaloneNames.at(n - 1);
            if (!name.isEmpty())
                name = appLocale().toUpper(name.left(1)) + name.mid(1);
        }
        days.append({n, name});
    }
    return days;
}

qint64 Scheduler::weekdayNumber(const QDateTime &date)
{
    // Monday 1 … Sunday 7 → Sunday 1 … Saturday 7.
    return date.toLocalTime().date().dayOfWeek() % 7 + 1;
}

QDateTime Scheduler::effectiveDay(const QDateTime &date)
{
    if (!Prefs::scheduleEve())
        return date;
    const QDateTime local = date.toLocalTime();
    if (local.time().hour() < Prefs::scheduleEveHour())
        return date;
    // Calendar-day arithmetic keeps the wall-clock time, so a 23- or 25-hour day
    // still lands on the next date. Where that wall-clock time does not exist
    // on the next day (a clock change), noon of that day stands in for it.
    const QDate nextDate = local.date().addDays(1);
    if (!nextDate.isValid())
        return date;
    const QDateTime next = local.addDays(1);
    if (next.isValid() && next.date() == nextDate)
        return next;
    return QDateTime(nextDate, QTime(12, 0));
}

qint64 Scheduler::nearestOffered(qint64 wanted, const QList<qint64> &offered)
{
    if (offered.isEmpty())
        return wanted;
    qint64 nearest = offered.first();
    for (const qint64 value : offered) {
        const qint64 distance = qAbs(value - wanted);
        const qint64 best = qAbs(nearest - wanted);
        if (distance < best || (distance == best && value < nearest))
            nearest = value;
    }
    return nearest;
}

qint64 Scheduler::limit(const QDateTime &date, const QList<qint64> &offered)
{
    return nearestOffered(Prefs::scheduleDay(weekdayNumber(date)), offered);
}

QString Scheduler::stamp(const QDateTime &date)
{
    const QDate day = date.toLocalTime().date();
    return day.isValid() ? day.toString(Qt::ISODate) : QString();
}

namespace
{
// Noon of the day before: a time every day has.
QDateTime dayBefore(const QDate &date)
{
    return QDateTime(date.addDays(-1), QTime(12, 0));
}
} // namespace

QDateTime Scheduler::readyAt(const QDate &day, const QTime &time)
{
    const QDateTime at(day, time);
    if (at.isValid() && at.time() == time)
        return at;
    // In a skipped hour: the same span after the start of the day instead,
    // counted in real seconds.
    return QDateTime(day, QTime(0, 0)).addSecs(QTime(0, 0).secsTo(time));
}

std::optional<ReadyPlan> Scheduler::readyPlan(const QDateTime &now, const QList<qint64> &offered,
                                              const Readiness &readiness)
{
    if (!Prefs::scheduleOn() || !readiness.canPlan || !readiness.hasBattery)
        return std::nullopt;
    const QDateTime day = effectiveDay(now);
    const QDate date = day.toLocalTime().date();
    const std::optional<QTime> time = Prefs::readyDay(weekdayNumber(day));
    if (!time)
        return std::nullopt;
    const QDateTime ready = readyAt(date, *time);
    if (!ready.isValid() || now >= ready)
        return std::nullopt;
    if (!readiness.pluggedIn && now.toLocalTime().date() == date)
        return std::nullopt;
    return ReadyPlan::make(now, ready, readiness.percent, limit(day, offered),
                           limit(dayBefore(date), offered), readiness.rate, readiness.adapter);
}

QDateTime Scheduler::dayInForce(const QDateTime &now, const QList<qint64> &offered,
                                const Readiness &readiness)
{
    const QDateTime day = effectiveDay(now);
    // Once the day's limit is in force it stays for the day: a plan made anew
    // from the charge gained since its start finds the start ahead again, and
    // the threshold would go back and forth between the two limits.
    if (Prefs::scheduleApplied() == stamp(day))
        return day;
    const std::optional<ReadyPlan> plan = readyPlan(now, offered, readiness);
    if (!plan || !plan->holds(now))
        return day;
    return dayBefore(day.toLocalTime().date());
}

void Scheduler::apply(const QDateTime &now, const QList<qint64> &offered,
                      const std::function<void(qint64)> &setLimit, const Readiness &readiness)
{
    if (!Prefs::scheduleOn())
        return;
    const QDateTime day = dayInForce(now, offered, readiness);
    const QString dayStamp = stamp(day);
    if (Prefs::scheduleApplied() == dayStamp)
        return;
    Prefs::setScheduleApplied(dayStamp);
    if (setLimit)
        setLimit(limit(day, offered));
}

void Scheduler::invalidate()
{
    Prefs::setScheduleApplied(std::nullopt);
}
