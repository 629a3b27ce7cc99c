#include "app/Program.h"

#include "common/SettingKeys.h"
#include "common/SystemTexts.h"
#include "common/UserNotices.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "platform/UserFolders.h"
#include "plugins/Catalogue.h"
#include "scheduler/TaskListFile.h"

#include <cstdio>
#include <stdexcept>

namespace lunor {

Program::Program(std::string programFolder, KelmuFunctions &kelmu, platform::Clock &clock,
    UserNotices &notices, ModuleRunner &modules)
    : m_folder(std::move(programFolder))
    , m_kelmu(kelmu)
    , m_clock(clock)
    , m_notices(notices)
    , m_modules(modules)
    , m_pass(m_tasks, m_kelmu, *this)
{ }

Program::~Program() = default;

DateTime Program::now()
{
    return DateTime::from(m_clock.now());
}

namespace {

// Opens a store over a file of the program folder. Writes that a killed program left
// unfinished are cleared away; when the file held something a write could not carry over,
// the user learns where the copy of the old file is.
std::unique_ptr<IniStore> openStore(
    const std::string &path, UserNotices &notices, const char *whatHeldIt)
{
    auto store = std::make_unique<IniStore>(path);
    store->removeStaleTemporaryFiles();
    store->setCopyListener([&notices, whatHeldIt](const std::string &copyPath) {
        notices.information(texts::noticeCaption(),
            platform::utf8ToGbk(std::string(whatHeldIt)
                + "中有本程序无法读取的内容。为免丢失，原来的文件已保存为：\n" + copyPath));
    });
    return store;
}

} // namespace

void Program::openConfig()
{
    m_cfgIni = openStore(m_folder + "CFG.dll", m_notices, "设置文件");
    m_pluginHost = std::make_unique<PluginHost>(*m_cfgIni, m_folder, m_notices, m_modules);
}

void Program::rebuildCatalogue()
{
    m_pluginsAtStart = GetUpDate(config(), pluginFolderOf(m_folder), m_modules);
}

void Program::openTaskListStore()
{
    m_missionIni = openStore(m_folder + "mission.mss", m_notices, "任务列表文件");
    m_keeper = std::make_unique<TaskListKeeper>(
        m_tasks, *m_missionIni, [this] { return fallbackCopyPath(); });
}

void Program::loadTaskList()
{
    if (!m_missionIni || loadFallbackCopy())
        return;
    if (!liebiao_load(m_tasks, *m_missionIni)) {
        // The copy of a file the rows do not wholly carry is kept now, while the user is there
        // to be told; when it cannot be made, the save makes it or refuses to replace the file.
        try {
            m_missionIni->keepPendingCopy();
        } catch (const StoreWriteError &) { }
    }
    m_keeper->markSaved();
}

std::optional<std::string> Program::fallbackCopyPath() const
{
    // One copy per program folder, named after the folder's path.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : m_folder) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    const std::optional<std::string> folder = platform::userDataFolder();
    if (!folder)
        return std::nullopt;
    char name[40];
    std::snprintf(name, sizeof name, "mission-%016llx.mss", static_cast<unsigned long long>(hash));
    return *folder + name;
}

bool Program::loadFallbackCopy()
{
    const std::optional<std::string> copyPath = fallbackCopyPath();
    if (!copyPath)
        return false;
    const std::optional<platform::FileStamp> copy = platform::fileStamp(*copyPath);
    const std::optional<platform::FileStamp> file = platform::fileStamp(m_missionIni->path());
    if (!copy || (file && file->modifiedNs >= copy->modifiedNs))
        return false;

    IniStore fallback(*copyPath);
    liebiao_load(m_tasks, fallback);
    m_keeper->markLoadedFromFallback();
    std::string text = "上次退出时任务列表无法写入：\n" + m_missionIni->path()
        + "\n\n这次读取的是当时另外保存的任务列表：\n" + *copyPath;
    try {
        m_keeper->saveAll();
        text += "\n\n它已放回原处。";
    } catch (const StoreWriteError &) {
        text += "\n\n原处仍然无法写入，任务列表继续保存在那里。";
    }
    m_notices.information(texts::noticeCaption(), platform::utf8ToGbk(text));
    return true;
}

IniStore &Program::config()
{
    if (!m_cfgIni)
        throw std::logic_error("the configuration store is not open");
    return *m_cfgIni;
}

PluginHost &Program::pluginHost()
{
    if (!m_pluginHost)
        throw std::logic_error("the plug-in host is not open");
    return *m_pluginHost;
}

PluginHost *Program::plugins()
{
    return m_closed ? nullptr : m_pluginHost.get();
}

std::vector<std::string> Program::operationNames() const
{
    return m_cfgIni ? catalogueNames(*m_cfgIni) : std::vector<std::string>();
}

std::vector<ComponentModule> Program::aboutModules() const
{
    return lunor::aboutModules(m_folder, m_pluginsAtStart);
}

std::vector<ComponentModule> aboutModules(
    const std::string &programFolder, const std::vector<InstalledPlugin> &listing)
{
    const std::string pluginFolder = pluginFolderOf(programFolder);
    std::vector<ComponentModule> named;
    for (const InstalledPlugin &plugin : listing) {
        if (plugin.loaded && plugin.name)
            named.push_back({ *plugin.name, pluginFolder + plugin.fileName });
    }
    return named;
}

void Program::tick(const DateTime &now)
{
    if (m_closed)
        return;
    m_pass.liebiao_caozuo(now);
    if (m_keeper && !m_closed && autoSave())
        m_keeper->second();
}

bool Program::autoSave() const
{
    return m_cfgIni && m_cfgIni->readBool("config", keys::AutoSave, false);
}

void Program::ExeCute(const std::string &operationName, const std::string &parameter)
{
    PluginHost *host = plugins();
    if (!host)
        return;
    // The row is disarmed (or reloaded) for its run: that is on disk before the run begins,
    // so a run that never comes back (the computer switched off, the program killed) does
    // not happen again at the next start.
    if (m_keeper && autoSave())
        m_keeper->saveChanges();
    host->ExeCute(operationName, parameter);
}

void Program::saveTaskList()
{
    if (m_closed || !m_keeper)
        return;
    if (autoSave())
        m_keeper->saveAll();
}

void Program::finishClose()
{
    // MissionIni, then CfgIni, are released: nothing touches them any more.
    m_closed = true;
}

std::optional<std::string> Program::saveFallbackCopy()
{
    return m_keeper ? m_keeper->saveFallback() : std::nullopt;
}

} // namespace lunor
