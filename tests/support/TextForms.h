#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Text files as other programs write them: other line ends, UTF-16 with a byte-order mark.
namespace lunor::test {

// UTF-8 as UTF-16 in either byte order, with its byte-order mark.
inline std::string utf16(const std::string &utf8, bool bigEndian)
{
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    const auto put = [&](std::uint32_t unit) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t code = length == 1 ? lead : lead & (0xFFu >> (length + 1));
        for (int k = 1; k < length; ++k)
            code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        i += static_cast<std::size_t>(length);
        if (code >= 0x10000) {
            put(0xD800 + ((code - 0x10000) >> 10));
            put(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            put(code);
        }
    }
    return out;
}

// The lines, each followed by `end`.
inline std::string withLineEnds(const std::vector<std::string> &lines, const std::string &end)
{
    std::string out;
    for (const std::string &line : lines)
        out += line + end;
    return out;
}

} // namespace lunor::test
