// lunor_site_files: writes the product web site's files for the program being built, ready to
// publish on any static host.
//
//   lunor_site_files <site folder> <program version> <module>...
//
// <site folder>/soft/lunortime/MainNew.dll     the program's version
// <site folder>/soft/lunortime/NewList.dll     the update list: every module given, with its
//                                              name, version, help text, path and SHA256
// <site folder>/soft/lunortime/plugins/*.dll   the modules themselves
//
// Each module is loaded once for its GetName and Help texts; one that cannot be loaded or has
// no GetName fails the build.
#include "update/UpdateList.h"

#include "kelmu/FileVersion.h"
#include "platform/FileSystem.h"
#include "plugins/InProcessModules.h"
#include "plugins/InstalledPlugins.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using lunor::update::PublishedPlugin;

PublishedPlugin describe(const std::filesystem::path &module)
{
    const std::string path = std::filesystem::absolute(module).string();
    const lunor::ModuleDescription description = lunor::InProcessModules().describeOne(path, true);
    if (!description.loaded)
        throw std::runtime_error(path + " does not load as a module");
    PublishedPlugin plugin;
    plugin.name = description.name.value_or(std::string());
    if (plugin.name.empty())
        throw std::runtime_error(path + " has no GetName text");
    plugin.description = lunor::textOnOneLine(description.help.value_or(std::string()));

    const std::optional<std::string> bytes = lunor::platform::readFile(path);
    if (!bytes)
        throw std::runtime_error(path + " cannot be read");
    plugin.version = lunor::kelmu::readFileVersion(path);
    plugin.path = lunor::update::PublishedPluginPath + module.filename().string();
    plugin.sha256
        = QCryptographicHash::hash(QByteArray::fromStdString(*bytes), QCryptographicHash::Sha256)
              .toHex()
              .toStdString();
    return plugin;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <site folder> <program version> <module>...\n", argv[0]);
        return 2;
    }
    try {
        const std::string site = std::filesystem::path(argv[1]).string();
        const std::filesystem::path plugins = site + lunor::update::PublishedPluginPath;
        // Only the modules of this build are offered.
        std::filesystem::remove_all(plugins);
        std::filesystem::create_directories(plugins);
        std::vector<PublishedPlugin> offered;
        for (int index = 3; index < argc; ++index) {
            const std::filesystem::path module(argv[index]);
            offered.push_back(describe(module));
            std::filesystem::copy_file(module, plugins / module.filename());
        }
        lunor::platform::writeFileAtomically(
            site + lunor::update::VersionFilePath, lunor::update::versionFileText(argv[2]));
        lunor::platform::writeFileAtomically(
            site + lunor::update::UpdateListPath, lunor::update::updateListText(offered));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
