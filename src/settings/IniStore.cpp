#include "settings/IniStore.h"

#include "platform/FileSystem.h"
#include "platform/Locale.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace lunor {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// A name or value that is written into one line of the file ends at the first line break (or
// zero byte, where the profile functions end a text): what follows would otherwise become
// lines of its own, for instance a forged section.
std::string_view singleLine(std::string_view text)
{
    const auto end = text.find_first_of(std::string_view("\r\n\0", 3));
    return end == std::string_view::npos ? text : text.substr(0, end);
}

// The name as the lookup and the writer use it.
std::string_view normalizedName(std::string_view name)
{
    return trimmed(singleLine(name));
}

std::string unquoted(std::string_view rawValue)
{
    std::string_view value = trimmed(rawValue);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

bool isLeadByte(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Cuts a code page 936 text to at most `limit` bytes without splitting a double-byte
// character.
std::string cutToLimit(std::string text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = 0;
    while (end < limit) {
        const std::size_t width
            = (isLeadByte(static_cast<unsigned char>(text[end])) && end + 1 < text.size()) ? 2 : 1;
        if (end + width > limit)
            break;
        end += width;
    }
    text.resize(end);
    return text;
}

// As many whole names as the profile functions' buffer holds: a zero byte after each name
// and one more at the end. A name that cannot be told apart in that list (the empty one) is
// left out.
std::vector<std::string> fitIntoNameList(std::vector<std::string> names)
{
    std::vector<std::string> fitting;
    std::size_t used = 1;
    for (auto &name : names) {
        if (name.empty())
            continue;
        used += name.size() + 1;
        if (used > IniStore::NameListBytes)
            break;
        fitting.push_back(std::move(name));
    }
    return fitting;
}

std::optional<int> parseInteger(std::string_view text)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const std::string_view digits = text.substr(2);
        std::uint32_t value = 0;
        const auto [end, error]
            = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (error != std::errc() || end != digits.data() + digits.size())
            return std::nullopt;
        // Eight hex digits cover the whole 32-bit pattern, as "0xFFFFFFFF" reads -1.
        return static_cast<int>(value);
    }
    // One sign at most: from_chars takes a minus but no plus.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+'))
            return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

void appendNumber(std::string &out, int value, int width, char pad)
{
    const std::string digits = std::to_string(value);
    for (int i = static_cast<int>(digits.size()); i < width; ++i)
        out += pad;
    out += digits;
}

std::string formatDate(const DateTime &date, std::string_view pattern)
{
    // A value without a date is day 0 of the calendar the program counts in.
    const bool dated = date.hasDate();
    const int year = dated ? date.year : 1899;
    const int month = dated ? date.month : 12;
    const int day = dated ? date.day : 30;

    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            out += pattern[i];
            continue;
        }
        const char field = pattern[++i];
        switch (field) {
        case 'd':
            appendNumber(out, day, 2, '0');
            break;
        case 'e':
            appendNumber(out, day, 2, ' ');
            break;
        case 'm':
            appendNumber(out, month, 2, '0');
            break;
        case 'y':
            appendNumber(out, year % 100, 2, '0');
            break;
        case 'Y':
            appendNumber(out, year, 4, '0');
            break;
        case '%':
            out += '%';
            break;
        default:
            out += '%';
            out += field;
            break;
        }
    }
    return out;
}

// Reads one to `maxDigits` decimal digits at `pos`.
std::optional<int> readNumber(std::string_view text, std::size_t &pos, std::size_t maxDigits)
{
    int value = 0;
    std::size_t digits = 0;
    while (pos < text.size() && digits < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

// The reverse of formatDate: the whole text must follow the pattern and name a real day.
std::optional<DateTime> parseDate(std::string_view text, std::string_view pattern)
{
    int year = -1;
    int month = -1;
    int day = -1;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const bool field = pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] != '%';
        if (!field) {
            const char literal = pattern[i];
            if (literal == '%')
                ++i; // "%%"
            if (pos >= text.size() || text[pos] != literal)
                return std::nullopt;
            ++pos;
            continue;
        }
        std::optional<int> number;
        switch (pattern[++i]) {
        case 'e':
            // Space-padded when written; the padding may have been trimmed away since.
            while (pos < text.size() && text[pos] == ' ')
                ++pos;
            number = readNumber(text, pos, 2);
            day = number.value_or(-1);
            break;
        case 'd':
            number = readNumber(text, pos, 2);
            day = number.value_or(-1);
            break;
        case 'm':
            number = readNumber(text, pos, 2);
            month = number.value_or(-1);
            break;
        case 'y':
            number = readNumber(text, pos, 2);
            // The POSIX rule for two-digit years: 69-99 in the 1900s, 00-68 in the 2000s.
            if (number)
                year = *number + (*number < 69 ? 2000 : 1900);
            break;
        case 'Y':
            number = readNumber(text, pos, 4);
            year = number.value_or(-1);
            break;
        default:
            // Not a date field: matched as the literal text it was written as.
            if (pos + 1 >= text.size() || text[pos] != '%' || text[pos + 1] != pattern[i])
                return std::nullopt;
            pos += 2;
            continue;
        }
        if (!number)
            return std::nullopt;
    }
    if (pos != text.size() || year < 1 || year > 9999 || month < 1 || month > 12 || day < 1
        || day > daysInMonth(year, month)) {
        return std::nullopt;
    }
    DateTime date;
    date.year = year;
    date.month = month;
    date.day = day;
    return date;
}

