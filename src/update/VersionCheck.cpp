#include "update/VersionCheck.h"

#include "update/UpdateList.h"

#include "common/UserNotices.h"
#include "kelmu/KelmuFunctions.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "settings/IniStore.h"

#include <optional>

namespace lunor::update {

bool checkProgramVersion(IniStore &config, KelmuFunctions &kelmu, UserNotices &notices,
    const std::string &folder, const std::string &executablePath, const std::string &website,
    const DownloadFunction &download)
{
    // A build without a web site has nothing to ask: no request, no message.
    if (website.empty() || !config.readBool("config", "CB_wnew", false))
        return false;
    const std::string local = folder + VersionFileName;
    download(website + VersionFilePath, local);
    // A failed download has shown its message already.
    const std::optional<std::string> bytes = platform::readFile(local);
    if (!bytes)
        return false;
    platform::removeFile(local);
    const std::optional<std::string> published = publishedVersion(*bytes);
    // Versions are compared as text: any difference, an older one too, is news.
    if (!published || kelmu.getFileVer(executablePath) == *published)
        return false;
    static const std::string caption = platform::utf8ToGbk("有更新");
    static const std::string question
        = platform::utf8ToGbk("已经有了新的版本，请问是否登陆网站下载最新程序？");
    return notices.confirm(caption, question);
}

} // namespace lunor::update
