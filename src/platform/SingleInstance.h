#pragma once

#include <functional>
#include <memory>
#include <string>

namespace lunor::platform {

// One running program per program folder: two programs over one folder would each overwrite
// the other's settings and task list. The program that claims a folder holds it while it
// runs; a later start from the same folder asks it to show its main window and ends. A program
// that ended in any way, killed included, holds nothing any more. The claim is the user's own:
// another user on the machine can neither hold the folder against it nor have its window shown.
class SingleInstance
{
public:
    using ShowRequest = std::function<void()>;

    virtual ~SingleInstance() = default;
    // Who answers a later start. It runs from the event loop; a request that came before the
    // handler is answered as soon as it is set.
    virtual void onShowRequest(ShowRequest handler) = 0;
    // Lets go of the folder (the program is ending): a later start runs on its own.
    virtual void release() = 0;
};

struct FolderClaim
{
    enum class Result {
        Claimed, // this program runs; `instance` holds the folder
        Shown, // another program runs from the folder and was asked to show its window
        NoAnswer, // another program holds the folder but did not answer
    };
    Result result = Result::Claimed;
    std::unique_ptr<SingleInstance> instance;
};

// Claims the program folder for this process, or hands the start over to the program that
// runs from it. Where the system offers no way to tell that only this user reaches (no private
// runtime folder, no local sockets), the program runs as if it were alone. Needs a QCoreApplication
// (the target lunor_platform_gui); waits for the running program's answer in an event loop of its
// own, a few seconds at most.
FolderClaim claimProgramFolder(const std::string &programFolder);

} // namespace lunor::platform
