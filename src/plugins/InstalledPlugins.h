#pragma once

#include "platform/ModuleLoader.h"

#include <string>
#include <vector>

namespace lunor {

// One entry of the plug-in folder as the plug-in manager lists it.
struct InstalledPlugin
{
    std::string fileName; // as the folder listing gave it (the file system's encoding)
    bool loaded = false; // whether it loaded as a module
    std::string displayName; // what GetName returned (code page 936); empty without it
    std::string help; // what Help returned (code page 936); empty without it
};

// Every entry of the plug-in folder that matches "*.dll", of every kind (folders too), in
// listing order. Each is loaded for the two texts and freed again; one that does not load
// keeps only its file name. A missing folder gives an empty list. Nothing is shown.
std::vector<InstalledPlugin> listInstalledPlugins(
    const std::string &pluginFolder, platform::ModuleLoader &loader);

// Deletes the module file of that name from the plug-in folder; false when it could not be
// deleted. A name that would reach outside the folder deletes nothing.
bool deleteInstalledPlugin(const std::string &pluginFolder, const std::string &fileName);

} // namespace lunor
