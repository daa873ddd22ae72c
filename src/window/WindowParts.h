// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <functional>
#include <optional>

class AppState;
class History;
class LoginItem;
class Notifier;
class SystemSettingsPanes;

// Other programs that also write the charge threshold, found in one lookup.
struct OtherThresholdWriters {
    QStringList notes; // one German sentence each
    // UPower keeps its own threshold on our batteries: the Charge tab offers
    // to hand it to Voltquill.
    bool upowerThresholdOn = false;
};

// What the settings window and its tabs work with.
struct WindowParts {
    AppState &state;
    History &history;
    Notifier &notifier;
    // Answers, later and on the main thread, whether notifications are refused;
    // it never asks the user.
    std::function<void(std::function<void(bool denied)>)> notificationsDenied;
    LoginItem *loginItem = nullptr;       // none: the login switch is off and disabled
    SystemSettingsPanes *panes = nullptr; // none: the buttons that open them do nothing
    // After an icon setting changed: redraw the status item.
    std::function<void()> onIconChange;
    std::function<void()> quit;
    // Asked when the Charge tab is shown. None: nobody.
    std::function<OtherThresholdWriters()> otherThresholdWriters = {};
    // Switches UPower's threshold off (polkit may ask the user); `done`
    // hears, later and on the main thread, nothing on success, else the
    // German reason. None: the hand-over is never offered.
    std::function<void(std::function<void(std::optional<QString> failure)> done)>
        switchOffUPowerThreshold = {};
};
