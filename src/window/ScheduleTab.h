// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class AppState;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

// "Zeitplan": the weekday limits, their "ready by" times and the evening rule. Every change takes
// effect at once: the applied marker is cleared and the schedule applied anew, except that a
// running full charge stays when the limit of the day in force stays.
class ScheduleTab : public QWidget
{
    Q_OBJECT
public:
    explicit ScheduleTab(AppState &state, QWidget *parent = nullptr);

private:
    // The schedule's day in force (its stamp) and its limit; none while off.
    struct DayLimit {
        QString day;
        qint64 limit = 0;
        bool operator==(const DayLimit &) const = default;
    };
    std::optional<DayLimit> dayLimit() const;
    // Stores an edit through `write`, then applies the schedule anew.
    void edit(const std::function<void()> &write);
    void sync();
    void fillDayChoices();
    void showLine();
    static QComboBox *readyPicker(QWidget *parent);

    AppState &m_state;
    QCheckBox *m_on;
    QGroupBox *m_days;
    QList<QPair<qint64, QComboBox *>> m_dayPickers;
    // "Bereit um" per weekday, in the same order.
    QList<QPair<qint64, QComboBox *>> m_readyPickers;
    QList<qint64> m_offered;
    QGroupBox *m_evening;
    QCheckBox *m_eve;
    QComboBox *m_eveHour;
    QLabel *m_readyNote;
    QLabel *m_line;
};
