#pragma once

#include "platform/BoundedReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lunor::platform {

// Where a table of headers lies in an ELF file: e_phoff, e_phentsize and e_phnum for the
// program headers, the e_sh fields for the section headers.
struct ElfTable
{
    std::uint64_t offset = 0;
    std::uint64_t entrySize = 0;
    std::uint64_t count = 0;
};

// The fields of Elf32_Ehdr / Elf64_Ehdr that lead to the segments and sections.
struct ElfHeader
{
    bool is64 = false;
    bool bigEndian = false;
    ElfTable programHeaders;
    ElfTable sectionHeaders;
    std::uint64_t nameTableIndex = 0;
};

// Where the bytes of a section or segment lie in the file, and their alignment.
struct ElfContents
{
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t alignment = 0;

    bool isInside(const BoundedReader &file) const { return file.contains(offset, size); }
};

// The fields of Elf32_Shdr / Elf64_Shdr we use.
struct ElfSectionHeader
{
    std::uint64_t name = 0;
    std::uint64_t type = 0;
    ElfContents contents;
    std::uint64_t link = 0;
};

// The fields of Elf32_Phdr / Elf64_Phdr we use.
struct ElfProgramHeader
{
    std::uint64_t type = 0;
    ElfContents contents;
};

// Reads the headers of an ELF file of either class and byte order, whatever the system's own:
// the module loader's check before loading and the file version both read them here.
class ElfReader
{
public:
    explicit ElfReader(BoundedReader &reader)
        : m_reader(reader)
    { }

    // The identification and the file header; false for a file that is not ELF, of another
    // class or byte order than 32/64-bit and little/big-endian, or cut short inside them.
    bool readHeader();
    const ElfHeader &header() const { return m_header; }
    // The size of Elf32_Phdr or Elf64_Phdr, for the class of the file.
    std::uint64_t programHeaderSize() const;

    // Entry `index` of the table, or nothing when it is not in the file or the table's entries
    // are smaller than the structure.
    std::optional<ElfSectionHeader> section(std::uint64_t index);
    std::optional<ElfProgramHeader> segment(std::uint64_t index);

    // Every section header, or nothing when any of them (or its bytes) is not in the file.
    // Also finds the section name table for sectionName.
    std::optional<std::vector<ElfSectionHeader>> readSections();
    // Every program header, or nothing when any of them (or its bytes) is not in the file.
    std::optional<std::vector<ElfProgramHeader>> readSegments();

    // The name at `offset` in the section name table (at most 64 bytes of it); empty when it
    // cannot be read.
    std::string sectionName(const std::vector<ElfSectionHeader> &sections, std::uint64_t offset);

private:
    BoundedReader &m_reader;
    ElfHeader m_header;
    std::uint64_t m_nameTableIndex = 0;
};

} // namespace lunor::platform
