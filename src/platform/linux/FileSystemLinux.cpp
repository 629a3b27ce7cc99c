/*
 * Provides POSIX file helpers: reading regular files without blocking on FIFOs or devices, listing
 * a folder through a case-insensitive wildcard, stamping files by device, inode, size and
 * nanosecond modification time, and replacing a file atomically. writeFileAtomically writes into a
 * locked mkostemp temporary beside the target, flushes it and renames it over the target.
 * removeStaleTemporaryFiles deletes such temporaries whose lock is no longer held. That exclusive
 * flock on the temporary is the only state the two share, so a sweep never removes a file that a
 * write still holds.
 */
#include "platform/FileSystem.h"

#include "platform/linux/Descriptors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lunor::platform {
namespace {

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// '*' any run of characters, '?' one character, everything else itself without regard to
// ASCII case.
bool wildcardMatch(const char *pattern, const char *name)
{
    // Remember the position just after the last '*': on a mismatch, the star swallows one more
    // character of the name and matching resumes from there. Example: "*.txt" against "a.txt": '.'
    // fails against 'a', so the star takes 'a' and ".txt" then matches ".txt".
    const char *starPattern = nullptr;
    const char *starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || (*pattern && lowerAscii(*pattern) == lowerAscii(*name))) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    // Stars left at the end match the empty rest, so "abc*" matches "abc".
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

std::string errorText(const std::string &what, const std::string &path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

FileStamp stampOf(const struct stat &info)
{
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modifiedNs
        = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

// A file descriptor closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Opens a file for reading without ever waiting: a FIFO or a device would block at the open
// or never end. Only a regular file is kept open.
int openRegularFile(const std::string &path, struct stat &info)
{
    // O_NONBLOCK stops open from waiting for a FIFO's writer, and O_NOCTTY stops a terminal device
    // from becoming the controlling terminal.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// "<name>.XXXXXX" as mkstemp fills it in.
bool isTemporaryNameOf(const std::string &entry, const std::string &name)
{
    // Requires exactly the name, a dot and six letters or digits, e.g. "a.ini.x9Yz01" for "a.ini".
    if (entry.size() != name.size() + 7 || entry.compare(0, name.size(), name) != 0
        || entry[name.size()] != '.')
        return false;
    return std::all_of(
        entry.begin() + static_cast<std::ptrdiff_t>(name.size()) + 1, entry.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        });
}

} // namespace

std::string executablePath()
{
    std::string buffer(4096, '\0');
    // readlink writes no terminating NUL, so the returned length decides the string's size.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0)
        return {};
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

std::string executableDirectory()
{
    const std::string path = executablePath();
    const auto slash = path.rfind('/');
    // Keeps the trailing slash so a file name can be appended directly; with no path known, the
    // current folder "./".
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::vector<std::string> listDirectory(const std::string &folder, const std::string &pattern)
{
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    // A folder that cannot be opened gives an empty list, as does a folder where nothing matches.
    if (!dir)
        return names;
    while (const dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (wildcardMatch(pattern.c_str(), name))
            names.emplace_back(name);
    }
    closedir(dir);
    // readdir returns entries in no fixed order; the result is sorted by byte value.
    std::sort(names.begin(), names.end());
    return names;
}

bool fileExists(const std::string &path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0;
}

bool removeFile(const std::string &path)
{
    return unlink(path.c_str()) == 0;
}

std::optional<std::string> readFile(const std::string &path)
{
    struct stat info
    {
    };
    // The descriptor is closed on every return below, including on failure.
    const Descriptor fd(openRegularFile(path, info));
    if (!fd)
        return std::nullopt;
    std::string content;
    // st_size only sizes the reservation; reading goes on until end of file, so a file whose size
    // changes in the meantime is still read to its end.
    content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(fd.get(), buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
    return content;
}

bool renameFile(const std::string &from, const std::string &to)
{
    return rename(from.c_str(), to.c_str()) == 0;
}

std::optional<FileStamp> fileStamp(const std::string &path)
{
    struct stat info
    {
    };
    // Only a regular file gets a stamp; stat follows symbolic links to their target.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return stampOf(info);
}

FileStamp writeFileAtomically(const std::string &path, const std::string &bytes)
{
    const auto slash = path.rfind('/');
    const std::string folder
        = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    std::string temporary;
    int fd = -1;
    // The lock tells a start that removes stale temporary files that this one is in use. A
    // start may have removed the file between its creation and the lock: then take another.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary = path + ".XXXXXX";
        // Replaces the six X's and creates the file with mode 0600; O_CLOEXEC keeps it out of
        // programs that are started.
        fd = mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
            throw WriteError(errorText("cannot create a temporary file for", path));
        struct stat info
        {
        };
        // A file system without locks writes without one.
        const bool takenAway = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        // A link count of 0 means a sweep unlinked the file before the lock was taken; data
        // written to it would be lost, so another name is tried, eight times at most.
        if (takenAway || fstat(fd, &info) != 0 || info.st_nlink == 0) {
            close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        throw WriteError(errorText("cannot create a temporary file for", path));

    if (!descriptors::writeAll(fd, bytes.data(), bytes.size())) {
        // The message is built before close and unlink, which may change errno.
        const std::string message = errorText("cannot write", temporary);
        close(fd);
        unlink(temporary.c_str());
        throw WriteError(message);
    }
    // The new file gets the usual permissions, not mkstemp's private 0600.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    struct stat written
    {
    };
    // The data reaches the disk before the rename makes the target name point to it, so a crash
    // leaves either the old file or the whole new one.
    if (fsync(fd) != 0 || fstat(fd, &written) != 0) {
        const std::string message = errorText("cannot flush", temporary);
        close(fd);
        unlink(temporary.c_str());
        throw WriteError(message);
    }
    // A rename keeps the inode, the size and the modification time.
    const FileStamp stamp = stampOf(written);
    // On failure the target is left as it was and the temporary is removed.
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string message = errorText("cannot replace", path);
        close(fd);
        unlink(temporary.c_str());
        throw WriteError(message);
    }
    close(fd);
    // Make the rename itself durable.
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return stamp;
}

int removeStaleTemporaryFiles(const std::string &path)
{
    const auto slash = path.rfind('/');
    const std::string folder
        = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    int removed = 0;
    // The wildcard only narrows the listing: '?' matches any character and case is ignored, so
    // isTemporaryNameOf checks the exact form.
    for (const std::string &entry : listDirectory(folder, name + ".??????")) {
        if (!isTemporaryNameOf(entry, name))
            continue;
        const std::string candidate = folder + entry;
        struct stat before
        {
        };
        // lstat skips symbolic links; the inode recorded here is compared after opening to catch a
        // file swapped in between.
        if (lstat(candidate.c_str(), &before) != 0 || !S_ISREG(before.st_mode))
            continue;
        struct stat opened
        {
        };
        const Descriptor fd(openRegularFile(candidate, opened));
        // A write in progress holds its lock; a killed one held it no longer.
        if (!fd || opened.st_ino != before.st_ino || flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // The lock is held until fd closes, so no write can take this file between the check and
        // the unlink.
        if (unlink(candidate.c_str()) == 0)
            ++removed;
    }
    // Counts only files actually unlinked.
    return removed;
}

} // namespace lunor::platform
