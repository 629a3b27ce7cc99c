/*
 * Reads go through current(), which parses the file again only when its stamp differs from the one
 * cached with the last document, and are then clamped to the profile functions' value and
 * name-list limits. Changes go through readForChange, which refuses an existing file it could not
 * read and returns an editable copy, and then through write. write checks the read-only mark,
 * keeps any needed backup copy, replaces the file atomically and caches the written bytes, parsed
 * again, under the new stamp.
 */
#include "settings/IniStore.h"

#include "platform/FileSystem.h"
#include "platform/Locale.h"
#include "platform/TextCodec.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace lunor {
namespace {

// Cuts a code page 936 text to at most `limit` bytes without splitting a double-byte
// character.
std::string cutToLimit(std::string text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    // Walks whole characters from the start; a lead byte counts two only when a byte follows it.
    // Example: bytes a, lead, trail, lead, trail with limit 4 keep 3 bytes, since the second
    // character would end at 5.
    std::size_t end = 0;
    while (end < limit) {
        const std::size_t width = (platform::isGbkLeadByte(static_cast<unsigned char>(text[end]))
                                      && end + 1 < text.size())
            ? 2
            : 1;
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
    // Starts at 1 for the closing zero byte, and each name adds its length plus its own zero. The
    // list stops at the first name that does not fit, so shorter names after it are not tried.
    // Example: with 10-byte names at 11 bytes each, 1489 fit (1 + 1489 × 11 = 16380).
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

// All or nothing: trailing characters, leading blanks or a number out of int range give nullopt,
// and the caller uses its default. "0x" alone is too short for the hex path and fails as a
// decimal.
std::optional<int> parseInteger(std::string_view text)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const std::string_view digits = text.substr(2);
        // Unsigned, so from_chars takes no sign here and "0x-1" is refused.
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
    // Asked once per process and kept, so a later change of the user's format is not seen; a
    // pattern from setDateFormat wins whenever it is not empty.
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
    // Throws before any edit when the file exists but could not be read; a missing file starts as
    // an empty document and is created by the write.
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
    // The default goes in as 1 or 0, so a non-numeric value such as "true" reads as the default.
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
    // Also throws for an existing but unreadable file, even when the key would turn out missing.
    IniDocument document = readForChange();
    if (document.removeKey(section, key))
        write(document);
}

void IniStore::change(const std::function<void(IniDocument &)> &edit)
{
    IniDocument document = readForChange();
    // The text is compared rather than the edits tracked, so setting a value to what it already
    // holds writes nothing; if edit throws, nothing is written.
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
    // A missing stamp never matches, so the cache serves only a file whose stamp equals the cached
    // one.
    const std::optional<platform::FileStamp> stamp = platform::fileStamp(m_path);
    if (stamp && m_cache && m_cache->stamp == *stamp) {
        m_lastReadFailed = false;
        return m_cache->document;
    }
    // Stamped before the read: a change during the read makes the next read read again.
    const std::optional<std::string> bytes = platform::readFile(m_path);
    if (!bytes) {
        // One shared empty document stands for a missing and an unreadable file alike;
        // m_lastReadFailed tells them apart for readForChange.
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
    // Cleared only after the copy was made: each throw above leaves it pending for the next write
    // or removal.
    m_copyPending = false;
    const std::string where = fullPath(copy);
    if (m_copyListener)
        m_copyListener(where);
    return where;
}

void IniStore::write(const IniDocument &document)
{
    // Checked before keepCopy, so a refused write leaves no backup behind.
    if (isMarkedReadOnly(m_path))
        throw StoreWriteError(fullPath(m_path));
    // The cache below parses the written bytes, so the next write sees the loss flag of those
    // bytes, not of the file first read.
    if (m_copyPending || document.decodedWithLoss())
        keepCopy();
    const std::string bytes = document.serialize();
    try {
        const platform::FileStamp stamp = platform::writeFileAtomically(m_path, bytes);
        // Built from the very bytes written, so the cache holds what reading the file back gives,
        // under the stamp the atomic write returned.
        m_cache = std::make_shared<Cache>(
            Cache { stamp, std::make_shared<const IniDocument>(IniDocument::parse(bytes)) });
    } catch (const platform::WriteError &) {
        throw StoreWriteError(fullPath(m_path));
    }
}

} // namespace lunor
