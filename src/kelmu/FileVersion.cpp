#include "kelmu/FileVersion.h"

#include "kelmu/FileReader.h"
#include "kelmu/PackageNote.h"
#include "kelmu/PeFile.h"
#include "platform/BoundedReader.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace lunor::kelmu {
namespace {

using platform::Decoder;

// --- ELF -----------------------------------------------------------------------------------

constexpr std::uint32_t SectionTypeNull = 0; // SHT_NULL
constexpr std::uint32_t SectionTypeNote = 7; // SHT_NOTE
constexpr std::uint32_t SectionTypeNoBits = 8; // SHT_NOBITS: takes no room in the file
constexpr std::uint32_t SegmentTypeNull = 0; // PT_NULL
constexpr std::uint32_t SegmentTypeNote = 4; // PT_NOTE
constexpr std::uint64_t ExtendedIndex = 0xffff; // SHN_XINDEX
constexpr std::uint64_t MaxSections = 65536;
constexpr std::string_view PackageSectionName = ".note.package";

struct ElfLayout
{
    bool is64 = false;
    bool bigEndian = false;
};

// The fields of Elf32_Ehdr / Elf64_Ehdr that lead to the notes.
struct ElfHeader
{
    std::uint64_t programOffset = 0;
    std::uint64_t programEntrySize = 0;
    std::uint64_t programCount = 0;
    std::uint64_t sectionOffset = 0;
    std::uint64_t sectionEntrySize = 0;
    std::uint64_t sectionCount = 0;
    std::uint64_t nameTableIndex = 0;
};

// The fields of Elf32_Shdr / Elf64_Shdr we use.
struct SectionHeader
{
    std::uint64_t name = 0;
    std::uint64_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t link = 0;
    std::uint64_t alignment = 0;
};

// The fields of Elf32_Phdr / Elf64_Phdr we use.
struct ProgramHeader
{
    std::uint64_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t fileSize = 0;
    std::uint64_t alignment = 0;
};

class ElfFile
{
public:
    explicit ElfFile(FileReader &reader)
        : m_reader(reader)
    { }

    std::optional<std::string> version()
    {
        if (!readHeader())
            return std::nullopt;
        // A table that reaches past the end of the file, or a section or segment whose bytes
        // do, means a damaged or cut-short file: it has no trustworthy version.
        const auto sections = readSections();
        const auto segments = sections ? readSegments() : std::nullopt;
        if (!sections || !segments)
            return std::nullopt;
        if (!sections->empty())
            return versionFromSections(*sections);
        // A file stripped of its section headers still has the note segment.
        return versionFromSegments(*segments);
    }

private:
    bool readHeader()
    {
        const auto ident = m_reader.read(0, 16);
        if (!ident || ident->compare(0, 4, "\177ELF") != 0)
            return false;
        const char fileClass = (*ident)[4];
        const char encoding = (*ident)[5];
        if ((fileClass != 1 && fileClass != 2) || (encoding != 1 && encoding != 2))
            return false;
        m_layout.is64 = fileClass == 2;
        m_layout.bigEndian = encoding == 2;

        const auto raw = m_reader.read(0, m_layout.is64 ? 64 : 52);
        if (!raw)
            return false;
        Decoder d { *raw, m_layout.bigEndian };
        if (m_layout.is64) {
            m_header.programOffset = d.get(32, 8);
            m_header.sectionOffset = d.get(40, 8);
            m_header.programEntrySize = d.get(54, 2);
            m_header.programCount = d.get(56, 2);
            m_header.sectionEntrySize = d.get(58, 2);
            m_header.sectionCount = d.get(60, 2);
            m_header.nameTableIndex = d.get(62, 2);
        } else {
            m_header.programOffset = d.get(28, 4);
            m_header.sectionOffset = d.get(32, 4);
            m_header.programEntrySize = d.get(42, 2);
            m_header.programCount = d.get(44, 2);
            m_header.sectionEntrySize = d.get(46, 2);
            m_header.sectionCount = d.get(48, 2);
            m_header.nameTableIndex = d.get(50, 2);
        }
        return d.ok;
    }

    // Offset of entry `index` of a table, or nothing when it cannot be inside the file. The
    // table's start is checked first so that the sum cannot wrap around.
    std::optional<std::uint64_t> entryOffset(
        std::uint64_t tableOffset, std::uint64_t entrySize, std::uint64_t index) const
    {
        if (tableOffset == 0 || tableOffset > m_reader.size() || index > MaxSections)
            return std::nullopt;
        return tableOffset + index * entrySize;
    }

    std::optional<SectionHeader> section(std::uint64_t index)
    {
        const std::uint64_t size = m_layout.is64 ? 64 : 40;
        if (m_header.sectionEntrySize < size)
            return std::nullopt;
        const auto offset = entryOffset(m_header.sectionOffset, m_header.sectionEntrySize, index);
        const auto raw = offset ? m_reader.read(*offset, size) : std::nullopt;
        if (!raw)
            return std::nullopt;
        Decoder d { *raw, m_layout.bigEndian };
        SectionHeader header;
        header.name = d.get(0, 4);
        header.type = d.get(4, 4);
        if (m_layout.is64) {
            header.offset = d.get(24, 8);
            header.size = d.get(32, 8);
            header.link = d.get(40, 4);
            header.alignment = d.get(48, 8);
        } else {
            header.offset = d.get(16, 4);
            header.size = d.get(20, 4);
            header.link = d.get(24, 4);
            header.alignment = d.get(32, 4);
        }
        if (!d.ok)
            return std::nullopt;
        return header;
    }

