#pragma once

#include <optional>
#include <string>

// What a helper process that the program starts needs from the system: a report channel of its
// own, an end that follows the program's, and plain reads and writes on its channels.
namespace lunor::platform {

// Moves the report channel off standard output, which then goes where standard error goes, so
// that nothing the helper's code prints can mix into the reports. Returns the channel.
int takeReportChannel();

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
