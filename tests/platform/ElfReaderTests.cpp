// The ELF reader against the system's own <elf.h> structures: an image laid out by the compiler
// from Elf32_* or Elf64_* must read back field for field, and any cut through a header must
// be refused rather than read as zeros. (Big-endian files are read in the file version tests.)
#include "platform/ElfReader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include <elf.h>

namespace lunor::platform {
namespace {

// A file image in memory.
class BufferReader final : public BoundedReader
{
public:
    explicit BufferReader(std::string bytes)
        : m_bytes(std::move(bytes))
    { }

    std::uint64_t size() const override { return m_bytes.size(); }
    std::optional<std::string> read(std::uint64_t offset, std::uint64_t count) override
    {
        // A range that contains() rejects gives nullopt instead of a shorter string, so a cut file
        // reads as a failed read.
        if (!contains(offset, count))
            return std::nullopt;
        return m_bytes.substr(offset, count);
    }

private:
    std::string m_bytes;
};

template <typename Structure> void append(std::string &bytes, const Structure &structure)
{
    // Copies the structure's bytes in the host's own layout and byte order, which is why the suite
    // skips on big-endian hosts.
    bytes.append(reinterpret_cast<const char *>(&structure), sizeof structure);
}

// header | gap | two program headers | three section headers. Every field has a value of its
// own, the fields the reader skips among them, so a field read from a neighbour's place shows.
template <typename Ehdr, typename Phdr, typename Shdr> struct Image
{
    // Eight zero bytes between the file header and the program headers, so e_phoff differs from
    // sizeof(Ehdr). A reader that assumed the table followed right after the header would read the
    // wrong bytes.
    static constexpr std::size_t Gap = 8;

    Ehdr header {};
    Phdr segments[2] {};
    Shdr sections[3] {};

    // value counts up from 1 across all entries: the first segment gets p_type 1, p_flags 0x5502
    // and p_offset 3, and the first section starts at sh_name 17. The added bases keep fields of
    // the same width apart, so reading from a wrong offset gives a wrong number instead of zero.
    explicit Image(unsigned char elfClass)
    {
        std::memcpy(header.e_ident, ELFMAG, SELFMAG);
        header.e_ident[EI_CLASS] = elfClass;
        header.e_ident[EI_DATA] = ELFDATA2LSB;
        header.e_ident[EI_VERSION] = EV_CURRENT;
        header.e_type = ET_DYN;
        header.e_machine = 0x1111;
        header.e_version = 0x2222;
        header.e_entry = 0x3333;
        header.e_flags = 0x4444;
        header.e_ehsize = 0x1234;
        // For the 64-bit class this is 64 + 8 = 72. The section table then starts at 72 + 2 × 56 =
        // 184; for the 32-bit class the offsets are 60 and 124.
        header.e_phoff = sizeof(Ehdr) + Gap;
        header.e_phentsize = sizeof(Phdr);
        header.e_phnum = 2;
        header.e_shoff = sizeof(Ehdr) + Gap + sizeof segments;
        header.e_shentsize = sizeof(Shdr);
        header.e_shnum = 3;
        header.e_shstrndx = 1;
        std::uint32_t value = 1;
        for (Phdr &segment : segments) {
            segment.p_type = value++;
            segment.p_flags = 0x5500 + value++;
            segment.p_offset = value++;
            segment.p_vaddr = 0x6600 + value++;
            segment.p_paddr = 0x7700 + value++;
            segment.p_filesz = value++;
            segment.p_memsz = 0x8800 + value++;
            segment.p_align = value++;
        }
        for (Shdr &section : sections) {
            section.sh_name = value++;
            section.sh_type = value++;
            section.sh_flags = 0x9900 + value++;
            section.sh_addr = 0xaa00 + value++;
            section.sh_offset = value++;
            section.sh_size = value++;
            section.sh_link = value++;
            section.sh_info = 0xbb00 + value++;
            section.sh_addralign = value++;
            section.sh_entsize = 0xcc00 + value++;
        }
    }

    // Lays out the parts in the same order that e_phoff and e_shoff describe.
    std::string bytes() const
    {
        std::string out;
        append(out, header);
        out.append(Gap, '\0');
        for (const Phdr &segment : segments)
            append(out, segment);
        for (const Shdr &section : sections)
            append(out, section);
        return out;
    }
};

// Pairs each image type with its e_ident class byte, so every typed test runs once for 32-bit and
// once for 64-bit.
struct Elf32
{
    using Type = Image<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>;
    static constexpr unsigned char ElfClass = ELFCLASS32;
};
struct Elf64
{
    using Type = Image<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>;
    static constexpr unsigned char ElfClass = ELFCLASS64;
};

template <typename Class> class ElfReaderClasses : public testing::Test
{
protected:
    void SetUp() override
    {
        if constexpr (std::endian::native != std::endian::little)
            GTEST_SKIP() << "the images are laid out in the system's byte order";
    }

    // Built fresh for each test, so a test may change header fields before calling bytes().
    typename Class::Type image { Class::ElfClass };
};

using Classes = testing::Types<Elf32, Elf64>;
TYPED_TEST_SUITE(ElfReaderClasses, Classes);

TYPED_TEST(ElfReaderClasses, ReadsEveryFieldOfEveryHeader)
{
    BufferReader file(this->image.bytes());
    ElfReader elf(file);
    ASSERT_TRUE(elf.readHeader());
    const auto &expected = this->image.header;
    const ElfHeader &header = elf.header();
    EXPECT_EQ(header.is64, TypeParam::ElfClass == ELFCLASS64);
    EXPECT_FALSE(header.bigEndian);
    EXPECT_EQ(header.programHeaders.offset, expected.e_phoff);
    EXPECT_EQ(header.programHeaders.entrySize, expected.e_phentsize);
    EXPECT_EQ(header.programHeaders.count, expected.e_phnum);
    EXPECT_EQ(header.sectionHeaders.offset, expected.e_shoff);
    EXPECT_EQ(header.sectionHeaders.entrySize, expected.e_shentsize);
    EXPECT_EQ(header.sectionHeaders.count, expected.e_shnum);
    EXPECT_EQ(header.nameTableIndex, expected.e_shstrndx);
    // The entry size the reader reports equals the size of the structure on disk.
    EXPECT_EQ(elf.programHeaderSize(), sizeof this->image.segments[0]);

    // Only the fields the reader exposes are compared. Each sits between neighbours of different
    // values, so a misplaced read fails.
    for (std::uint64_t i = 0; i < 2; ++i) {
        const auto &segment = this->image.segments[i];
        const auto read = elf.segment(i);
        ASSERT_TRUE(read) << i;
        EXPECT_EQ(read->type, segment.p_type) << i;
        EXPECT_EQ(read->contents.offset, segment.p_offset) << i;
        EXPECT_EQ(read->contents.size, segment.p_filesz) << i;
        EXPECT_EQ(read->contents.alignment, segment.p_align) << i;
    }
    for (std::uint64_t i = 0; i < 3; ++i) {
        const auto &section = this->image.sections[i];
        const auto read = elf.section(i);
        ASSERT_TRUE(read) << i;
        EXPECT_EQ(read->name, section.sh_name) << i;
        EXPECT_EQ(read->type, section.sh_type) << i;
        EXPECT_EQ(read->contents.offset, section.sh_offset) << i;
        EXPECT_EQ(read->contents.size, section.sh_size) << i;
        EXPECT_EQ(read->link, section.sh_link) << i;
        EXPECT_EQ(read->contents.alignment, section.sh_addralign) << i;
    }
}

TYPED_TEST(ElfReaderClasses, AFileHeaderCutShortIsRefused)
{
    const std::string whole = this->image.bytes();
    // Every length from empty up to one byte short of the full header (52 or 64 lengths) must be
    // refused.
    for (std::size_t length = 0; length < sizeof this->image.header; ++length) {
        BufferReader file(whole.substr(0, length));
        EXPECT_FALSE(ElfReader(file).readHeader()) << length;
    }
}

TYPED_TEST(ElfReaderClasses, AnEntryCutShortIsNotRead)
{
    const std::string whole = this->image.bytes();
    // The offset where the third section header starts. For the 64-bit class the image is 376
    // bytes, so lengths 312 to 375 cut only that entry.
    const std::size_t lastSection = whole.size() - sizeof this->image.sections[0];
    for (std::size_t length = lastSection; length < whole.size(); ++length) {
        BufferReader file(whole.substr(0, length));
        ElfReader elf(file);
        ASSERT_TRUE(elf.readHeader()) << length;
        // Entries that lie wholly inside the file are still read, so a cut entry is refused on its
        // own and the rest of the table stays readable.
        EXPECT_TRUE(elf.section(1)) << length;
        EXPECT_FALSE(elf.section(2)) << length;
    }
}

TYPED_TEST(ElfReaderClasses, EntriesSmallerThanTheStructureAreNotRead)
{
    // The header still reads, but entries declared one byte shorter than their structure must not
    // be read.
    this->image.header.e_phentsize -= 1;
    this->image.header.e_shentsize -= 1;
    BufferReader file(this->image.bytes());
    ElfReader elf(file);
    ASSERT_TRUE(elf.readHeader());
    EXPECT_FALSE(elf.segment(0));
    EXPECT_FALSE(elf.section(0));
}

TYPED_TEST(ElfReaderClasses, UnknownClassesAndByteOrdersAreRefused)
{
    for (const int index : { EI_CLASS, EI_DATA }) {
        // 0 is the "none" value for both fields, and 3 lies past the two values defined for each.
        for (const int value : { 0, 3 }) {
            // Works on a copy, so each case changes exactly one byte of a clean image.
            auto changed = this->image;
            changed.header.e_ident[index] = static_cast<unsigned char>(value);
            BufferReader file(changed.bytes());
            EXPECT_FALSE(ElfReader(file).readHeader()) << index << ": " << value;
        }
    }
}

} // namespace
} // namespace lunor::platform
