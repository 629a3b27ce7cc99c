#include "platform/HelperProcess.h"

#include "platform/linux/Descriptors.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace lunor::platform {
namespace {

// A handler, not SIG_IGN: an ignored signal would stay ignored in the programs that modules
// start, while a handler falls back to the default at exec.
void leaveToTheProgram(int /*signal*/)
{ }

} // namespace

HelperChannels takeChannels()
{
    // Copies above the standard descriptors, closed in every program that is started.
    const int requests = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int reports = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (requests < 0 || reports < 0) {
        if (requests >= 0)
            ::close(requests);
        if (reports >= 0)
            ::close(reports);
        return { STDIN_FILENO, STDOUT_FILENO };
    }
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing >= 0) {
        ::dup2(nothing, STDIN_FILENO);
        ::close(nothing);
    } else {
        ::close(STDIN_FILENO);
    }
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    return { requests, reports };
}

void followParent()
{
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The program may have ended before the line above: this process was then handed over.
    if (::getppid() != parent)
        ::_exit(0);
    struct sigaction action = {};
    action.sa_handler = leaveToTheProgram;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGINT, SIGHUP, SIGTERM })
        ::sigaction(signal, &action, nullptr);
}

std::optional<std::string> readExactly(int channel, std::size_t bytes)
{
    std::string data(bytes, '\0');
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t got = ::read(channel, data.data() + done, bytes - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    return data;
}

bool writeAll(int channel, const std::string &bytes)
{
    return descriptors::writeAll(channel, bytes.data(), bytes.size());
}

void endProcessNow(int status)
{
    ::_exit(status);
}

} // namespace lunor::platform