// Windows refuses to write a file marked read-only; an atomic replace would not notice, so
// the store looks for the mark itself: a file without any write permission.
bool isMarkedReadOnly(const std::string &path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::is_regular_file(status))
        return false;
    constexpr fs::perms writable
        = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return (status.permissions() & writable) == fs::perms::none;
}

std::string fullPath(const std::string &path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

} // namespace

StoreWriteError::StoreWriteError(const std::string &path)
    : std::runtime_error("Unable to write to " + path)
    , m_path(path)
{ }

bool equalNamesIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (isLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
            // A double-byte character is one unit: both bytes exactly as they are.
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
            continue;
        }
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    }
    return true;
}

// ---- IniDocument ----

namespace {

// The name of a "[name]" line, or nothing when the line is no section header.
std::optional<std::string_view> headerName(std::string_view raw)
{
    const std::string_view content = trimmed(raw);
    if (content.empty() || content.front() != '[')
        return std::nullopt;
    const auto closing = content.rfind(']');
    if (closing == std::string_view::npos)
        return std::nullopt;
    return trimmed(content.substr(1, closing - 1));
}

// The key of a "key=value" line, trimmed.
std::string_view entryName(std::string_view raw)
{
    return trimmed(raw.substr(0, raw.find('=')));
}

// The raw value after the first '=' of an entry line.
std::string_view entryValue(std::string_view raw)
{
    return raw.substr(raw.find('=') + 1);
}

bool isEntryLine(std::string_view raw)
{
    const std::string_view content = trimmed(raw);
    return !content.empty() && content.front() != ';' && content.find('=') != std::string::npos;
}

bool isBlankText(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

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
    if (!platform::representableInGbk(utf8))
        lossy = true;
    return platform::utf8ToGbk(utf8);
}

// The file's bytes as code page 936 text, after its byte-order mark if it has one.
std::string decodeFile(std::string_view bytes, bool &lossy)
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

} // namespace

void IniDocument::appendLine(Line::Kind kind, std::string_view text)
{
    // Runs of lines that are neither headers nor entries share one Line.
    if (kind == Line::Kind::Other && !m_lines.empty() && m_lines.back().kind == Line::Kind::Other) {
        m_lines.back().text += "\r\n";
        m_lines.back().text += text;
        return;
    }
    m_lines.push_back(Line { kind, std::string(text) });
}

IniDocument IniDocument::parse(std::string_view bytes)
{
    IniDocument document;
    const std::string text = decodeFile(bytes, document.m_decodedWithLoss);
    const std::string_view all = text;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find_first_of("\r\n", start);
        std::size_t next = all.size();
        if (end == std::string_view::npos) {
            end = all.size();
        } else if (all[end] == '\n') {
            next = end + 1;
        } else {
            // CRs followed by a LF end the line together with it; a lone CR ends it alone.
            std::size_t after = end;
            while (after < all.size() && all[after] == '\r')
                ++after;
            next = after < all.size() && all[after] == '\n' ? after + 1 : end + 1;
        }
        const std::string_view raw = all.substr(start, end - start);
        start = next;
        const Line::Kind kind = headerName(raw) ? Line::Kind::Section
            : isEntryLine(raw)                  ? Line::Kind::Entry
                                                : Line::Kind::Other;
        document.appendLine(kind, raw);
    }
    return document;
}

std::string IniDocument::serialize() const
{
    std::size_t size = 0;
    for (const Line &line : m_lines)
        size += line.text.size() + 2;
    std::string out;
    out.reserve(size);
    for (const Line &line : m_lines) {
        out += line.text;
        out += "\r\n";
    }
    return out;
}

bool IniDocument::hasLinesOutsideEntries() const
{
    bool inSection = false;
    for (const Line &line : m_lines) {
        if (line.kind == Line::Kind::Section)
            inSection = true;
        else if (line.kind == Line::Kind::Entry ? !inSection : !isBlankText(line.text))
            return true;
    }
    return false;
}

std::optional<std::size_t> IniDocument::findSection(std::string_view section) const
{
    const std::string_view wanted = normalizedName(section);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (line.kind == Line::Kind::Section
            && equalNamesIgnoringCase(*headerName(line.text), wanted))
            return i;
    }
    return std::nullopt;
}

