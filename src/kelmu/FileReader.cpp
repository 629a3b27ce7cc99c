#include "kelmu/FileReader.h"

#include <filesystem>

namespace lunor::kelmu {
namespace {

namespace fs = std::filesystem;

// The few blocks read in one piece (a note section, a version resource) are limited so that a
// wild size cannot allocate gigabytes.
constexpr std::uint64_t MaxBlock = 1 << 20;
// And the work for one file is bounded as a whole: a crafted file can point thousands of
// section headers at the same megabyte. A real file needs a tiny part of this.
constexpr std::uint64_t MaxBytesPerFile = 16 << 20;
constexpr std::uint64_t MaxReadsPerFile = 1 << 18;

} // namespace

FileReader::FileReader(const std::string &path)
{
    std::error_code error;
    const fs::path file(std::u8string(path.begin(), path.end()));
    // Not a FIFO or a device: opening one could block or never end.
    if (!fs::is_regular_file(file, error))
        return;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error)
        return;
    m_stream.open(file, std::ios::binary);
    if (!m_stream)
        return;
    m_size = size;
    m_open = true;
}

std::optional<std::string> FileReader::read(std::uint64_t offset, std::uint64_t count)
{
    if (!m_open || !contains(offset, count) || count > MaxBlock)
        return std::nullopt;
    if (count > MaxBytesPerFile - m_bytesRead || m_reads == MaxReadsPerFile)
        return std::nullopt;
    m_bytesRead += count;
    ++m_reads;
    std::string bytes(count, '\0');
    m_stream.clear();
    m_stream.seekg(static_cast<std::streamoff>(offset));
    m_stream.read(bytes.data(), static_cast<std::streamsize>(count));
    if (!m_stream || static_cast<std::uint64_t>(m_stream.gcount()) != count)
        return std::nullopt;
    return bytes;
}

} // namespace lunor::kelmu
