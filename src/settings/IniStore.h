#pragma once

#include "kelmu/DateTime.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lunor {

// A write to a store that the system refused. The message is "Unable to write to <path>",
// the full path of the store's file.
class StoreWriteError : public std::runtime_error
{
public:
    explicit StoreWriteError(const std::string &path);
    const std::string &path() const { return m_path; }

private:
    std::string m_path;
};

// Compares two code page 936 texts as the profile functions compare names: ASCII letters
// without regard to case, everything else byte for byte. The trail byte of a double-byte
// character is never case-folded, even where it falls in the ASCII letter range.
bool equalNamesIgnoringCase(std::string_view a, std::string_view b);

// The text of an INI file in memory, in the layout of the Windows profile functions:
// "[section]" lines, each followed by "key=value" lines. Names match without regard to
// case. Lines the format does not know (comments, blank lines, text before the first
// section) are kept as they are when the document is written back.
//
// A line ends at CR LF, LF or a lone CR, as the profile functions read; CRs just before a
// LF belong to the line end, not to the value. A UTF-8 byte-order mark is skipped and text
// after it in UTF-8 is taken into code page 936; a file with a UTF-16 byte-order mark is read
// as UTF-16. A file without a mark is read as UTF-8 when it is valid UTF-8 throughout, else as
// code page 936. The document is always written back in code page 936 with CR LF.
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

// A store over one INI file in code page 936. Every read sees the file as it is on disk and
// every write is in the file when it returns, so changes made elsewhere are seen at once: a
// read parses the file again only when it changed (another size, modification time or
// inode), else it reuses what the last read or write left. A write replaces the whole file
// atomically (a crash leaves the old or the new file).
//
// A file that holds content a rewrite would not carry over is never replaced by less: the
// first write or removal keeps the file as it was in "<file>.bak" (an older copy is
// replaced in one step) and tells the copy listener where it is.
class IniStore
{
public:
    static constexpr std::size_t MaxValueBytes = 2047;
    static constexpr std::size_t NameListBytes = 16384;

    // Opening touches nothing on disk.
    explicit IniStore(std::string path);

    const std::string &path() const { return m_path; }

    // Values are cut at MaxValueBytes (never inside a double-byte character).
    std::string readString(
        std::string_view section, std::string_view key, std::string_view defaultValue) const;
    void writeString(std::string_view section, std::string_view key, std::string_view value);

    // Decimal, or hexadecimal after 0x/0X; a missing, empty or non-numeric value gives the
    // default.
    int readInteger(std::string_view section, std::string_view key, int defaultValue) const;
    void writeInteger(std::string_view section, std::string_view key, int value);

    // Read as an integer with the default 1 or 0; any value but 0 is true. Written "1" or "0".
    bool readBool(std::string_view section, std::string_view key, bool defaultValue) const;
    void writeBool(std::string_view section, std::string_view key, bool value);

    // A date alone, in the short date format (see setDateFormat). A missing, empty or
    // unconvertible value gives the default.
    DateTime readDate(
        std::string_view section, std::string_view key, const DateTime &defaultValue) const;
    void writeDate(std::string_view section, std::string_view key, const DateTime &value);

    // Key names of a section in file order, as far as they fit into NameListBytes with a zero
    // byte after each name and one more at the end.
    std::vector<std::string> readSection(std::string_view section) const;
    // Section names in file order, within the same limit.
    std::vector<std::string> readSections() const;

    // Deleting a missing key (or from a missing file) is no error and writes nothing.
    void deleteKey(std::string_view section, std::string_view key);

    // Any number of changes in one write: `edit` changes the document as the file has it now;
    // nothing is written when the text comes out the same.
    void change(const std::function<void(IniDocument &)> &edit);

    // The whole file at once, with no limits, and its atomic replacement: for the task list
    // file, which is read and written as a whole.
    IniDocument readDocument() const;
    void writeDocument(const IniDocument &document);
    // Deletes the file; a missing file is no error.
    void removeFile();
    // Whether the file exists but could not be read at the last read (no permission, not a
    // regular file).
    bool lastReadFailed() const { return m_lastReadFailed; }

    // The file holds content that a rewrite would drop: the next write or removal keeps a
    // copy first. keepPendingCopy makes that copy now; it returns the copy's path, nothing
    // when no copy was pending, and throws StoreWriteError (leaving it pending) when no copy
    // can be made. A write never replaces the file while a copy it needs could not be made.
    void keepCopyBeforeNextChange() { m_copyPending = true; }
    std::optional<std::string> keepPendingCopy();
    // Called with the full path of every copy kept.
    void setCopyListener(std::function<void(const std::string &copyPath)> listener)
    {
        m_copyListener = std::move(listener);
    }
    std::string copyPath() const { return m_path + ".bak"; }

    // Removes the temporary files that interrupted writes of this file left behind.
    void removeStaleTemporaryFiles();

    // The short date format as a strftime pattern of %d %e %m %y %Y; by default the user's.
    void setDateFormat(std::string pattern) { m_dateFormat = std::move(pattern); }
    const std::string &dateFormat() const;

private:
    // The file as it is on disk now, parsed; empty when it is missing or cannot be read.
    std::shared_ptr<const IniDocument> current() const;
    // The file as a write finds it; throws StoreWriteError when it exists but cannot be read,
    // since the write would lose everything but the one change.
    IniDocument readForChange() const;
    void write(const IniDocument &document);
    // Keeps the file as it is in copyPath(); the copy's full path, nothing when there is no
    // file to keep.
    std::optional<std::string> keepCopy();

    std::string m_path;
    std::string m_dateFormat;
    std::function<void(const std::string &)> m_copyListener;
    bool m_copyPending = false;

    // The last document read or written and the state of the file it came from.
    struct Cache;
    mutable std::shared_ptr<Cache> m_cache;
    mutable bool m_lastReadFailed = false;
};

} // namespace lunor
