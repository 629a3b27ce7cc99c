#pragma once

#include "plugins/InstalledPlugins.h"
#include "plugins/ModuleRunner.h"

#include <string>
#include <vector>

namespace lunor {

class IniStore;

// Rebuilds section "Package" of the configuration store from the plug-in folder: every entry
// is removed, then one entry (display name = module file name) is written for every module
// of the folder that loads and exports GetName, in listing order. The file is written once
// (not at all when the catalogue stays the same). A module that faults or does not answer in
// time counts as one that does not load. Nothing is shown to the user. A refused write throws
// StoreWriteError. Returns the listing it was made from: every entry of the plug-in folder
// whose file name the catalogue can hold.
std::vector<InstalledPlugin> GetUpDate(
    IniStore &config, const std::string &pluginFolder, ModuleRunner &modules);

// The display names of the catalogue in section order.
std::vector<std::string> catalogueNames(const IniStore &config);

} // namespace lunor
