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
    // What the program asks of the module's windows: the window they belong to (0: none)
    // with its place on the screen, and the style sheet of the program's skin.
    struct Appearance
    {
        std::uint64_t ownerWindow = 0;
        std::int64_t x = 0;
        std::int64_t y = 0;
        std::int64_t width = 0;
        std::int64_t height = 0;
        std::string styleSheet;
    };
    // Called before a call that may show the module's windows (Parameter, Run).
    using BeforeWindows = std::function<void(const Appearance &)>;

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
    Appearance m_appearance;
};

} // namespace lunor
