/*
 * Turns the web site's published files into what the update window and the start-up check use, and
 * builds those same files for the site tool. readUpdateList reads the list one section at a time
 * into OfferedPlugin rows. Each row gets its URL, version, description and optional digest from
 * keys named in code page 936. Module names and digests are checked by refusalBeforeFetch before
 * anything is fetched, and refusalText turns a refusal into its message. The key names are
 * converted once and kept in function-local statics, so the reader and updateListText use the same
 * bytes.
 */
#include "update/UpdateList.h"

#include "kelmu/KelmuFunctions.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "settings/IniStore.h"

#include <algorithm>
#include <cctype>

namespace lunor::update {
namespace {

// Converts on the first call only and returns the caller's static slot after that. The returned
// reference lives as long as that slot does.
const std::string &gbkText(const char *utf8, std::string &slot)
{
    if (slot.empty())
        slot = platform::utf8ToGbk(utf8);
    return slot;
}

// clang-format off
const std::string &urlKey() { static std::string t; return gbkText("下载路径", t); }
const std::string &versionKey() { static std::string t; return gbkText("版本号", t); }
const std::string &descriptionKey() { static std::string t; return gbkText("说明", t); }
const std::string &notInstalled() { static std::string t; return gbkText("无此插件", t); }
// clang-format on

} // namespace

std::optional<std::string> publishedVersion(std::string_view fileBytes)
{
    if (fileBytes.empty())
        return std::nullopt;
    return std::string(fileBytes.substr(0, fileBytes.find_first_of("\r\n")));
}

bool isModuleFileName(std::string_view name)
{
    // "." and ".." would name the plug-in folder itself or its parent.
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Both separators are refused on every platform, along with bytes below 0x20 and DEL.
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f)
            return false;
    }
    constexpr std::string_view extension = ".dll";
    // The size must be strictly greater, so ".dll" alone, which is four characters with no stem,
    // is refused.
    if (name.size() <= extension.size())
        return false;
    const std::string_view tail = name.substr(name.size() - extension.size());
    // Only the name's character is lowered, because the literal is already lower case. So ".DLL"
    // and ".Dll" match as well.
    return std::equal(tail.begin(), tail.end(), extension.begin(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::optional<std::string> parseSha256(std::string_view value)
{
    // Exactly 64 characters: 32 digest bytes written as two hex digits each.
    if (value.size() != 64)
        return std::nullopt;
    std::string digest;
    digest.reserve(value.size());
    for (const char c : value) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        // Lower case, so the digest compares directly with a lower-case hex digest of a downloaded
        // body.
        digest += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return digest;
}

std::vector<OfferedPlugin> readUpdateList(const IniStore &list, const std::string &website)
{
    std::vector<OfferedPlugin> plugins;
    for (const std::string &section : list.readSections()) {
        OfferedPlugin plugin;
        plugin.name = section;
        // The absent-key default is the site address itself. A value that starts with '/' becomes
        // the site followed by that path, for example "/soft/x.dll" on the site's host.
        plugin.url = list.readString(section, urlKey(), website);
        if (plugin.url.starts_with('/'))
            plugin.url.insert(0, website);
        plugin.version = list.readString(section, versionKey(), "1.0.0.0");
        plugin.description = list.readString(section, descriptionKey(), "");
        // A key that is present but empty still asks for a check, which then cannot pass.
        const std::vector<std::string> keys = list.readSection(section);
        // Whether the key is present is decided from the key list, separately from its value. A
        // malformed value then becomes empty text, not nullopt, and refusalBeforeFetch turns that
        // into MalformedDigest.
        const bool hasDigest = std::any_of(keys.begin(), keys.end(),
            [](const std::string &key) { return equalNamesIgnoringCase(key, "SHA256"); });
        if (hasDigest)
            plugin.sha256 = parseSha256(list.readString(section, "SHA256", "")).value_or("");
        plugins.push_back(std::move(plugin));
    }
    return plugins;
}

std::string versionFileText(const std::string &version)
{
    // Ends in CRLF, so publishedVersion reads exactly `version` back.
    return version + "\r\n";
}

std::string updateListText(const std::vector<PublishedPlugin> &plugins)
{
    IniDocument list;
    for (const PublishedPlugin &plugin : plugins) {
        // The key names are the same converted ones readUpdateList looks up, so its output reads
        // back without loss.
        list.appendSection(plugin.name,
            { { urlKey(), plugin.path }, { versionKey(), plugin.version },
                { descriptionKey(), plugin.description }, { "SHA256", plugin.sha256 } });
    }
    return list.serialize();
}

std::optional<Refusal> refusalBeforeFetch(
    std::string_view fileName, const std::optional<std::string> &sha256)
{
    if (!isModuleFileName(fileName))
        return Refusal::NotAModuleName;
    // An absent digest passes; a present one that readUpdateList emptied is refused before any
    // fetch.
    if (sha256 && sha256->empty())
        return Refusal::MalformedDigest;
    return std::nullopt;
}

std::string refusalText(std::string_view pluginName, std::string_view fileName, Refusal why)
{
    // Only the fixed phrases are converted; the plug-in and file names are appended as given,
    // already in code page 936.
    std::string text = platform::utf8ToGbk("插件“");
    text += pluginName;
    text += platform::utf8ToGbk("”未更新：");
    switch (why) {
    case Refusal::NotAModuleName:
        text += platform::utf8ToGbk("下载路径的文件名“");
        text += fileName;
        text += platform::utf8ToGbk("”不是插件模块的文件名（*.dll，不含路径）。");
        break;
    case Refusal::MalformedDigest:
        text += platform::utf8ToGbk("更新列表中的 SHA256 校验值不是 64 位十六进制数字。");
        break;
    case Refusal::DigestMismatch:
        text += platform::utf8ToGbk(
            "下载的文件与更新列表中的 SHA256 校验值不符，已丢弃，原有插件保持不变。");
        break;
    }
    return text;
}

std::string installedVersion(
    KelmuFunctions &kelmu, const std::string &pluginFolder, const std::string &fileName)
{
    // A name that could point outside the plug-in folder is never looked up.
    if (!isModuleFileName(fileName))
        return notInstalled();
    // The name is converted to UTF-8 only to build the file-system path; the path starts from
    // `pluginFolder`.
    const std::string path = pluginFolder + platform::gbkToUtf8(fileName);
    if (!platform::fileExists(path))
        return notInstalled();
    return kelmu.getFileVer(path);
}

} // namespace lunor::update
