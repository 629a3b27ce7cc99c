#pragma once

#include "kelmu/DateTime.h"
#include "settings/IniDocument.h"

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
