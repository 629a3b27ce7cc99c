#pragma once

#include "plugins/ModuleRunner.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lunor {

// The plug-in folder "程序功能/" of a program folder (both with a trailing '/').
std::string pluginFolderOf(const std::string &programFolder);

// One entry of the plug-in folder with what its module reports: whether it loaded (and did not
// fault while asked), what GetName returned and, when asked, what Help returned (code page
// 936).
struct InstalledPlugin : ModuleDescription
{
    std::string fileName; // as the folder listing gave it (the file system's encoding)
};

// A module's text on one line: its lines joined by a space, empty lines left out.
std::string textOnOneLine(std::string_view text);

// The entries of the plug-in folder that match "*.dll", of every kind (folders too), in
// listing order; a missing folder gives an empty list.
std::vector<std::string> pluginFolderEntries(const std::string &pluginFolder);

// Asks each named entry of the plug-in folder for its name (and its help text when
// `withHelp`), loading and freeing it in turn. One that does not load, faults or does not
// answer in time keeps only its file name. Nothing is shown.
std::vector<InstalledPlugin> describePlugins(const std::string &pluginFolder,
    const std::vector<std::string> &fileNames, ModuleRunner &modules, bool withHelp);

// Every entry of the plug-in folder, described: the one listing of installed modules that
// the catalogue, the plug-in manager and the about window share.
std::vector<InstalledPlugin> listInstalledPlugins(
    const std::string &pluginFolder, ModuleRunner &modules, bool withHelp);

// Deletes the module file of that name from the plug-in folder; false when it could not be
// deleted. A name that would reach outside the folder deletes nothing.
bool deleteInstalledPlugin(const std::string &pluginFolder, const std::string &fileName);

} // namespace lunor
