#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace lunor::test {

// The bytes this process has read from files so far (Linux's /proc/self/io): what a test
// checks to see that work was bounded or reused, without timing it.
inline std::uint64_t bytesReadByProcess()
{
    std::ifstream io("/proc/self/io");
    for (std::string line; std::getline(io, line);) {
        if (line.rfind("rchar: ", 0) == 0)
            return std::stoull(line.substr(7));
    }
    return 0;
}

} // namespace lunor::test
