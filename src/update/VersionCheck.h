#pragma once

#include <functional>
#include <string>

namespace lunor {
class IniStore;
class KelmuFunctions;
class UserNotices;
} // namespace lunor

namespace lunor::update {

// Fetches a URL into a file; shows its own message when the download fails.
using DownloadFunction = std::function<void(const std::string &url, const std::string &path)>;

// The program version check of the start-up: when "CB_wnew" is on, fetches the published
// version into the program's folder, reads and deletes the file and, when the version differs
// from the running executable's, asks whether to visit the web site. True when the user said
// yes. `folder` is the program's folder with its trailing '/'. Without a web site (empty
// text) nothing is fetched and nothing is said.
bool checkProgramVersion(IniStore &config, KelmuFunctions &kelmu, UserNotices &notices,
    const std::string &folder, const std::string &executablePath, const std::string &website,
    const DownloadFunction &download);

} // namespace lunor::update
