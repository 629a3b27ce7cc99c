/*
 * Builds the plug-in folder's path from a program folder, lists its "*.dll" entries, has a
 * ModuleRunner describe them, and pairs each description with its file name. It also flattens
 * module text onto one line and deletes a named entry. Every folder path passes through withSlash,
 * so joining a file name is plain concatenation.
 */
#include "plugins/InstalledPlugins.h"

#include "platform/FileSystem.h"

namespace lunor {
namespace {

std::string withSlash(const std::string &folder)
{
    // An empty folder stays empty rather than becoming "/".
    return folder.empty() || folder.back() == '/' ? folder : folder + '/';
}

} // namespace

std::string textOnOneLine(std::string_view text)
{
    std::string line;
    bool gap = false;
    // gap is set only once some text exists, so leading line breaks and runs of empty lines give
    // no space. For example, "a\r\n\r\nb\n" gives "a b", and the trailing break adds nothing.
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            gap = !line.empty();
            continue;
        }
        if (gap)
            line += ' ';
        gap = false;
        line += c;
    }
    return line;
}

std::string pluginFolderOf(const std::string &programFolder)
{
    return withSlash(programFolder) + "程序功能/";
}

std::vector<std::string> pluginFolderEntries(const std::string &pluginFolder)
{
    return platform::listDirectory(withSlash(pluginFolder), "*.dll");
}

std::vector<InstalledPlugin> describePlugins(const std::string &pluginFolder,
    const std::vector<std::string> &fileNames, ModuleRunner &modules, bool withHelp)
{
    const std::string folder = withSlash(pluginFolder);
    std::vector<std::string> paths;
    paths.reserve(fileNames.size());
    for (const std::string &fileName : fileNames)
        paths.push_back(folder + fileName);
    const std::vector<ModuleDescription> descriptions = modules.describe(paths, withHelp);

    std::vector<InstalledPlugin> plugins;
    plugins.reserve(fileNames.size());
    for (std::size_t index = 0; index < fileNames.size(); ++index) {
        InstalledPlugin plugin;
        // When the runner gives fewer descriptions than paths, or the module did not load, the
        // entry keeps only its file name.
        if (index < descriptions.size() && descriptions[index].loaded)
            static_cast<ModuleDescription &>(plugin) = descriptions[index];
        plugin.fileName = fileNames[index];
        plugins.push_back(std::move(plugin));
    }
    return plugins;
}

std::vector<InstalledPlugin> listInstalledPlugins(
    const std::string &pluginFolder, ModuleRunner &modules, bool withHelp)
{
    return describePlugins(pluginFolder, pluginFolderEntries(pluginFolder), modules, withHelp);
}

bool deleteInstalledPlugin(const std::string &pluginFolder, const std::string &fileName)
{
    // This rejects empty and dot names and any '/', so the joined path can only name an entry
    // directly inside the folder.
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName == "."
        || fileName == "..")
        return false;
    return platform::removeFile(withSlash(pluginFolder) + fileName);
}

} // namespace lunor
