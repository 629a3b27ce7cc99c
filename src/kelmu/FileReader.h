#pragma once

#include "platform/BoundedReader.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

namespace lunor::kelmu {

// A file whose version is asked for, read with bounded work: a crafted file can point
// thousands of headers at the same megabyte, and a wild size must not allocate gigabytes.
// A file that is not a regular file (a FIFO or a device could block or never end) reads as
// empty. `path` is UTF-8.
class FileReader final : public platform::BoundedReader
{
public:
    explicit FileReader(const std::string &path);

    bool isOpen() const { return m_open; }
    std::uint64_t size() const override { return m_size; }
    std::optional<std::string> read(std::uint64_t offset, std::uint64_t count) override;

private:
    std::ifstream m_stream;
    std::uint64_t m_size = 0;
    std::uint64_t m_bytesRead = 0;
    std::uint64_t m_reads = 0;
    bool m_open = false;
};

} // namespace lunor::kelmu
