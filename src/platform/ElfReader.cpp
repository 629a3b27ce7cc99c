#include "platform/ElfReader.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace lunor::platform {
namespace {

constexpr std::uint32_t SectionTypeNull = 0; // SHT_NULL
constexpr std::uint32_t SectionTypeNoBits = 8; // SHT_NOBITS: takes no room in the file
constexpr std::uint32_t SegmentTypeNull = 0; // PT_NULL
constexpr std::uint64_t ExtendedIndex = 0xffff; // SHN_XINDEX
constexpr std::uint64_t MaxSections = 65536;

// Where a field lies in a structure: its offset and its width in bytes.
struct Place
{
    std::uint8_t offset;
    std::uint8_t width;
};

// A structure as one ELF class lays it out: its size and the places of the fields we read.
template <std::size_t Fields> struct Layout
{
    std::uint64_t size;
    std::array<Place, Fields> fields;
};

// Each structure's layout in ELFCLASS32 (first) and ELFCLASS64 (second).
template <std::size_t Fields> using ClassLayouts = std::array<Layout<Fields>, 2>;

// Elf32_Ehdr, Elf64_Ehdr: e_phoff, e_shoff, e_phentsize, e_phnum, e_shentsize, e_shnum,
// e_shstrndx.
constexpr ClassLayouts<7> FileHeaderLayouts { {
    { 52, { { { 28, 4 }, { 32, 4 }, { 42, 2 }, { 44, 2 }, { 46, 2 }, { 48, 2 }, { 50, 2 } } } },
    { 64, { { { 32, 8 }, { 40, 8 }, { 54, 2 }, { 56, 2 }, { 58, 2 }, { 60, 2 }, { 62, 2 } } } },
} };

// Elf32_Shdr, Elf64_Shdr: sh_name, sh_type, sh_offset, sh_size, sh_link, sh_addralign.
constexpr ClassLayouts<6> SectionHeaderLayouts { {
    { 40, { { { 0, 4 }, { 4, 4 }, { 16, 4 }, { 20, 4 }, { 24, 4 }, { 32, 4 } } } },
    { 64, { { { 0, 4 }, { 4, 4 }, { 24, 8 }, { 32, 8 }, { 40, 4 }, { 48, 8 } } } },
} };

// Elf32_Phdr, Elf64_Phdr: p_type, p_offset, p_filesz, p_align.
constexpr ClassLayouts<4> ProgramHeaderLayouts { {
    { 32, { { { 0, 4 }, { 4, 4 }, { 16, 4 }, { 28, 4 } } } },
    { 56, { { { 0, 4 }, { 8, 8 }, { 32, 8 }, { 48, 8 } } } },
} };

template <std::size_t Fields>
const Layout<Fields> &layoutOf(const ClassLayouts<Fields> &layouts, const ElfHeader &header)
{
    return layouts[header.is64 ? 1 : 0];
}

// The fields of the structure at `offset`, in the order of its layout; nothing when the
// structure does not lie wholly in the file.
template <std::size_t Fields>
std::optional<std::array<std::uint64_t, Fields>> readFields(
    BoundedReader &reader, std::uint64_t offset, const Layout<Fields> &layout, bool bigEndian)
{
    const auto raw = reader.read(offset, layout.size);
    if (!raw)
        return std::nullopt;
    Decoder d { *raw, bigEndian };
    std::array<std::uint64_t, Fields> values {};
    for (std::size_t i = 0; i < Fields; ++i)
        values[i] = d.get(layout.fields[i].offset, layout.fields[i].width);
    if (!d.ok)
        return std::nullopt;
    return values;
}

// Entry `index` of a table of structures, or nothing when it is not in the file or the
// table's entries are smaller than the structure. The table's start is checked first so that
// the sum cannot wrap around.
template <std::size_t Fields>
std::optional<std::array<std::uint64_t, Fields>> readEntry(BoundedReader &reader,
    const ElfTable &table, std::uint64_t index, const Layout<Fields> &layout, bool bigEndian)
{
    if (table.entrySize < layout.size || table.offset > reader.size() || index > MaxSections)
        return std::nullopt;
    return readFields(reader, table.offset + index * table.entrySize, layout, bigEndian);
}

} // namespace

