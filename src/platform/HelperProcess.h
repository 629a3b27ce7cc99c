#pragma once

#include <optional>
#include <string>

// What a helper process that the program starts needs from the system: channels of its own to
// the program, an end that follows the program's, and plain reads and writes on its channels.
namespace lunor::platform {

// The helper's two channels to the program: it reads the requests on one and writes the
// reports on the other.
struct HelperChannels
{
    int requests = -1;
    int reports = -1;
};

// Moves the channels off standard input and output, where every program that a module starts
// would get them: such a program could take the program's requests and would keep the reports
// open. The channels taken are not passed on to the programs the helper starts. Standard input
// then reads nothing, and standard output goes where standard error goes, so that nothing the
// helper's code prints can mix into the reports.
HelperChannels takeChannels();

// Makes this process end when the process that started it ends, however that ends (kill -9
// included); ends it at once when that has happened already. Termination requests from the
// terminal or the session (SIGINT, SIGHUP, SIGTERM) are left to the program, which ends the
// helper itself; programs the helper starts get the usual handling back.
void followParent();

// Reads exactly `bytes` bytes; nothing at the end of the input or on an error.
std::optional<std::string> readExactly(int channel, std::size_t bytes);
// Writes all of `bytes`; false when the channel is gone.
bool writeAll(int channel, const std::string &bytes);

// Ends the process at once with that status, without running the exit handlers of anything
// that was loaded into it.
[[noreturn]] void endProcessNow(int status);

} // namespace lunor::platform