    std::optional<ProgramHeader> segment(std::uint64_t index)
    {
        const std::uint64_t size = m_layout.is64 ? 56 : 32;
        if (m_header.programEntrySize < size)
            return std::nullopt;
        const auto offset = entryOffset(m_header.programOffset, m_header.programEntrySize, index);
        const auto raw = offset ? m_reader.read(*offset, size) : std::nullopt;
        if (!raw)
            return std::nullopt;
        Decoder d { *raw, m_layout.bigEndian };
        ProgramHeader header;
        header.type = d.get(0, 4);
        if (m_layout.is64) {
            header.offset = d.get(8, 8);
            header.fileSize = d.get(32, 8);
            header.alignment = d.get(48, 8);
        } else {
            header.offset = d.get(4, 4);
            header.fileSize = d.get(16, 4);
            header.alignment = d.get(28, 4);
        }
        if (!d.ok)
            return std::nullopt;
        return header;
    }

    bool insideFile(std::uint64_t offset, std::uint64_t size) const
    {
        return offset <= m_reader.size() && size <= m_reader.size() - offset;
    }

    // Every section header, or nothing when any of them (or its bytes) is not in the file.
    std::optional<std::vector<SectionHeader>> readSections()
    {
        std::vector<SectionHeader> headers;
        if (m_header.sectionOffset == 0)
            return headers;
        const auto first = section(0);
        if (!first)
            return std::nullopt;
        // With more sections than the header's 16-bit fields hold, the real count and the
        // name table's index live in section 0.
        const std::uint64_t count
            = m_header.sectionCount != 0 ? m_header.sectionCount : first->size;
        if (count > MaxSections)
            return std::nullopt;
        for (std::uint64_t i = 0; i < count; ++i) {
            const auto header = section(i);
            if (!header)
                return std::nullopt;
            if (header->type != SectionTypeNull && header->type != SectionTypeNoBits
                && !insideFile(header->offset, header->size))
                return std::nullopt;
            headers.push_back(*header);
        }
        m_nameTableIndex
            = m_header.nameTableIndex == ExtendedIndex ? first->link : m_header.nameTableIndex;
        return headers;
    }

    // Every program header, or nothing when any of them (or its bytes) is not in the file.
    std::optional<std::vector<ProgramHeader>> readSegments()
    {
        std::vector<ProgramHeader> headers;
        if (m_header.programOffset == 0)
            return headers;
        for (std::uint64_t i = 0; i < m_header.programCount; ++i) {
            const auto header = segment(i);
            if (!header)
                return std::nullopt;
            if (header->type != SegmentTypeNull && !insideFile(header->offset, header->fileSize))
                return std::nullopt;
            headers.push_back(*header);
        }
        return headers;
    }

    std::string sectionName(const std::vector<SectionHeader> &sections, std::uint64_t offset)
    {
        if (m_nameTableIndex >= sections.size())
            return {};
        const SectionHeader &names = sections[m_nameTableIndex];
        if (offset >= names.size)
            return {};
        const std::uint64_t length = std::min<std::uint64_t>(64, names.size - offset);
        const auto text = m_reader.read(names.offset + offset, length);
        if (!text)
            return {};
        return text->substr(0, text->find('\0'));
    }

    std::optional<std::string> versionFromSections(const std::vector<SectionHeader> &sections)
    {
        // The section named .note.package first, then any other note section.
        for (const bool named : { true, false }) {
            for (const SectionHeader &header : sections) {
                if (header.type != SectionTypeNote
                    || (sectionName(sections, header.name) == PackageSectionName) != named)
                    continue;
                if (auto found = versionFromNotes(header.offset, header.size, header.alignment))
                    return found;
            }
        }
        return std::nullopt;
    }

    std::optional<std::string> versionFromSegments(const std::vector<ProgramHeader> &segments)
    {
        for (const ProgramHeader &header : segments) {
            if (header.type != SegmentTypeNote)
                continue;
            if (auto found = versionFromNotes(header.offset, header.fileSize, header.alignment))
                return found;
        }
        return std::nullopt;
    }

    // Walks the notes of one section or segment for the package note.
    std::optional<std::string> versionFromNotes(
        std::uint64_t offset, std::uint64_t size, std::uint64_t alignment)
    {
        const auto block = m_reader.read(offset, size);
        if (!block)
            return std::nullopt;
        return packageNoteVersion(*block, m_layout.bigEndian, alignment);
    }

    FileReader &m_reader;
    ElfLayout m_layout;
    ElfHeader m_header;
    std::uint64_t m_nameTableIndex = 0;
};

} // namespace

std::string readFileVersion(const std::string &path)
{
    try {
        FileReader reader(path);
        const auto magic = reader.read(0, 2);
        if (!magic)
            return std::string(NoFileVersion);
        std::optional<std::string> found;
        if (*magic == "\177E") {
            ElfFile file(reader);
            found = file.version();
        } else if (*magic == "MZ") {
            found = peFileVersion(reader);
        }
        return found ? *found : std::string(NoFileVersion);
    } catch (const std::exception &) {
        // Out of memory or a stream failure: the file simply has no readable version.
        return std::string(NoFileVersion);
    }
}

} // namespace lunor::kelmu
