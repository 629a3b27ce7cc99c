#include "plugins/Catalogue.h"

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "plugins/InstalledPlugins.h"
#include "settings/IniStore.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace lunor {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The longest display name the catalogue takes: the longest text the store reads back. The
// operations list is read through a buffer of IniStore::NameListBytes; one huge name would
// push every other operation out of it.
constexpr std::size_t MaxDisplayNameBytes = IniStore::MaxValueBytes;

bool hasControlCharacter(const std::string &text)
{
    return std::any_of(text.begin(), text.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; });
}

// Whether a display name can be a key of the catalogue. The store trims blanks around names
// and reads a line starting with '[' as a section and one starting with ';' as a comment. An
// empty name would be found by the lookup of an empty selection. A line break would write
// foreign lines into the settings file, and '=' would end the key early so that the entry
// read back under another name and file. Such modules are skipped like modules without
// GetName, and so are names too long for the list of operations.
bool usableDisplayName(const std::string &name)
{
    const auto first = name.find_first_not_of(" \t");
    if (first == std::string::npos || name[first] == '[' || name[first] == ';'
        || name.size() > MaxDisplayNameBytes)
        return false;
    return name.find_first_of("\r\n=") == std::string::npos;
}

// Whether a module file name reads back from the store as written: values are trimmed of
// blanks (the pattern "*.dll" already keeps them off the end), and a line break or another
// control character would end or bend the line it is written on.
bool usableFileName(const std::string &name)
{
    return !name.empty() && !isBlank(name.front()) && !hasControlCharacter(name);
}

} // namespace

std::vector<InstalledPlugin> GetUpDate(
    IniStore &config, const std::string &pluginFolder, ModuleRunner &modules)
{
    // The catalogue keeps file names in code page 936; a name that has no such spelling, or
    // that the store would not give back as written, could not be found again. Such entries
    // are not even loaded.
    std::vector<std::string> fileNames;
    for (const std::string &fileName : pluginFolderEntries(pluginFolder)) {
        if (platform::representableInGbk(fileName) && usableFileName(fileName))
            fileNames.push_back(fileName);
    }
    std::vector<InstalledPlugin> listing = describePlugins(pluginFolder, fileNames, modules, false);
    // The entries are gathered first and the section is rebuilt in one write: the old entries
    // go, every one of them, then the new ones follow in listing order.
    std::vector<std::pair<std::string, std::string>> entries;
    for (const InstalledPlugin &plugin : listing) {
        if (plugin.loaded && plugin.name && usableDisplayName(*plugin.name))
            entries.emplace_back(*plugin.name, platform::utf8ToGbk(plugin.fileName));
    }
    config.change([&entries](IniDocument &document) {
        document.removeKeys("package");
        for (const auto &[displayName, fileName] : entries)
            document.setValue("Package", displayName, fileName);
    });
    return listing;
}

std::vector<std::string> catalogueNames(const IniStore &config)
{
    return config.readSection("Package");
}

} // namespace lunor
