#pragma once

#include "CaseNames.h"
#include "Gbk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Text files as other programs write them: other line ends, byte-order marks, UTF-16.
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

// The lines in code page 936.
inline std::vector<std::string> inGbk(const std::vector<std::string> &utf8Lines)
{
    std::vector<std::string> out;
    out.reserve(utf8Lines.size());
    for (const std::string &line : utf8Lines)
        out.push_back(gbk(line));
    return out;
}

// A named file content, a row of a table of cases.
struct TextForm
{
    const char *name;
    std::string bytes;
};

// The same lines (UTF-8) in every form the program's reader takes: code page 936 with CR LF,
// LF, lone CRs, CR CR LF and no line end after the last line; UTF-8 without a byte-order mark
// (as today's editors save it) and after one (and code page 936 after one); UTF-16 in both
// byte orders, and with LF and lone CRs.
inline std::vector<TextForm> everyTextForm(const std::vector<std::string> &utf8Lines)
{
    const std::vector<std::string> lines = inGbk(utf8Lines);
    const std::string utf8Text = withLineEnds(utf8Lines, "\r\n");
    const std::string lastUnended
        = withLineEnds({ lines.begin(), lines.end() - 1 }, "\n") + lines.back();
    return {
        { "CrLf", withLineEnds(lines, "\r\n") },
        { "Lf", withLineEnds(lines, "\n") },
        { "LoneCr", withLineEnds(lines, "\r") },
        { "CrCrLf", withLineEnds(lines, "\r\r\n") },
        { "NoEndAtTheEnd", lastUnended },
        { "Utf8", utf8Text },
        { "Utf8Lf", withLineEnds(utf8Lines, "\n") },
        { "Utf8Mark", "\xEF\xBB\xBF" + utf8Text },
        { "Utf8MarkBeforeGbk", "\xEF\xBB\xBF" + withLineEnds(lines, "\r\n") },
        { "Utf16Little", utf16(utf8Text, false) },
        { "Utf16Big", utf16(utf8Text, true) },
        { "Utf16LittleLf", utf16(withLineEnds(utf8Lines, "\n"), false) },
        { "Utf16LittleLoneCr", utf16(withLineEnds(utf8Lines, "\r"), false) },
    };
}

} // namespace lunor::test
