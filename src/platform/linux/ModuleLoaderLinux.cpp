#include "platform/ModuleLoader.h"

#include "platform/BoundedReader.h"
#include "platform/ElfReader.h"

#include <bit>
#include <cstdint>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace lunor::platform {
namespace {

// Reads exactly `count` bytes at `offset`; false when the file ends before.
bool readAt(int fd, std::uint64_t offset, void *buffer, std::size_t count)
{
    auto *out = static_cast<char *>(buffer);
    while (count > 0) {
        const ssize_t got = pread(fd, out, count, static_cast<off_t>(offset));
        if (got <= 0)
            return false;
        out += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

// The file behind an open descriptor, for the ELF reader.
class DescriptorReader final : public BoundedReader
{
public:
    DescriptorReader(int fd, std::uint64_t size)
        : m_fd(fd)
        , m_size(size)
    { }

    std::uint64_t size() const override { return m_size; }

    std::optional<std::string> read(std::uint64_t offset, std::uint64_t count) override
    {
        if (!contains(offset, count))
            return std::nullopt;
        std::string bytes(count, '\0');
        if (!readAt(m_fd, offset, bytes.data(), bytes.size()))
            return std::nullopt;
        return bytes;
    }

private:
    int m_fd;
    std::uint64_t m_size;
};

// Whether every segment that the program headers name lies inside the file. The loader maps
// the segments; a page of a mapping beyond the end of the file (a copy cut short) ends the
// process with SIGBUS at the first touch, inside dlopen.
bool segmentsInsideFile(BoundedReader &file)
{
    ElfReader elf(file);
    if (!elf.readHeader())
        return false;
    // The loader takes only files of this process's own class and byte order.
    const ElfHeader &header = elf.header();
    if (header.is64 != (sizeof(void *) == 8)
        || header.bigEndian != (std::endian::native == std::endian::big))
        return false;
    // A module without program headers (offset 0: no table) has nothing to load. With more
    // segments than the 16-bit count holds, the count lives elsewhere; no module of ours needs
    // that many.
    const ElfTable &table = header.programHeaders;
    if (table.offset == 0 || table.count == 0 || table.count == PN_XNUM
        || table.entrySize != elf.programHeaderSize())
        return false;
    return elf.readSegments().has_value();
}

// Whether the path names a regular file whose ELF image lies wholly inside it. The file is
// opened without waiting, so a FIFO or a device under a module's name never blocks.
bool loadableImage(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    bool fits = false;
    struct stat info
    {
    };
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        DescriptorReader file(fd, static_cast<std::uint64_t>(info.st_size));
        fits = segmentsInsideFile(file);
    }
    close(fd);
    return fits;
}

class DlModuleLoader final : public ModuleLoader
{
public:
    Handle load(const std::string &path) override
    {
        // A bare name would search the system's library paths: always pass a path with a slash.
        if (path.find('/') == std::string::npos || !loadableImage(path))
            return nullptr;
        return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }

    void *symbol(Handle module, const char *name) override
    {
        return module ? dlsym(module, name) : nullptr;
    }

    void unload(Handle module) override
    {
        if (module)
            dlclose(module);
    }

    bool isLoaded(const std::string &path) override
    {
        // Asking the loader opens the file, which must not wait on a FIFO.
        struct stat info
        {
        };
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return false;
        void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!handle)
            return false;
        dlclose(handle);
        return true;
    }
};

} // namespace

ModuleLoader &systemModuleLoader()
{
    static DlModuleLoader loader;
    return loader;
}

} // namespace lunor::platform
