#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Paths are in the file system's own encoding (UTF-8 here); folders end with '/'.
namespace lunor::platform {

// The folder of the running executable, with a trailing separator.
std::string executableDirectory();
// The full path of the running executable.
std::string executablePath();

// Names (no folder) of the entries of a folder that match a wildcard pattern such as "*.dll",
// compared without regard to ASCII case as the Windows listing does. Every kind of entry
// counts: hidden files and matching folders too. Sorted by name, so the order is stable.
// A missing folder gives an empty list.
std::vector<std::string> listDirectory(const std::string &folder, const std::string &pattern);

bool fileExists(const std::string &path);
// Deletes a file; false when it could not be deleted (a missing file included).
bool removeFile(const std::string &path);
// The whole content of a regular file, or nothing when it cannot be read. Nothing else is
// opened: a FIFO, a device or a folder under that name reads as unreadable at once.
std::optional<std::string> readFile(const std::string &path);
// Renames a file, replacing the target in one step; false when the system refuses.
bool renameFile(const std::string &from, const std::string &to);

// What tells one state of a file on disk from another: a file replaced by a rename gets a
// new inode, and a file written in place a new size or modification time.
struct FileStamp
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileStamp &) const = default;
};
// The stamp of a regular file (a symbolic link is followed); nothing for anything else.
std::optional<FileStamp> fileStamp(const std::string &path);

class WriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Replaces the file with the given bytes so that a crash at any moment leaves either the old
// or the new content: writes a temporary file beside it, flushes it to disk and renames it.
// Throws WriteError when the system refuses any step. Returns the stamp of the new file.
// The temporary file is named "<file>.XXXXXX" and locked while it is written.
FileStamp writeFileAtomically(const std::string &path, const std::string &bytes);

// Removes the temporary files that writes of this file left behind when they were
// interrupted (a killed process): "<file>.XXXXXX", six letters or digits, regular files that
// no running write holds locked. Returns how many were removed.
int removeStaleTemporaryFiles(const std::string &path);

} // namespace lunor::platform
