#include "settings/Skins.h"

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "settings/IniStore.h"

namespace lunor::skins {

std::string folder(const std::string &programFolder)
{
    return programFolder + "skin/";
}

std::optional<std::string> storedStyleSheet(
    const IniStore &config, const std::string &programFolder)
{
    const std::string name = config.readString("config", "skin", NoSkin);
    if (name == NoSkin)
        return std::nullopt;
    // Only a file of the skin folder is a skin: an empty name would be the folder itself, and
    // a hand-edited path could point anywhere.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return std::nullopt;
    return platform::readFile(folder(programFolder) + platform::gbkToUtf8(name));
}

std::vector<std::string> skinNames(const std::string &programFolder)
{
    std::vector<std::string> names;
    for (const std::string &name : platform::listDirectory(folder(programFolder), "*.dll")) {
        if (platform::representableInGbk(name))
            names.push_back(platform::utf8ToGbk(name));
    }
    return names;
}

void storeChoice(IniStore &config, const std::string &name)
{
    config.writeString("config", "skin", name);
}

} // namespace lunor::skins
