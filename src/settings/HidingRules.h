#pragma once

#include <optional>

namespace lunor {

class IniStore;

// The ways back to a hidden main window, decided from the stored settings at the moment they
// are needed: with `CB_icohide` off an icon in the notification area stands for the window;
// with it on the window comes back on Ctrl and the letter stored as `hotkey`.
struct ShowWindowKey
{
    unsigned modifiers;
    unsigned keyCode; // the character's code: "A" to "Z" are their keys' codes
};

// The hot key to register at start-up: Ctrl and the first character of `hotkey` when
// `CB_icohide` is on. None when it is off, and none when no character is stored (a hand-edited
// file): there is nothing to press then, and a second start of the program is the way back.
std::optional<ShowWindowKey> startUpHotKey(const IniStore &config);

// Whether a hot-key press shows the window: its key is the first character of the `hotkey`
// stored now and the modifiers are exactly Ctrl (Ctrl+Shift+letter is not it). With no
// character stored no press is.
bool isShowWindowKey(const IniStore &config, unsigned keyCode, unsigned modifiers);

// The tray icon at start-up: shown when `CB_icohide` is off and the window starts hidden.
bool trayIconAtStart(const IniStore &config, bool windowShownAtStart);

// The tray icon when the user hides the window: shown when `CB_icohide` is off.
bool trayIconWhenHidden(const IniStore &config);

} // namespace lunor
