#include "app/Program.h"

#include "common/SystemTexts.h"
#include "platform/TextCodec.h"
#include "platform/UserFolders.h"
#include "plugins/Catalogue.h"
#include "plugins/UserNotices.h"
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
}

void Program::loadTaskList()
{
    if (!m_missionIni || liebiao_load(m_tasks, *m_missionIni))
        return;
    // The copy of a file the rows do not wholly carry is kept now, while the user is there to
    // be told; when it cannot be made, the save makes it or refuses to replace the file.
    try {
        m_missionIni->keepPendingCopy();
    } catch (const StoreWriteError &) { }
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
        if (plugin.loaded && plugin.displayName)
            named.push_back({ *plugin.displayName, pluginFolder + plugin.fileName });
    }
    return named;
}

void Program::tick(const DateTime &now)
{
    if (!m_closed)
        m_pass.liebiao_caozuo(now);
}

void Program::ExeCute(const std::string &operationName, const std::string &parameter)
{
    if (PluginHost *host = plugins())
        host->ExeCute(operationName, parameter);
}

void Program::saveTaskList()
{
    if (m_closed || !m_cfgIni || !m_missionIni)
        return;
    if (m_cfgIni->readBool("config", "CB_save", false))
        liebiao_save(m_tasks, *m_missionIni);
}

void Program::finishClose()
{
    // MissionIni, then CfgIni, are released: nothing touches them any more.
    m_closed = true;
}

std::optional<std::string> Program::saveFallbackCopy()
{
    const std::optional<std::string> folder = platform::userDataFolder();
    if (!folder || m_tasks.empty())
        return std::nullopt;
    const DateTime moment = now();
    char name[64];
    std::snprintf(name, sizeof name, "mission-%04d%02d%02d-%02d%02d%02d.mss", moment.year,
        moment.month, moment.day, moment.hour, moment.minute, moment.second);
    const std::string path = *folder + name;
    try {
        IniStore copy(path);
        liebiao_save(m_tasks, copy);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return path;
}

} // namespace lunor
