#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lunor {
class IniStore;
class KelmuFunctions;
} // namespace lunor

// What the product web site publishes: the program's version and the list of plug-ins it
// offers. Texts are code page 936 bytes.
namespace lunor::update {

// Where the site keeps the two files, after its address, and the names they get in the
// program's folder.
inline constexpr char VersionFilePath[] = "/soft/lunortime/MainNew.dll";
inline constexpr char VersionFileName[] = "MainNew.dll";
inline constexpr char UpdateListPath[] = "/soft/lunortime/NewList.dll";
inline constexpr char UpdateListName[] = "NewList.dll";
// Where the site files built with the program keep the modules they offer.
inline constexpr char PublishedPluginPath[] = "/soft/lunortime/plugins/";
// The plug-in folder below the program's folder, as a UTF-8 path component.
inline constexpr char PluginFolder[] = "程序功能/";

// A body larger than this is a failed download, so an endless reply cannot eat the memory.
inline constexpr std::size_t MaxDownloadBytes = std::size_t { 64 } * 1024 * 1024;

// The first line of the version file (up to the first CR or LF); nothing for a file without
// any line, that is an empty one.
std::optional<std::string> publishedVersion(std::string_view fileBytes);

// A name under which a downloaded module may be stored in the plug-in folder: not empty, not
// "." or "..", no path separator or control character, and ending in ".dll" (any case, as the
// plug-in folder is listed). Anything else could put a file outside the folder or one the
// program would never load.
bool isModuleFileName(std::string_view name);

// The "SHA256" value of a section: 64 hexadecimal digits, returned in lower case; nothing when
// it is malformed.
std::optional<std::string> parseSha256(std::string_view value);

// One plug-in of the update list, one section of it.
struct OfferedPlugin
{
    std::string name; // the section name
    // "下载路径", the site's address when absent; a path that begins with '/' lies on the site
    // and is read as the site's address followed by it.
    std::string url;
    std::string version; // "版本号", "1.0.0.0" when absent
    std::string description; // "说明"
    // "SHA256" when the section holds it: the expected digest, or empty text when the value
    // is malformed (such a row can never be installed).
    std::optional<std::string> sha256;
};

// The sections of the update list in file order; a missing file has none. `website` is the
// site's address without a trailing '/'.
std::vector<OfferedPlugin> readUpdateList(const IniStore &list, const std::string &website);

// Why the update window refuses a ticked row: before fetching anything (a name that
// isModuleFileName refuses, a "SHA256" value that is no digest) or after (the body does not
// match the digest).
enum class Refusal { NotAModuleName, MalformedDigest, DigestMismatch };

// The refusal of a row before anything is fetched, if any: `fileName` is the last component of
// its URL, `sha256` what readUpdateList made of its "SHA256".
std::optional<Refusal> refusalBeforeFetch(
    std::string_view fileName, const std::optional<std::string> &sha256);

// The message of a refusal: the plug-in's name (the section name) and the reason, code page
// 936 like both arguments.
std::string refusalText(std::string_view pluginName, std::string_view fileName, Refusal why);

// One plug-in as a web site publishes it; texts are code page 936.
struct PublishedPlugin
{
    std::string name; // its GetName text, the section name
    std::string version; // its file version
    std::string description;
    std::string path; // the module's path on the site, beginning with '/'
    std::string sha256; // of the module file, lower-case hex
};

// The files of a site: the version file for a program `version`, and the update list of the
// plug-ins it offers, in the format readUpdateList reads.
std::string versionFileText(const std::string &version);
std::string updateListText(const std::vector<PublishedPlugin> &plugins);

// The text of the "当前版本" column: the installed module's file version, or "无此插件".
// `pluginFolder` is the UTF-8 path of the plug-in folder with its trailing '/'; `fileName` the
// code page 936 name the list gives.
std::string installedVersion(
    KelmuFunctions &kelmu, const std::string &pluginFolder, const std::string &fileName);

} // namespace lunor::update
