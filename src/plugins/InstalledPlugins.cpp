#include "plugins/InstalledPlugins.h"

#include "platform/FileSystem.h"
#include "plugins/LoadedModule.h"
#include "plugins/LunorPlugin.h"

namespace lunor {
namespace {

std::string withSlash(const std::string &folder)
{
    return folder.empty() || folder.back() == '/' ? folder : folder + '/';
}

} // namespace

std::vector<InstalledPlugin> listInstalledPlugins(
    const std::string &pluginFolder, platform::ModuleLoader &loader)
{
    const std::string folder = withSlash(pluginFolder);
    std::vector<InstalledPlugin> plugins;
    for (const std::string &fileName : platform::listDirectory(folder, "*.dll")) {
        InstalledPlugin plugin;
        plugin.fileName = fileName;
        const LoadedModule module(loader, folder + fileName);
        if (module) {
            plugin.loaded = true;
            if (const auto getName = module.exportAs<LunorGetNameFunction>("GetName"))
                plugin.displayName = copyModuleText(getName());
            if (const auto help = module.exportAs<LunorHelpFunction>("Help"))
                plugin.help = copyModuleText(help());
        }
        plugins.push_back(std::move(plugin));
    }
    return plugins;
}

bool deleteInstalledPlugin(const std::string &pluginFolder, const std::string &fileName)
{
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName == "."
        || fileName == "..")
        return false;
    return platform::removeFile(withSlash(pluginFolder) + fileName);
}

} // namespace lunor
