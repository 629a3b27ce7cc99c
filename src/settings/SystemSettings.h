#pragma once

#include <functional>
#include <string>

namespace lunor {

class IniStore;

// The system page of the settings window: what it shows and what it stores.
struct SystemSettings
{
    bool trayIconHidden = false; // CB_icohide
    int hotKeyIndex = 3; // hotindex: 0 for "A" to 25 for "Z"; -1 for none
    bool confirmBeforeRun = false; // CB_ok
    bool autoSave = false; // CB_save
    bool autoRun = false; // CB_AutoRun
    bool hideAtStart = false; // CB_hidewindow
    bool checkForUpdate = false; // CB_wnew
};

// The hot key's letters in the order of the page's list.
inline constexpr int HotKeyLetters = 26;
// The letter at a position of the list; empty for a position outside it.
std::string hotKeyLetter(int index);

// The settings as stored, with their defaults. A stored letter position outside the list
// reads as none.
SystemSettings loadSystemSettings(const IniStore &config);

// What starts the program with the session.
struct AutoRunTarget
{
    std::string name; // "LunorTime"
    std::string title; // the name the desktop shows
    std::string program; // the full path of the running executable
    std::string icon;
};

// Saves the page, in this order: the autostart entry (written when on, removed when off; a
// refused write throws platform::AutostartError and nothing is stored), then the settings.
// When the tray setting changes, or the hot key's letter changes while the tray icon is
// hidden, the tray setting and the letter are stored and `restartNeeded` runs before the rest
// is stored. A refused store write throws StoreWriteError and ends the saving there.
void saveSystemSettings(IniStore &config, const SystemSettings &page, const AutoRunTarget &target,
    const std::function<void()> &restartNeeded);

} // namespace lunor