bool ElfReader::readHeader()
{
    const auto ident = m_reader.read(0, 16);
    if (!ident || ident->compare(0, 4, "\177ELF") != 0)
        return false;
    const char fileClass = (*ident)[4];
    const char encoding = (*ident)[5];
    if ((fileClass != 1 && fileClass != 2) || (encoding != 1 && encoding != 2))
        return false;
    m_header.is64 = fileClass == 2;
    m_header.bigEndian = encoding == 2;

    const auto fields
        = readFields(m_reader, 0, layoutOf(FileHeaderLayouts, m_header), m_header.bigEndian);
    if (!fields)
        return false;
    const auto [programOffset, sectionOffset, programEntrySize, programCount, sectionEntrySize,
        sectionCount, nameTableIndex]
        = *fields;
    m_header.programHeaders = { programOffset, programEntrySize, programCount };
    m_header.sectionHeaders = { sectionOffset, sectionEntrySize, sectionCount };
    m_header.nameTableIndex = nameTableIndex;
    return true;
}

std::uint64_t ElfReader::programHeaderSize() const
{
    return layoutOf(ProgramHeaderLayouts, m_header).size;
}

std::optional<ElfSectionHeader> ElfReader::section(std::uint64_t index)
{
    const auto fields = readEntry(m_reader, m_header.sectionHeaders, index,
        layoutOf(SectionHeaderLayouts, m_header), m_header.bigEndian);
    if (!fields)
        return std::nullopt;
    const auto [name, type, offset, size, link, alignment] = *fields;
    return ElfSectionHeader { name, type, { offset, size, alignment }, link };
}

std::optional<ElfProgramHeader> ElfReader::segment(std::uint64_t index)
{
    const auto fields = readEntry(m_reader, m_header.programHeaders, index,
        layoutOf(ProgramHeaderLayouts, m_header), m_header.bigEndian);
    if (!fields)
        return std::nullopt;
    const auto [type, offset, fileSize, alignment] = *fields;
    return ElfProgramHeader { type, { offset, fileSize, alignment } };
}

std::optional<std::vector<ElfSectionHeader>> ElfReader::readSections()
{
    std::vector<ElfSectionHeader> headers;
    if (m_header.sectionHeaders.offset == 0)
        return headers;
    const auto first = section(0);
    if (!first)
        return std::nullopt;
    // With more sections than the header's 16-bit fields hold, the real count and the
    // name table's index live in section 0.
    const std::uint64_t count
        = m_header.sectionHeaders.count != 0 ? m_header.sectionHeaders.count : first->contents.size;
    if (count > MaxSections)
        return std::nullopt;
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto header = section(i);
        if (!header)
            return std::nullopt;
        if (header->type != SectionTypeNull && header->type != SectionTypeNoBits
            && !header->contents.isInside(m_reader))
            return std::nullopt;
        headers.push_back(*header);
    }
    m_nameTableIndex
        = m_header.nameTableIndex == ExtendedIndex ? first->link : m_header.nameTableIndex;
    return headers;
}

std::optional<std::vector<ElfProgramHeader>> ElfReader::readSegments()
{
    std::vector<ElfProgramHeader> headers;
    if (m_header.programHeaders.offset == 0)
        return headers;
    for (std::uint64_t i = 0; i < m_header.programHeaders.count; ++i) {
        const auto header = segment(i);
        if (!header)
            return std::nullopt;
        if (header->type != SegmentTypeNull && !header->contents.isInside(m_reader))
            return std::nullopt;
        headers.push_back(*header);
    }
    return headers;
}

std::string ElfReader::sectionName(
    const std::vector<ElfSectionHeader> &sections, std::uint64_t offset)
{
    if (m_nameTableIndex >= sections.size())
        return {};
    const ElfContents &names = sections[m_nameTableIndex].contents;
    if (offset >= names.size)
        return {};
    const std::uint64_t length = std::min<std::uint64_t>(64, names.size - offset);
    const auto text = m_reader.read(names.offset + offset, length);
    if (!text)
        return {};
    return text->substr(0, text->find('\0'));
}

} // namespace lunor::platform
