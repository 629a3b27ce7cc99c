#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lunor::platform {

// Reads the blocks of an executable file that its own headers point to. Every offset and size
// comes from the file and may be damaged: each read is checked against the end of the file.
// Only the standard library: the readers of file formats built on it work on every system.
class BoundedReader
{
public:
    virtual ~BoundedReader() = default;

    virtual std::uint64_t size() const = 0;
    // `count` bytes at `offset`, or nothing when any of them lies outside the file (or the
    // reader takes on no more work).
    virtual std::optional<std::string> read(std::uint64_t offset, std::uint64_t count) = 0;

    // Whether `count` bytes at `offset` lie inside the file; the sum is never formed, so it
    // cannot wrap around.
    bool contains(std::uint64_t offset, std::uint64_t count) const
    {
        return offset <= size() && count <= size() - offset;
    }
};

// Unsigned integers out of a block in either byte order. A read past the end gives 0 and
// clears `ok`, so a decoder can read all its fields and check once.
struct Decoder
{
    std::string_view data;
    bool bigEndian = false;
    bool ok = true;

    std::uint64_t get(std::uint64_t offset, unsigned width)
    {
        if (offset > data.size() || width > data.size() - offset) {
            ok = false;
            return 0;
        }
        std::uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i) {
            const unsigned index = bigEndian ? i : width - 1 - i;
            value = value << 8 | static_cast<unsigned char>(data[offset + index]);
        }
        return value;
    }
};

} // namespace lunor::platform
