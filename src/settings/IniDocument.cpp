/*
 * Keeps an INI file as the list of its lines: each is a section header, a key=value entry, or a
 * run of other lines (comments, blanks, stray text) kept as they are. Lookups find the first
 * header whose name matches, ignoring ASCII case but comparing double-byte characters exactly,
 * then scan that section's entries up to the next header. Writers rewrite an entry in place or
 * insert it after the section's last entry. Serializing joins every line with CRLF, so lines the
 * code does not touch come back unchanged apart from their line ends.
 */
#include "settings/IniDocument.h"

#include "platform/TextCodec.h"

#include <algorithm>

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
    // The view's length of 3 keeps the zero byte in the set; a plain string literal would stop
    // before it.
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
    // Quotes come off only when both ends carry the same one: "'a'" gives a, while "'a\"" and a
    // lone quote stay as they are.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The name of a "[name]" line, or nothing when the line is no section header.
std::optional<std::string_view> headerName(std::string_view raw)
{
    const std::string_view content = trimmed(raw);
    if (content.empty() || content.front() != '[')
        return std::nullopt;
    // The last ']' closes the name, so "[a]b]" names a]b and "[a] ;x" names a; "[]" gives an empty
    // name.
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
    // Called only on entry lines, which always contain '='.
    return raw.substr(raw.find('=') + 1);
}

bool isEntryLine(std::string_view raw)
{
    const std::string_view content = trimmed(raw);
    return !content.empty() && content.front() != ';' && content.find('=') != std::string::npos;
}

bool isBlankText(std::string_view text)
{
    // CR and LF count as blank because a merged run of other lines holds CRLF between its parts.
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

} // namespace

std::string comparableName(std::string_view name)
{
    std::string folded(normalizedName(name));
    for (std::size_t i = 0; i < folded.size(); ++i) {
        // The byte after a GBK lead byte is skipped, because a trail byte in the range 'A' to 'Z'
        // is part of the character and must not be folded.
        if (platform::isGbkLeadByte(static_cast<unsigned char>(folded[i])))
            ++i;
        else
            folded[i] = foldAscii(folded[i]);
    }
    return folded;
}

bool equalNamesIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // A lead byte in the last place has no partner and is compared as a single byte; foldAscii
        // leaves bytes above 127 unchanged.
        if (platform::isGbkLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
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

void IniDocument::appendLine(Line::Kind kind, std::string_view text)
{
    // Runs of lines that are neither headers nor entries share one Line.
    if (kind == Line::Kind::Other && !m_lines.empty() && m_lines.back().kind == Line::Kind::Other) {
        // serialize puts the CRLF back after the last line of the run, so the run comes out as it
        // went in.
        m_lines.back().text += "\r\n";
        m_lines.back().text += text;
        return;
    }
    m_lines.push_back(Line { kind, std::string(text) });
}

IniDocument IniDocument::parse(std::string_view bytes)
{
    IniDocument document;
    const std::string text = platform::decodeTextFile(bytes, document.m_decodedWithLoss);
    const std::string_view all = text;
    std::size_t start = 0;
    while (start < all.size()) {
        // A line ends at CR or LF. "a\r\r\nb" gives the lines a and b; "a\rb" gives a and b;
        // "a\r\rb" gives a, an empty line and b, since the CRs are not followed by a LF.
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
        // The header test comes first, so "[a=b]" is a section and not an entry.
        const Line::Kind kind = headerName(raw) ? Line::Kind::Section
            : isEntryLine(raw)                  ? Line::Kind::Entry
                                                : Line::Kind::Other;
        document.appendLine(kind, raw);
    }
    return document;
}

std::string IniDocument::serialize() const
{
    // Every line, the last one too, gets CRLF; an empty document gives an empty string.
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
    // True when an entry comes before the first header, or when any other line (a comment, say)
    // holds more than blanks.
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
        // Dereferencing is sound: section lines are made only by headerName's test or as '[' +
        // name + ']'. With duplicate sections, only the first is ever found.
        if (line.kind == Line::Kind::Section
            && equalNamesIgnoringCase(*headerName(line.text), wanted))
            return i;
    }
    return std::nullopt;
}

std::size_t IniDocument::sectionEnd(std::size_t header) const
{
    // A section runs to the next header or to the end of the document.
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
        // With duplicate keys, the first one wins.
        if (line.kind == Line::Kind::Entry && equalNamesIgnoringCase(entryName(line.text), wanted))
            return unquoted(entryValue(line.text));
    }
    return std::nullopt;
}

void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string_view keyName = normalizedName(key);
    // The key is trimmed, but the value keeps its blanks; only what follows a line break is cut. A
    // value that starts and ends with the same quote reads back without them.
    const std::string_view valueText = singleLine(value);
    Line entry { Line::Kind::Entry, std::string(keyName) + '=' + std::string(valueText) };

    const auto header = findSection(section);
    if (!header) {
        // A missing section goes to the end of the document, together with its entry.
        m_lines.push_back(
            Line { Line::Kind::Section, '[' + std::string(normalizedName(section)) + ']' });
        m_lines.push_back(std::move(entry));
        return;
    }
    const std::size_t end = sectionEnd(*header);
    // Without entries, the new one goes right below the header. Otherwise it goes after the last
    // entry, ahead of any trailing comments or blank lines.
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
            // Only the first matching entry goes; any duplicates stay.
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
    // Only entries go; the header and the section's other lines stay in their order. False when
    // the section had no entries.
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
    // No check for a section of the same name: when one exists already, the lookups keep finding
    // that earlier one.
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
        // Entries above the first header belong to no section and are left out.
        if (line.kind == Line::Kind::Section)
            result.push_back(Section { std::string(*headerName(line.text)), {} });
        else if (line.kind == Line::Kind::Entry && !result.empty())
            result.back().entries.emplace_back(
                std::string(entryName(line.text)), unquoted(entryValue(line.text)));
    }
    return result;
}

} // namespace lunor
