// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/ScheduleTab.h"

#include "app/AppState.h"
#include "app/Clock.h"
#include "app/L.h"
#include "policy/Scheduler.h"
#include "settings/Defaults.h"
#include "settings/Key.h"
#include "settings/Prefs.h"
#include "window/Style.h"
#include "window/TabOrder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace
{
// The evening picker offers 12:00 through 23:00, twelve hours in all.
constexpr qint64 firstEveHour = 12;
constexpr qint64 lastEveHour = 23;
// A 15-minute step gives 96 times a day, 00:00 to 23:45, after the "keine" entry.
constexpr int readyStepMinutes = 15;

// The choice standing for `value`, or none when the stored value is not offered.
void select(QComboBox *box, qint64 value)
{
    // The blocker keeps this programmatic change from emitting index-change signals. findData
    // returns -1 for a value that is not offered, which leaves nothing selected.
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(box->findData(value));
}
} // namespace

ScheduleTab::ScheduleTab(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_on(new QCheckBox(L("Zeitplan verwenden"), this)),
      m_days(new QGroupBox(L("Ladelimit je Wochentag"), this)), m_evening(new QGroupBox(this)),
      m_eve(new QCheckBox(L("Schon am Vorabend umstellen"), m_evening)),
      m_eveHour(new QComboBox(m_evening)), m_readyNote(Style::text({}, m_evening)),
      m_line(Style::text({}, this))
{
    auto *column = new QVBoxLayout(this);
    m_on->setObjectName(QStringLiteral("scheduleOn"));
    column->addWidget(m_on);

    auto *days = new QFormLayout(m_days);
    // Each weekday gets a limit picker and a ready picker on one row. Their object names come from
    // the setting keys, and their day numbers are kept in the pair lists that sync walks.
    for (const auto &[n, name] : Scheduler::weekdays()) {
        auto *row = new QWidget(m_days);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *picker = new QComboBox(row);
        picker->setObjectName(Key::scheduleDay(n));
        auto *readyLabel = new QLabel(L("bereit um"), row);
        auto *ready = readyPicker(row);
        ready->setObjectName(Key::readyDay(n));
        ready->setAccessibleName(L("%@ bereit um", name));
        readyLabel->setBuddy(ready);
        rowLayout->addWidget(picker);
        rowLayout->addWidget(readyLabel);
        rowLayout->addWidget(ready);
        rowLayout->addStretch(1);
        auto *dayLabel = new QLabel(name, m_days);
        dayLabel->setBuddy(picker);
        days->addRow(dayLabel, row);
        m_dayPickers.append({n, picker});
        m_readyPickers.append({n, ready});
        // The "keine" entry holds an invalid QTime and stands for no ready time (nullopt).
        // Choosing the stored value again writes nothing.
        connect(ready, &QComboBox::activated, this, [this, n, ready](int index) {
            const QTime time = ready->itemData(index).toTime();
            const std::optional<QTime> value = time.isValid() ? std::optional(time) : std::nullopt;
            if (value == Prefs::readyDay(n))
                return;
            edit([n, value] { Prefs::setReadyDay(n, value); });
        });
        connect(picker, &QComboBox::activated, this, [this, n, picker](int index) {
            // Choosing the limit already set is no change: it must not take
            // back a limit picked in the menu meanwhile.
            const qint64 value = picker->itemData(index).toLongLong();
            if (value == Prefs::scheduleDay(n))
                return;
            edit([n, value] { Prefs::setScheduleDay(n, value); });
        });
    }
    column->addWidget(m_days);

    auto *evening = new QFormLayout(m_evening);
    m_eve->setObjectName(QStringLiteral("scheduleEve"));
    evening->addRow(m_eve);
    m_eveHour->setObjectName(QStringLiteral("scheduleEveHour"));
    // Item text is the localised hour, and the item data is the hour number that gets stored.
    for (qint64 hour = firstEveHour; hour <= lastEveHour; ++hour)
        m_eveHour->addItem(L("%d:00 Uhr", hour), hour);
    evening->addRow(L("ab"), m_eveHour);
    auto *note = Style::text(
        L("Beispiel: Montag auf 100 % – dann lädt der Laptop schon Sonntagabend voll für die "
          "Reise. "
          "Wählst du im Menü zwischendurch ein anderes Limit, gilt es bis zum nächsten Wechsel."),
        m_evening);
    auto *readyNote = Style::text(
        L("Mit „bereit um“ hält der Laptop das Limit des Vortags und beginnt erst so spät zu "
          "laden, dass er eine halbe Stunde vor dieser Zeit das Limit des Tages erreicht: Ein "
          "voller Akku altert am schnellsten. Das Ladetempo lernt Voltquill beim Laden."),
        m_evening);
    Style::footnote(readyNote);
    Style::secondary(readyNote);
    Style::footnote(note);
    Style::secondary(note);
    evening->addRow(note);
    evening->addRow(readyNote);
    m_readyNote->setObjectName(QStringLiteral("readyUnavailable"));
    evening->addRow(m_readyNote);
    column->addWidget(m_evening);

    // Keyboard order: the toggle, then each day's limit and ready pickers in turn, then the
    // evening toggle and hour.
    QList<QWidget *> order{m_on};
    for (qsizetype i = 0; i < m_dayPickers.size(); ++i)
        order << m_dayPickers.at(i).second << m_readyPickers.at(i).second;
    TabOrder::chain(order << m_eve << m_eveHour);

    m_line->setObjectName(QStringLiteral("scheduleLine"));
    Style::callout(m_line);
    column->addWidget(m_line);
    column->addStretch(1);

    connect(m_on, &QCheckBox::clicked, this, [this](bool on) {
        if (on == Prefs::scheduleOn())
            return;
        edit([on] { Prefs::setScheduleOn(on); });
    });
    connect(m_eve, &QCheckBox::clicked, this, [this](bool on) {
        if (on == Prefs::scheduleEve())
            return;
        edit([on] { Prefs::setScheduleEve(on); });
    });
    connect(m_eveHour, &QComboBox::activated, this, [this](int index) {
        const qint64 hour = m_eveHour->itemData(index).toLongLong();
        if (hour == Prefs::scheduleEveHour())
            return;
        edit([hour] { Prefs::setScheduleEveHour(hour); });
    });
    // Resyncs on every settings change and every application-state change, so edits made from the
    // menu or elsewhere show here.
    connect(&Prefs::d(), &SettingsStore::changed, this, &ScheduleTab::sync);
    connect(&m_state, &AppState::changed, this, &ScheduleTab::sync);
    sync();
}

// Empty when the schedule is off. Otherwise it gives the day whose plan is in force now, as a
// stamp, together with that day's limit, for edit to compare.
std::optional<ScheduleTab::DayLimit> ScheduleTab::dayLimit() const
{
    if (!Prefs::scheduleOn())
        return std::nullopt;
    const QDateTime day =
        Scheduler::dayInForce(m_state.clock().now(), m_state.options(), m_state.readiness());
    return DayLimit{Scheduler::stamp(day), Scheduler::limit(day, m_state.options())};
}

// Re-applies the schedule after every edit, except while the limit is not engaged (a one-time full
// charge runs) and the day in force and its limit are unchanged. Example: during a full charge on
// Monday, editing Wednesday leaves Monday's pair alone, so only the line is redrawn. If the
// schedule was off before, it is always applied.
void ScheduleTab::edit(const std::function<void()> &write)
{
    const std::optional<DayLimit> before = dayLimit();
    write();
    // A full charge runs until the charger is unplugged; an edit that leaves
    // the limit of the day in force as it was does not end it.
    if (!m_state.engaged() && before && before == dayLimit()) {
        showLine();
        return;
    }
    Scheduler::invalidate();
    m_state.applySchedule(m_state.clock().now());
    showLine();
}

// The choices are filled first, so the selections below find the offered values. nearestOffered
// maps a stored day limit that is not offered onto the list.
void ScheduleTab::sync()
{
    const bool on = Prefs::scheduleOn();
    const bool eve = Prefs::scheduleEve();
    m_on->setChecked(on);
    m_eve->setChecked(eve);
    fillDayChoices();
    for (const auto &[n, picker] : m_dayPickers)
        select(picker, Scheduler::nearestOffered(Prefs::scheduleDay(n), m_offered));
    select(m_eveHour, Prefs::scheduleEveHour());
    for (const auto &[n, picker] : m_readyPickers) {
        const QSignalBlocker blocker(picker);
        const std::optional<QTime> time = Prefs::readyDay(n);
        // No stored time selects index 0, "keine". A stored time that is not in the list gives -1,
        // no selection.
        picker->setCurrentIndex(time ? picker->findData(*time) : 0);
    }
    // Where the laptop keeps no limit below full, a plan could not hold it.
    const bool canPlan = m_state.readiness().canPlan;
    m_readyNote->setText(L("Dieser Laptop kann das Laden nicht aufschieben: Hier gilt nur die "
                           "Umstellung am Vorabend."));
    m_readyNote->setVisible(!canPlan);
    for (const auto &[n, picker] : m_readyPickers)
        picker->setEnabled(canPlan);
    // With the schedule off, the day and evening groups are greyed out. The hour picker also
    // follows the evening toggle.
    m_days->setEnabled(on);
    m_evening->setEnabled(on);
    m_eveHour->setEnabled(eve);
    showLine();
}

// Rebuilds only when the offered limits change, so an ordinary sync does not clear the pickers.
// The blocker silences clear and addItem; sync then restores each selection.
void ScheduleTab::fillDayChoices()
{
    if (m_offered == m_state.options())
        return;
    m_offered = m_state.options();
    for (const auto &[n, picker] : m_dayPickers) {
        const QSignalBlocker blocker(picker);
        picker->clear();
        for (const qint64 value : m_offered)
            picker->addItem(QStringLiteral("%1 %").arg(value), value);
    }
}

// The first entry, "keine", holds an invalid QTime. The rest run 00:00 to 23:45 in 15-minute
// steps, each holding its QTime.
QComboBox *ScheduleTab::readyPicker(QWidget *parent)
{
    auto *picker = new QComboBox(parent);
    picker->addItem(L("keine"), QTime());
    for (int minutes = 0; minutes < 24 * 60; minutes += readyStepMinutes) {
        const QTime time(minutes / 60, minutes % 60);
        picker->addItem(clockTime(time), time);
    }
    return picker;
}

// Hidden when AppState gives no schedule line; the text is cleared then.
void ScheduleTab::showLine()
{
    const std::optional<QString> line = m_state.scheduleLine();
    m_line->setVisible(line.has_value());
    m_line->setText(line.value_or(QString()));
}
