#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lunor {

// How one call into a module ended.
enum class ModuleCall {
    Returned, // the export was there and returned
    Missing, // the module has no export of that name
    Faulted, // the module crashed, ended its process, or took longer than it may; it is gone
};

// One use of a plug-in module: the module is loaded when the use begins and freed when the
// object goes. Each call looks its export up by its exact name. After a call that faulted
// the module is gone, and every further call reports Faulted. Texts are code page 936 bytes.
class ModuleSession
{
public:
    virtual ~ModuleSession() = default;

    // Whether the module loaded (in time, and without faulting).
    virtual bool loaded() const = 0;

    struct Text
    {
        ModuleCall call = ModuleCall::Faulted;
        std::string text; // copied up to its NUL; a null address reads as empty
    };
    virtual Text getName() = 0;
    virtual Text help() = 0;

    struct Choice
    {
        ModuleCall call = ModuleCall::Faulted;
        bool chosen = false; // the low byte of Parameter's result was not zero
    };
    // Parameter may show the module's dialog and wait for the user: it has no time limit.
    virtual Choice parameter() = 0;
    // Run with the parameter in the counted form modules rely on; no time limit.
    virtual ModuleCall run(const std::string &parameter) = 0;
};

// What a listing learns of one module: whether it loaded, and the texts of GetName and Help
// (nothing where the export is missing). A module that faulted while it was asked counts as
// one that did not load.
struct ModuleDescription
{
    bool loaded = false;
    std::optional<std::string> name;
    std::optional<std::string> help;
};

// Where plug-in modules are loaded and called: a helper process in the program (so that a
// faulty module cannot take the program down), this process in a few tests and inside the
// helper itself.
class ModuleRunner
{
public:
    virtual ~ModuleRunner() = default;

    // Loads the module at an absolute path for one use. An empty path loads nothing.
    virtual std::unique_ptr<ModuleSession> open(const std::string &path) = 0;

    // Loads each module in turn, asks GetName (and Help when `withHelp`) and frees it again.
    virtual std::vector<ModuleDescription> describe(
        const std::vector<std::string> &paths, bool withHelp)
        = 0;
};

} // namespace lunor
