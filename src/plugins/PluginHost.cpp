#include "plugins/PluginHost.h"

#include "common/SettingKeys.h"
#include "common/SystemTexts.h"
#include "common/UserNotices.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "settings/IniStore.h"

#include <cstdint>
#include <limits>
#include <utility>

namespace lunor {
namespace {

const std::string &confirmCaption()
{
    static const std::string text = platform::utf8ToGbk("确认执行");
    return text;
}

std::string confirmText(const std::string &displayName)
{
    static const std::string before = platform::utf8ToGbk("您确认执行“");
    static const std::string after = platform::utf8ToGbk("”的任务吗？");
    return before + displayName + after;
}

// The parameter is a store value or the first line of "Temp.txt"; one that the 32-bit length
// field cannot describe cannot be handed over.
bool fitsRunArgument(const std::string &text)
{
    return text.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - 16;
}

std::string firstLine(const std::string &content)
{
    return content.substr(0, content.find_first_of("\r\n"));
}

} // namespace

PluginHost::PluginHost(
    IniStore &config, std::string programFolder, UserNotices &notices, ModuleRunner &modules)
    : m_config(config)
    , m_programFolder(std::move(programFolder))
    , m_notices(notices)
    , m_modules(modules)
{ }

std::string PluginHost::pluginFolder() const
{
    return pluginFolderOf(m_programFolder);
}

std::vector<InstalledPlugin> PluginHost::listInstalled()
{
    return listInstalledPlugins(pluginFolder(), m_modules, true);
}

bool PluginHost::deleteInstalled(const std::string &fileName)
{
    return deleteInstalledPlugin(pluginFolder(), fileName);
}

std::string PluginHost::handOffFile() const
{
    return m_programFolder + "Temp.txt";
}

std::string PluginHost::moduleFileFor(const std::string &operationName) const
{
    // Nothing selected is never an operation, whatever the store makes of an empty key.
    if (operationName.empty())
        return {};
    return m_config.readString("Package", operationName, "");
}

std::string PluginHost::modulePath(const std::string &moduleFile) const
{
    // An operation missing from the catalogue has no file name: that is a failed load.
    if (moduleFile.empty())
        return {};
    const std::string fileName = platform::gbkToUtf8(moduleFile);
    // The catalogue holds bare file names. One with a separator (a hand-edited settings file)
    // would reach outside the plug-in folder, so it is treated as a module that does not load.
    if (fileName.find('/') != std::string::npos || fileName.find('\0') != std::string::npos)
        return {};
    return pluginFolder() + fileName;
}

void PluginHost::ExeCute(const std::string &operationName, const std::string &parameter)
{
    const std::unique_ptr<ModuleSession> module
        = m_modules.open(modulePath(moduleFileFor(operationName)));
    if (!module->loaded()) {
        m_notices.information(texts::helpCaption(), texts::brokenPlugin());
        return;
    }

    if (m_config.readBool("config", keys::ConfirmBeforeRun, false)) {
        const ModuleSession::Text name = module->getName();
        if (name.call != ModuleCall::Returned) {
            // Only a module replaced after start-up can lack GetName here. Without its name
            // there is nothing to ask the user about, so it is reported as broken like the
            // other failures of a run, and nothing runs.
            m_notices.information(texts::helpCaption(), texts::brokenPlugin());
            return;
        }
        // The module stays loaded while the user decides.
        if (!m_notices.confirm(confirmCaption(), confirmText(name.text)))
            return;
    }

    // A module that crashed or ended its process in Run is a broken plug-in as well; the
    // program carries on as after any run.
    if (!fitsRunArgument(parameter) || module->run(parameter) != ModuleCall::Returned)
        m_notices.information(texts::helpCaption(), texts::brokenPlugin());
}

std::optional<std::string> PluginHost::obtainParameter(const std::string &operationName)
{
    const std::unique_ptr<ModuleSession> module
        = m_modules.open(modulePath(moduleFileFor(operationName)));
    const ModuleSession::Choice choice
        = module->loaded() ? module->parameter() : ModuleSession::Choice {};
    if (choice.call != ModuleCall::Returned) {
        m_notices.beep();
        m_notices.plainMessage(texts::brokenPlugin());
        return std::nullopt;
    }
    if (!choice.chosen)
        return std::nullopt; // cancelled; a "Temp.txt" lying there stays for a later task

    // Read only now: the module has just written the file, or left none.
    std::string parameter;
    const std::string handOff = handOffFile();
    if (platform::fileExists(handOff)) {
        parameter = firstLine(platform::readFile(handOff).value_or(std::string()));
        platform::removeFile(handOff);
    }
    return parameter;
}

void PluginHost::showHelp(const std::string &operationName)
{
    const std::unique_ptr<ModuleSession> module
        = m_modules.open(modulePath(moduleFileFor(operationName)));
    const ModuleSession::Text help = module->loaded() ? module->help() : ModuleSession::Text {};
    // A module that faulted while it was asked counts as one that does not load.
    if (help.call == ModuleCall::Faulted) {
        m_notices.plainMessage(texts::brokenPlugin());
        return;
    }
    // The text is shown while the module is still loaded, as it lives in the module.
    if (help.call == ModuleCall::Returned)
        m_notices.information(texts::helpCaption(), help.text);
    else
        m_notices.information(texts::helpCaption(), texts::brokenPlugin());
}

} // namespace lunor
