#include "plugins/InProcessModules.h"

#include "plugins/LoadedModule.h"
#include "plugins/LunorPlugin.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace lunor {
namespace {

// Only the low byte (AL) of Parameter's result is defined; calling it as returning a whole
// register and masking keeps whatever the module left in the upper bits out of the decision.
using ParameterAsRegister = unsigned int(LUNOR_PLUGIN_CALL *)();

// The argument block of Run: [int32 reference count = 1][int32 length][text][NUL], handed
// over as the address of the text. Allocated in 32-bit units so the two counts are aligned.
class RunArgument
{
public:
    explicit RunArgument(const std::string &text)
    {
        if (text.empty())
            return;
        const std::size_t bytes = 8 + text.size() + 1;
        m_block = std::make_unique<std::int32_t[]>((bytes + 3) / 4);
        m_block[0] = 1;
        m_block[1] = static_cast<std::int32_t>(text.size());
        char *textStart = reinterpret_cast<char *>(m_block.get() + 2);
        std::memcpy(textStart, text.data(), text.size());
        textStart[text.size()] = '\0';
    }

    const char *pointer() const
    {
        return m_block ? reinterpret_cast<const char *>(m_block.get() + 2) : nullptr;
    }

private:
    std::unique_ptr<std::int32_t[]> m_block;
};

class InProcessSession final : public ModuleSession
{
public:
    InProcessSession(platform::ModuleLoader &loader, const std::string &path)
        : m_module(loader, path)
    { }

    bool loaded() const override { return static_cast<bool>(m_module); }

    Text getName() override { return text<LunorGetNameFunction>("GetName"); }
    Text help() override { return text<LunorHelpFunction>("Help"); }

    Choice parameter() override
    {
        const auto parameterExport = m_module.exportAs<ParameterAsRegister>("Parameter");
        if (!parameterExport)
            return { ModuleCall::Missing, false };
        return { ModuleCall::Returned, (parameterExport() & 0xFFu) != 0 };
    }

    ModuleCall run(const std::string &parameter) override
    {
        const auto run = m_module.exportAs<LunorRunFunction>("Run");
        if (!run)
            return ModuleCall::Missing;
        const RunArgument argument(parameter);
        run(argument.pointer());
        // The module goes first, then the copy of the parameter.
        m_module.free();
        return ModuleCall::Returned;
    }

private:
    template <typename Function> Text text(const char *name)
    {
        const auto function = m_module.exportAs<Function>(name);
        if (!function)
            return { ModuleCall::Missing, {} };
        return { ModuleCall::Returned, copyModuleText(function()) };
    }

    LoadedModule m_module;
};

} // namespace

InProcessModules::InProcessModules(platform::ModuleLoader &loader)
    : m_loader(loader)
{ }

std::unique_ptr<ModuleSession> InProcessModules::open(const std::string &path)
{
    return std::make_unique<InProcessSession>(m_loader, path);
}

ModuleDescription InProcessModules::describeOne(const std::string &path, bool withHelp)
{
    ModuleDescription description;
    InProcessSession session(m_loader, path);
    if (!session.loaded())
        return description;
    description.loaded = true;
    if (const ModuleSession::Text name = session.getName(); name.call == ModuleCall::Returned)
        description.name = name.text;
    if (withHelp) {
        if (const ModuleSession::Text help = session.help(); help.call == ModuleCall::Returned)
            description.help = help.text;
    }
    return description;
}

std::vector<ModuleDescription> InProcessModules::describe(
    const std::vector<std::string> &paths, bool withHelp)
{
    std::vector<ModuleDescription> descriptions;
    descriptions.reserve(paths.size());
    for (const std::string &path : paths)
        descriptions.push_back(describeOne(path, withHelp));
    return descriptions;
}

} // namespace lunor
