#pragma once

#include "platform/ModuleLoader.h"
#include "plugins/ModuleRunner.h"

namespace lunor {

// Loads and calls modules in this very process. The helper process serves the program
// with it; a module that faults here takes this process with it.
class InProcessModules final : public ModuleRunner
{
public:
    explicit InProcessModules(platform::ModuleLoader &loader = platform::systemModuleLoader());

    std::unique_ptr<ModuleSession> open(const std::string &path) override;
    std::vector<ModuleDescription> describe(
        const std::vector<std::string> &paths, bool withHelp) override;

    // One module described, for a caller that reports each one as it goes.
    ModuleDescription describeOne(const std::string &path, bool withHelp);

private:
    platform::ModuleLoader &m_loader;
};

} // namespace lunor
