/*
 * Decides from the stored "config" settings how a hidden main window comes back, reading
 * `CB_icohide` and `hotkey` afresh on every call, so a setting changed while the program runs
 * counts at the next check. With the icon hiding on, the way back is Ctrl and the first stored
 * character; with it off, the tray icon.
 */
#include "settings/HidingRules.h"

#include "platform/HotKey.h"
#include "settings/IniStore.h"

#include <string>

namespace lunor {
namespace {

bool iconHidden(const IniStore &config)
{
    return config.readBool("config", "CB_icohide", false);
}

// The first character of the stored letter; none when nothing is stored.
std::optional<unsigned> storedKey(const IniStore &config)
{
    const std::string letter = config.readString("config", "hotkey", "");
    if (letter.empty())
        return std::nullopt;
    // Cast through unsigned char so that a byte above 127 gives its code (say 200), not a negative
    // number wrapped to a huge unsigned value.
    return static_cast<unsigned char>(letter.front());
}

} // namespace

std::optional<ShowWindowKey> startUpHotKey(const IniStore &config)
{
    if (!iconHidden(config))
        return std::nullopt;
    const std::optional<unsigned> key = storedKey(config);
    if (!key)
        return std::nullopt;
    return ShowWindowKey { platform::ModControl, *key };
}

bool isShowWindowKey(const IniStore &config, unsigned keyCode, unsigned modifiers)
{
    const std::optional<unsigned> key = storedKey(config);
    // An empty `hotkey` gives no key, so no press matches.
    return key && *key == keyCode && modifiers == platform::ModControl;
}

bool trayIconAtStart(const IniStore &config, bool windowShownAtStart)
{
    return !iconHidden(config) && !windowShownAtStart;
}

bool trayIconWhenHidden(const IniStore &config)
{
    return !iconHidden(config);
}

} // namespace lunor
