#pragma once

#include "plugins/InProcessModules.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lunor {

// The helper process's side of the plug-in protocol (plugins/ModuleProtocol.h): loads and
// calls modules in this process as the program asks, one use at a time, and reports each
// result. Whatever a module does to this process, the program only loses this use.
class ModuleServer
{
public:
    // Called before a call that may show the module's windows (Parameter, Run) with what the
    // program asked for: the window they belong to (0: none) and the style sheet of its skin.
    using BeforeWindows
        = std::function<void(std::uint64_t ownerWindow, const std::string &styleSheet)>;

    ModuleServer(InProcessModules &modules, BeforeWindows beforeWindows);
    ~ModuleServer();
    ModuleServer(const ModuleServer &) = delete;
    ModuleServer &operator=(const ModuleServer &) = delete;

    // Serves the requests read from `input` until it ends or breaks; replies go to `output`.
    // The module of the last use is freed before it returns.
    void serve(int input, int output);

private:
    // Answers one request; false when the stream is broken or the reply cannot be sent.
    bool answer(const std::string &payload, int output);

    InProcessModules &m_modules;
    BeforeWindows m_beforeWindows;
    std::unique_ptr<ModuleSession> m_session;
    std::uint64_t m_ownerWindow = 0;
    std::string m_styleSheet;
};

} // namespace lunor