std::size_t IniDocument::sectionEnd(std::size_t header) const
{
    std::size_t end = header + 1;
    while (end < m_lines.size() && m_lines[end].kind != Line::Kind::Section)
        ++end;
    return end;
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const
{
    const auto header = findSection(section);
    if (!header)
        return std::nullopt;
    const std::string_view wanted = normalizedName(key);
    const std::size_t end = sectionEnd(*header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        const Line &line = m_lines[i];
        if (line.kind == Line::Kind::Entry && equalNamesIgnoringCase(entryName(line.text), wanted))
            return unquoted(entryValue(line.text));
    }
    return std::nullopt;
}

void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string_view keyName = normalizedName(key);
    const std::string_view valueText = singleLine(value);
    Line entry { Line::Kind::Entry, std::string(keyName) + '=' + std::string(valueText) };

    const auto header = findSection(section);
    if (!header) {
        m_lines.push_back(
            Line { Line::Kind::Section, '[' + std::string(normalizedName(section)) + ']' });
        m_lines.push_back(std::move(entry));
        return;
    }
    const std::size_t end = sectionEnd(*header);
    std::size_t insertAt = *header + 1;
    for (std::size_t i = *header + 1; i < end; ++i) {
        Line &line = m_lines[i];
        if (line.kind != Line::Kind::Entry)
            continue;
        const std::string_view name = entryName(line.text);
        if (equalNamesIgnoringCase(name, keyName)) {
            // Rewritten in place; the name keeps the spelling the file has.
            line.text = std::string(name) + '=' + std::string(valueText);
            return;
        }
        insertAt = i + 1;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
}

bool IniDocument::removeKey(std::string_view section, std::string_view key)
{
    const auto header = findSection(section);
    if (!header)
        return false;
    const std::string_view wanted = normalizedName(key);
    const std::size_t end = sectionEnd(*header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        const Line &line = m_lines[i];
        if (line.kind == Line::Kind::Entry
            && equalNamesIgnoringCase(entryName(line.text), wanted)) {
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

bool IniDocument::removeKeys(std::string_view section)
{
    const auto header = findSection(section);
    if (!header)
        return false;
    const auto first = m_lines.begin() + static_cast<std::ptrdiff_t>(*header + 1);
    const auto last = m_lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd(*header));
    const auto kept = std::remove_if(
        first, last, [](const Line &line) { return line.kind == Line::Kind::Entry; });
    if (kept == last)
        return false;
    m_lines.erase(kept, last);
    return true;
}

std::vector<std::string> IniDocument::sectionNames() const
{
    std::vector<std::string> names;
    for (const Line &line : m_lines) {
        if (line.kind == Line::Kind::Section)
            names.emplace_back(*headerName(line.text));
    }
    return names;
}

std::vector<std::string> IniDocument::keyNames(std::string_view section) const
{
    std::vector<std::string> names;
    const auto header = findSection(section);
    if (!header)
        return names;
    const std::size_t end = sectionEnd(*header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        if (m_lines[i].kind == Line::Kind::Entry)
            names.emplace_back(entryName(m_lines[i].text));
    }
    return names;
}

void IniDocument::appendSection(
    std::string_view section, const std::vector<std::pair<std::string, std::string>> &entries)
{
    m_lines.push_back(
        Line { Line::Kind::Section, '[' + std::string(normalizedName(section)) + ']' });
    for (const auto &[key, value] : entries) {
        m_lines.push_back(Line { Line::Kind::Entry,
            std::string(normalizedName(key)) + '=' + std::string(singleLine(value)) });
    }
}

std::vector<IniDocument::Section> IniDocument::sections() const
{
    std::vector<Section> result;
    for (const Line &line : m_lines) {
        if (line.kind == Line::Kind::Section)
            result.push_back(Section { std::string(*headerName(line.text)), {} });
        else if (line.kind == Line::Kind::Entry && !result.empty())
            result.back().entries.emplace_back(
                std::string(entryName(line.text)), unquoted(entryValue(line.text)));
    }
    return result;
}

// ---- IniStore ----

struct IniStore::Cache
{
    platform::FileStamp stamp;
    std::shared_ptr<const IniDocument> document;
};

IniStore::IniStore(std::string path)
    : m_path(std::move(path))
{ }

const std::string &IniStore::dateFormat() const
{
    if (!m_dateFormat.empty())
        return m_dateFormat;
    static const std::string userFormat = platform::shortDateFormat();
    return userFormat;
}

std::string IniStore::readString(
    std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    const std::optional<std::string> value = current()->value(section, key);
    return cutToLimit(value ? *value : std::string(defaultValue), MaxValueBytes);
}

void IniStore::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    IniDocument document = readForChange();
    document.setValue(section, key, value);
    write(document);
}

int IniStore::readInteger(std::string_view section, std::string_view key, int defaultValue) const
{
    const std::optional<std::string> value = current()->value(section, key);
    if (!value)
        return defaultValue;
    return parseInteger(cutToLimit(*value, MaxValueBytes)).value_or(defaultValue);
}

void IniStore::writeInteger(std::string_view section, std::string_view key, int value)
{
    writeString(section, key, std::to_string(value));
}

bool IniStore::readBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniStore::writeBool(std::string_view section, std::string_view key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

DateTime IniStore::readDate(
    std::string_view section, std::string_view key, const DateTime &defaultValue) const
{
    const std::string text = readString(section, key, {});
    if (text.empty())
        return defaultValue;
    return parseDate(text, dateFormat()).value_or(defaultValue);
}

void IniStore::writeDate(std::string_view section, std::string_view key, const DateTime &value)
{
    writeString(section, key, formatDate(value, dateFormat()));
}

std::vector<std::string> IniStore::readSection(std::string_view section) const
{
    return fitIntoNameList(current()->keyNames(section));
}

std::vector<std::string> IniStore::readSections() const
{
    return fitIntoNameList(current()->sectionNames());
}

void IniStore::deleteKey(std::string_view section, std::string_view key)
{
    IniDocument document = readForChange();
    if (document.removeKey(section, key))
        write(document);
}

void IniStore::change(const std::function<void(IniDocument &)> &edit)
{
    IniDocument document = readForChange();
    const std::string before = document.serialize();
    edit(document);
    if (document.serialize() != before)
        write(document);
}

IniDocument IniStore::readDocument() const
{
    return *current();
}

void IniStore::writeDocument(const IniDocument &document)
{
    write(document);
}

void IniStore::removeFile()
{
    if (m_copyPending)
        keepCopy();
    m_cache.reset();
    if (!platform::removeFile(m_path) && platform::fileExists(m_path))
        throw StoreWriteError(fullPath(m_path));
}

std::optional<std::string> IniStore::keepPendingCopy()
{
    if (!m_copyPending)
        return std::nullopt;
    return keepCopy();
}

void IniStore::removeStaleTemporaryFiles()
{
    platform::removeStaleTemporaryFiles(m_path);
}

std::shared_ptr<const IniDocument> IniStore::current() const
{
    const std::optional<platform::FileStamp> stamp = platform::fileStamp(m_path);
    if (stamp && m_cache && m_cache->stamp == *stamp) {
        m_lastReadFailed = false;
        return m_cache->document;
    }
    // Stamped before the read: a change during the read makes the next read read again.
    const std::optional<std::string> bytes = platform::readFile(m_path);
    if (!bytes) {
        m_cache.reset();
        m_lastReadFailed = platform::fileExists(m_path);
        static const auto empty = std::make_shared<const IniDocument>();
        return empty;
    }
    m_lastReadFailed = false;
    auto document = std::make_shared<const IniDocument>(IniDocument::parse(*bytes));
    if (stamp)
        m_cache = std::make_shared<Cache>(Cache { *stamp, document });
    else
        m_cache.reset();
    return document;
}

IniDocument IniStore::readForChange() const
{
    const std::shared_ptr<const IniDocument> document = current();
    if (m_lastReadFailed)
        throw StoreWriteError(fullPath(m_path));
    return *document;
}

std::optional<std::string> IniStore::keepCopy()
{
    const std::string copy = copyPath();
    if (const std::optional<std::string> bytes = platform::readFile(m_path)) {
        try {
            platform::writeFileAtomically(copy, *bytes);
        } catch (const platform::WriteError &) {
            throw StoreWriteError(fullPath(copy));
        }
    } else if (platform::fileExists(m_path)) {
        // A file that cannot be read cannot be copied: it is moved aside whole.
        if (!platform::renameFile(m_path, copy))
            throw StoreWriteError(fullPath(m_path));
        m_cache.reset();
    } else {
        m_copyPending = false;
        return std::nullopt;
    }
    m_copyPending = false;
    const std::string where = fullPath(copy);
    if (m_copyListener)
        m_copyListener(where);
    return where;
}

void IniStore::write(const IniDocument &document)
{
    if (isMarkedReadOnly(m_path))
        throw StoreWriteError(fullPath(m_path));
    if (m_copyPending || document.decodedWithLoss())
        keepCopy();
    const std::string bytes = document.serialize();
    try {
        const platform::FileStamp stamp = platform::writeFileAtomically(m_path, bytes);
        m_cache = std::make_shared<Cache>(
            Cache { stamp, std::make_shared<const IniDocument>(IniDocument::parse(bytes)) });
    } catch (const platform::WriteError &) {
        throw StoreWriteError(fullPath(m_path));
    }
}

} // namespace lunor
