// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/SettingsView.h"

#include "app/L.h"
#include "window/AccessKeys.h"
#include "window/ChargeTab.h"
#include "window/FocusGuard.h"
#include "window/FocusRing.h"
#include "window/GeneralTab.h"
#include "window/HistoryTab.h"
#include "window/NotifyTab.h"
#include "window/ScheduleTab.h"
#include "window/Style.h"
#include "window/TabView.h"

#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

using Style::themeIcon;

// Builds the window in one pass: the padded layout, the five tabs in the order of
// SettingsView::Tab, their object names and access keys, the tab to open, the focus helpers, the
// shortcuts and the Enter filter. `tab` indexes that order, so Charge opens the first tab and
// General the fifth.
SettingsView::SettingsView(const WindowParts &parts, int tab, QWidget *parent)
    : QWidget(parent), m_tabs(new TabView(this))
{
    auto *padding = new QVBoxLayout(this);
    padding->setContentsMargins(16, 16, 16, 16);
    // The window is as large as its content needs, and never smaller than
    // 520 × 600: the tabs get the room inside the padding.
    padding->setSizeConstraint(QLayout::SetFixedSize);
    // The layout adds 16 px on each side, so tabs of at least 488 × 568 make a window of at least
    // 520 × 600.
    m_tabs->setMinimumSize(520 - 32, 600 - 32);
    padding->addWidget(m_tabs);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->setDocumentMode(false);
    // It takes the focus for its strip, so assistive technology wants a name.
    m_tabs->setAccessibleName(L("Einstellungen"));

    m_tabs->addTab(
        new ChargeTab(parts.state, parts.otherThresholdWriters, parts.switchOffUPowerThreshold),
        themeIcon("battery", {"battery-good", "battery"}), L("Laden"));
    m_tabs->addTab(new ScheduleTab(parts.state),
                   themeIcon("calendar", {"x-office-calendar", "appointment-new"}), L("Zeitplan"));
    m_tabs->addTab(new NotifyTab(parts.notifier, parts.notificationsDenied, parts.panes),
                   themeIcon("bell", {"preferences-system-notifications",
                                      "preferences-desktop-notification", "dialog-information"}),
                   L("Mitteilungen"));
    m_tabs->addTab(new HistoryTab(parts.history, parts.state),
                   themeIcon("chart", {"office-chart-line", "utilities-system-monitor",
                                       "x-office-spreadsheet"}),
                   L("Verlauf"));
    m_tabs->addTab(new GeneralTab(parts.onIconChange, parts.loginItem, parts.panes, parts.quit),
                   themeIcon("gear", {"preferences-system", "emblem-system"}), L("Allgemein"));
    // The loop reads names[i] for every tab, so this list needs one name per addTab call above, in
    // the same order.
    const char *names[] = {"chargeTab", "scheduleTab", "notifyTab", "historyTab", "generalTab"};
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabs->widget(i)->setObjectName(QLatin1String(names[i]));
    for (int i = 0; i < m_tabs->count(); ++i)
        AccessKeys::assign(m_tabs->widget(i));
    m_tabs->setCurrentIndex(tab);
    new FocusGuard(this);
    new FocusRing(this);
    // The loop below sees only the buttons that exist once the tabs are built; a button created
    // later gets no Enter filter.
    addShortcuts();
    // Return and Enter press the focused button, as Space does and as in
    // the desktop's other windows.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->installEventFilter(this);
}

// Turns Return or Enter on an enabled push button into a click and swallows the key. Every other
// event, key or watched object goes on to QWidget's own filter, so Shift+Return, for example,
// passes through.
bool SettingsView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        auto *button = qobject_cast<QPushButton *>(watched);
        // Keypad Enter carries KeypadModifier. Masking it out lets both Enter keys count, while
        // Return with Ctrl, Shift or Alt still fails the NoModifier test.
        if (enter && button && button->isEnabled() &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            button->animateClick();
            // Returning true keeps the key press from reaching the button itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsView::addShortcuts()
{
    // Each shortcut is a child of the view, and with `this` as context the connection ends with
    // the view.
    const auto add = [this](const QKeySequence &keys, auto action) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    for (const QKeySequence &next :
         {QKeySequence(Qt::CTRL | Qt::Key_PageDown), QKeySequence(Qt::CTRL | Qt::Key_Tab)})
        add(next, [this] { switchTab(1); });
    // Qt delivers Shift+Tab as Key_Backtab, so the previous-tab list names both forms.
    for (const QKeySequence &previous : {QKeySequence(Qt::CTRL | Qt::Key_PageUp),
                                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)})
        add(previous, [this] { switchTab(-1); });
    for (const QKeySequence &close :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        add(close, [this] {
            // The window's shortcuts also match while a dropdown's list is
            // open; there, Escape closes only the list.
            if (QWidget *popup = QApplication::activePopupWidget()) {
                // A dropdown's list is closed through hidePopup, so the dropdown's own state stays
                // in step. Any other popup is closed directly, and the early return keeps the
                // window open.
                if (auto *dropdown = qobject_cast<QComboBox *>(popup->parentWidget()))
                    dropdown->hidePopup();
                else
                    popup->close();
                return;
            }
            this->close();
        });
}

// Steps with wrap-around; adding count keeps the sum from going negative for delta −1. With five
// tabs, index 0 and delta −1 give (0 − 1 + 5) % 5 = 4, the last tab, and index 4 with delta 1
// gives 10 % 5 = 0. count is never zero here, because the constructor adds five tabs.
void SettingsView::switchTab(int delta)
{
    const int count = m_tabs->count();
    m_tabs->setCurrentIndex((m_tabs->currentIndex() + delta + count) % count);
    // The focus follows to the strip, so the new tab is announced and Tab
    // goes on into it.
    m_tabs->tabBar()->setFocus(Qt::ShortcutFocusReason);
}
