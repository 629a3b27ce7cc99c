#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lunor {

// Compares two code page 936 texts as the profile functions compare names: ASCII letters
// without regard to case, everything else byte for byte. The trail byte of a double-byte
// character is never case-folded, even where it falls in the ASCII letter range.
bool equalNamesIgnoringCase(std::string_view a, std::string_view b);

// A name as the document tells names apart: cut at a line break, without the blanks around
// it, and folded as equalNamesIgnoringCase compares. Two names find the same section or key
// exactly when their comparable names are equal.
std::string comparableName(std::string_view name);

// The text of an INI file in memory, in the layout of the Windows profile functions:
// "[section]" lines, each followed by "key=value" lines. Names match without regard to
// case. Lines the format does not know (comments, blank lines, text before the first
// section) are kept as they are when the document is written back.
//
// A line ends at CR LF, LF or a lone CR, as the profile functions read; CRs just before a
// LF belong to the line end, not to the value. The bytes are read as platform::decodeTextFile
// reads a text file (byte-order marks, UTF-8, UTF-16); the document is always written back in
// code page 936 with CR LF.
class IniDocument
{
public:
    static IniDocument parse(std::string_view bytes);
    // Whether taking the file into code page 936 lost characters (ones the code page has no
    // spelling for, or broken UTF-16): writing the document back would lose them for good.
    bool decodedWithLoss() const { return m_decodedWithLoss; }
    // Whether the file holds lines that belong to no entry of a section: text or entries
    // before the first section, comments, lines without '=' (a header cut short among them).
    // Blank lines do not count.
    bool hasLinesOutsideEntries() const;
    // Lines end with CR LF, as the profile functions write them.
    std::string serialize() const;

    // The value of the first key of that name in the first section of that name, with spaces
    // and tabs around it trimmed and one pair of surrounding quotes (" or ') removed.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Rewrites an existing key in place; appends a new key at the end of its section; creates
    // a missing section at the end of the document, spelled as given.
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    // Removes the key; false when there was none.
    bool removeKey(std::string_view section, std::string_view key);
    // Removes every key of the section (the first of that name, which reads see); the header
    // and lines that are no entries stay. False when there was none.
    bool removeKeys(std::string_view section);

    // Section names in file order.
    std::vector<std::string> sectionNames() const;
    // Key names of a section in file order; empty when there is no such section.
    std::vector<std::string> keyNames(std::string_view section) const;

    // Appends a new section with its keys, without looking for an existing one of that name:
    // for building a whole file in memory before one atomic write.
    void appendSection(
        std::string_view section, const std::vector<std::pair<std::string, std::string>> &entries);

    // Every section in file order, sections of the same name each on their own, with the
    // entries as read back (trimmed and unquoted like value()).
    struct Section
    {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    std::vector<Section> sections() const;

    bool empty() const { return m_lines.empty(); }

private:
    // One line as it is written back; names and values are read out of the text when asked
    // for, so a large file costs little more than its own size. Consecutive lines that are no
    // header and no entry (blank lines, comments) share one Line, joined with CR LF.
    struct Line
    {
        enum class Kind { Other, Section, Entry } kind = Kind::Other;
        std::string text;
    };

    void appendLine(Line::Kind kind, std::string_view text);
    std::optional<std::size_t> findSection(std::string_view section) const;
    // One past the last line of the section that starts at `header`.
    std::size_t sectionEnd(std::size_t header) const;

    std::vector<Line> m_lines;
    bool m_decodedWithLoss = false;
};

} // namespace lunor
