#include "settings/SystemSettings.h"

#include "common/SettingKeys.h"
#include "platform/Autostart.h"
#include "settings/IniStore.h"

namespace lunor {

std::string hotKeyLetter(int index)
{
    if (index < 0 || index >= HotKeyLetters)
        return {};
    const char letter[] = { static_cast<char>('A' + index), '\0' };
    return letter;
}

namespace {

int storedHotKeyIndex(const IniStore &config)
{
    // The letter's position is kept under the section spelled "Config": the same section.
    const int index = config.readInteger("Config", "hotindex", 3);
    return index >= 0 && index < HotKeyLetters ? index : -1;
}

} // namespace

SystemSettings loadSystemSettings(const IniStore &config)
{
    SystemSettings settings;
    settings.trayIconHidden = config.readBool("config", "CB_icohide", false);
    settings.hotKeyIndex = storedHotKeyIndex(config);
    settings.confirmBeforeRun = config.readBool("config", keys::ConfirmBeforeRun, false);
    settings.autoSave = config.readBool("config", keys::AutoSave, false);
    settings.autoRun = config.readBool("config", "CB_AutoRun", false);
    settings.hideAtStart = config.readBool("config", "CB_hidewindow", false);
    settings.checkForUpdate = config.readBool("config", "CB_wnew", false);
    return settings;
}

void saveSystemSettings(IniStore &config, const SystemSettings &page, const AutoRunTarget &target,
    const std::function<void()> &restartNeeded)
{
    // The entry is written again at every saving, so it always starts the program running now.
    if (page.autoRun)
        platform::writeAutostartEntry({ target.name, target.title, target.program, target.icon });
    else
        platform::removeAutostartEntry(target.name);

    config.writeBool("config", "CB_AutoRun", page.autoRun);
    config.writeBool("config", keys::ConfirmBeforeRun, page.confirmBeforeRun);
    config.writeBool("config", keys::AutoSave, page.autoSave);

    // The hot key is registered at start-up: a new letter, like a new tray setting, needs a
    // restart, and a letter chosen on the page is never dropped silently.
    const bool trayChanged = config.readBool("config", "CB_icohide", false) != page.trayIconHidden;
    const bool letterChanged = page.trayIconHidden && storedHotKeyIndex(config) != page.hotKeyIndex;
    if (trayChanged || letterChanged) {
        config.writeBool("config", "CB_icohide", page.trayIconHidden);
        config.writeString("config", "hotkey", hotKeyLetter(page.hotKeyIndex));
        config.writeInteger("Config", "hotindex", page.hotKeyIndex);
        restartNeeded();
    }

    config.writeBool("config", "CB_wnew", page.checkForUpdate);
    config.writeBool("config", "CB_icohide", page.trayIconHidden);
    config.writeBool("config", "CB_AutoRun", page.autoRun);
    config.writeBool("config", "CB_hidewindow", page.hideAtStart);
}

} // namespace lunor
