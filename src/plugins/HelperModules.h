#pragma once

#include "plugins/ModuleRunner.h"

#include <chrono>
#include <functional>
#include <string>

class QWidget;

namespace lunor {

// Runs every use of a module in a helper process of its own (the program folder's
// "lunortime-plugin-host"), so that a module that crashes, ends its process or never returns
// costs only that use. While the helper works the caller waits in a nested event loop: the
// timer's passes, the other windows and further uses go on meanwhile. Loading, GetName and
// Help may take `limit` each; Parameter and Run, which may wait for the user, as long as they
// like. A use still waiting when the program ends ends with it.
class HelperModules final : public ModuleRunner
{
public:
    static constexpr std::chrono::milliseconds DefaultLimit { 4000 };

    // `owner` gives the window that the modules' dialogs belong to (they stay in front of it),
    // or nullptr.
    explicit HelperModules(std::string helper, std::function<QWidget *()> owner = {},
        std::chrono::milliseconds limit = DefaultLimit);

    std::unique_ptr<ModuleSession> open(const std::string &path) override;
    // Describes the modules with as few helpers as it can: one for all of them, and a fresh
    // one after each module that ended the helper or took longer than the limit (that module
    // counts as one that does not load).
    std::vector<ModuleDescription> describe(
        const std::vector<std::string> &paths, bool withHelp) override;

private:
    std::string m_helper;
    std::function<QWidget *()> m_owner;
    std::chrono::milliseconds m_limit;
};

} // namespace lunor
