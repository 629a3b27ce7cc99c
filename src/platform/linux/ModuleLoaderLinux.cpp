#include "platform/ModuleLoader.h"

#include <cstdint>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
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

bool insideFile(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize)
{
    return offset <= fileSize && size <= fileSize - offset;
}

// Whether every segment that the program headers name lies inside the file. The loader maps
// the segments; a page of a mapping beyond the end of the file (a copy cut short) ends the
// process with SIGBUS at the first touch, inside dlopen.
template <typename Header, typename Segment> bool segmentsInsideFile(int fd, std::uint64_t fileSize)
{
    Header header {};
    if (!readAt(fd, 0, &header, sizeof header))
        return false;
    // With more segments than the 16-bit count holds, the count lives elsewhere; no module
    // of ours needs that many.
    if (header.e_phnum == 0 || header.e_phnum == PN_XNUM || header.e_phentsize != sizeof(Segment))
        return false;
    const std::uint64_t tableSize = std::uint64_t { header.e_phnum } * sizeof(Segment);
    if (!insideFile(header.e_phoff, tableSize, fileSize))
        return false;
    for (unsigned index = 0; index < header.e_phnum; ++index) {
        Segment segment {};
        if (!readAt(fd, header.e_phoff + std::uint64_t { index } * sizeof(Segment), &segment,
                sizeof segment))
            return false;
        if (segment.p_type != PT_NULL && !insideFile(segment.p_offset, segment.p_filesz, fileSize))
            return false;
    }
    return true;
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
    unsigned char ident[EI_NIDENT] = {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && readAt(fd, 0, ident, sizeof ident)
        && ident[EI_MAG0] == ELFMAG0 && ident[EI_MAG1] == ELFMAG1 && ident[EI_MAG2] == ELFMAG2
        && ident[EI_MAG3] == ELFMAG3) {
        const auto size = static_cast<std::uint64_t>(info.st_size);
        // The loader takes only files of this process's own class and byte order; their
        // headers read as native structures.
#if __SIZEOF_POINTER__ == 8
        const bool native = ident[EI_CLASS] == ELFCLASS64;
#else
        const bool native = ident[EI_CLASS] == ELFCLASS32;
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        const bool nativeOrder = ident[EI_DATA] == ELFDATA2LSB;
#else
        const bool nativeOrder = ident[EI_DATA] == ELFDATA2MSB;
#endif
        if (native && nativeOrder)
            fits = segmentsInsideFile<ElfW(Ehdr), ElfW(Phdr)>(fd, size);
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
