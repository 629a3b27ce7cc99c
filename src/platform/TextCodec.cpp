#include "platform/TextCodec.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace lunor::platform {
namespace {

void appendUtf8(std::string &out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-16 in the given byte order as UTF-8; `lossy` when a byte is left over or a surrogate
// has no partner (each such place becomes U+FFFD).
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian, bool &lossy)
{
    std::string out;
    out.reserve(bytes.size());
    const auto unit = [&](std::size_t at) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<std::uint32_t>(
            bigEndian ? (first << 8 | second) : (second << 8 | first));
    };
    const std::size_t units = bytes.size() / 2;
    lossy = lossy || bytes.size() % 2 != 0;
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t code = unit(i * 2);
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units) {
            const std::uint32_t low = unit((i + 1) * 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (code >= 0xD800 && code <= 0xDFFF) {
            lossy = true;
            code = 0xFFFD;
        }
        appendUtf8(out, code);
    }
    return out;
}

// The length of the longest character when the bytes are well-formed UTF-8 (1 for ASCII, 0 for
// no text at all); nothing when they are not UTF-8.
std::optional<std::size_t> longestUtf8Character(std::string_view text)
{
    std::size_t longest = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            longest = std::max<std::size_t>(longest, 1);
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07u;
        } else {
            return std::nullopt;
        }
        if (text.size() - i < length)
            return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            code = code << 6 | (next & 0x3Fu);
        }
        static constexpr std::uint32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        longest = std::max(longest, length);
        i += length;
    }
    return longest;
}

// UTF-8 as code page 936; `lossy` when a character has no spelling there.
std::string utf8IntoGbk(std::string_view utf8, bool &lossy)
{
    if (!representableInGbk(utf8))
        lossy = true;
    return utf8ToGbk(utf8);
}

} // namespace

std::string decodeTextFile(std::string_view bytes, bool &lossy)
{
    constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";
    constexpr std::string_view utf16LittleMark = "\xFF\xFE";
    constexpr std::string_view utf16BigMark = "\xFE\xFF";
    if (bytes.substr(0, 3) == utf8Mark) {
        bytes.remove_prefix(3);
        // Text that is no UTF-8 after all stays the bytes it is.
        return longestUtf8Character(bytes) ? utf8IntoGbk(bytes, lossy) : std::string(bytes);
    }
    if (bytes.substr(0, 2) == utf16LittleMark || bytes.substr(0, 2) == utf16BigMark) {
        const bool bigEndian = bytes.substr(0, 2) == utf16BigMark;
        const std::string utf8 = utf16ToUtf8(bytes.substr(2), bigEndian, lossy);
        return utf8IntoGbk(utf8, lossy);
    }
    // Without a mark: text in code page 936 is almost never valid UTF-8 as a whole, so a file
    // that is (what today's editors save) is taken as UTF-8. Short texts of two-byte characters
    // can be both (the skin name "夜色" in code page 936 reads as two letters of UTF-8), so it
    // takes a character of three bytes or more, which every Chinese character in UTF-8 is.
    if (longestUtf8Character(bytes).value_or(0) >= 3)
        return utf8IntoGbk(bytes, lossy);
    return std::string(bytes);
}

} // namespace lunor::platform
