#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace lunor::platform::descriptors {

// Writes all `size` bytes at `data`, going on after a write that a signal interrupted or cut
// short; false when a write fails (errno tells why) or takes nothing.
inline bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

} // namespace lunor::platform::descriptors
