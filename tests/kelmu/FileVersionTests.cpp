#include "kelmu/FileVersion.h"
#include "kelmu/PackageNote.h"

#include "CaseNames.h"
#include "ProcessCounters.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <sstream>
#include <vector>

namespace lunor::kelmu {
namespace {

// A failing row shows its name rather than its raw bytes.
template <typename Row>
requires requires(const Row &row)
{
    row.name;
}
void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.name;
}

using test::TempFolder;

constexpr const char *NoVersion = "0.0.0.0";

// Reads the whole file as raw bytes, so a real build file can be cut short in memory.
std::string fileContent(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Little helper for laying out binary headers in either byte order.
class ByteWriter
{
public:
    explicit ByteWriter(bool bigEndian = false)
        : m_bigEndian(bigEndian)
    { }

    std::string bytes;

    // Appends the low width bytes of value; put(0x0102, 2) adds 02 01 in little-endian order and
    // 01 02 in big-endian order.
    void put(std::uint64_t value, int width)
    {
        bytes.resize(bytes.size() + static_cast<std::size_t>(width));
        set(bytes.size() - static_cast<std::size_t>(width), value, width);
    }
    // Overwrites width bytes at offset at, which must already exist, so a header can hold a
    // placeholder offset and be filled in once the later parts are placed.
    void set(std::size_t at, std::uint64_t value, int width)
    {
        for (int i = 0; i < width; ++i) {
            const int shift = 8 * (m_bigEndian ? width - 1 - i : i);
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> shift & 0xff);
        }
    }
    void raw(std::string_view text) { bytes.append(text); }
    // Appends zero bytes until the size is a multiple of alignment; an already aligned size is
    // left as it is.
    void padTo(std::size_t alignment)
    {
        while (bytes.size() % alignment != 0)
            bytes += '\0';
    }
    void zeros(std::size_t count) { bytes.append(count, '\0'); }

private:
    bool m_bigEndian;
};

// --- The package note's JSON -----------------------------------------------------------------

struct JsonCase
{
    const char *json;
    std::optional<std::string> version;
};

void PrintTo(const JsonCase &row, std::ostream *out)
{
    *out << row.json;
}

class PackageJson : public testing::TestWithParam<JsonCase>
{
};

TEST_P(PackageJson, AcceptsOnlyAFourPartVersionMember)
{
    EXPECT_EQ(versionFromPackageJson(GetParam().json), GetParam().version) << GetParam().json;
}

// Only the top-level object's version member counts: a three-part version gains .0, leading zeros
// go, each part must fit in 0 to 65535, escapes in key and value are decoded before matching, the
// first of two version members wins, and a version in a nested object or inside another string is
// ignored. JSON that is malformed, not an object or followed by other text gives no version.
INSTANTIATE_TEST_SUITE_P(Documents, PackageJson,
    testing::Values(
        JsonCase { R"({"type":"lunortime","name":"LunorTime","version":"1.0.0.0"})", "1.0.0.0" },
        JsonCase { R"({"version":"1.2.3"})", "1.2.3.0" },
        JsonCase { R"({"version":"01.002.0003.00004"})", "1.2.3.4" },
        JsonCase { R"({"version":"65535.65535.65535.65535"})", "65535.65535.65535.65535" },
        JsonCase { " {\n\t\"version\" : \"2.5.0.17\" }\n ", "2.5.0.17" },
        JsonCase { R"({"a":[1,-2.5e3,true,false,null,{"b":[]}],"version":"4.3.2.1"})", "4.3.2.1" },
        JsonCase { R"({"vers\u0069on":"1.2.3.4"})", "1.2.3.4" },
        JsonCase { R"({"version":"1.2.3.4","version":"5.6.7.8"})", "1.2.3.4" },
        JsonCase { R"({"nested":{"version":"9.9.9.9"},"version":"1.0.0.0"})", "1.0.0.0" },
        JsonCase { R"({"version":"65536.0.0.0"})", {} }, JsonCase { R"({"version":"1.2"})", {} },
        JsonCase { R"({"version":"1.2.3.4.5"})", {} }, JsonCase { R"({"version":"1..3.4"})", {} },
        JsonCase { R"({"version":"1.2.3.4 "})", {} }, JsonCase { R"({"version":"v1.2.3.4"})", {} },
        JsonCase { R"({"version":"-1.2.3.4"})", {} },
        JsonCase { R"({"version":"1.2.3.\u0034"})", "1.2.3.4" },
        JsonCase { R"({"version":""})", {} }, JsonCase { R"({"version":1.2})", {} },
        JsonCase { R"({"nested":{"version":"9.9.9.9"}})", {} },
        JsonCase { R"({"name":"\"version\":\"9.9.9.9\""})", {} },
        JsonCase { R"({"version":"1.2.3.4")", {} },
        JsonCase { R"({"version":"1.2.3.4"} trailing)", {} },
        JsonCase { R"({"version" "1.2.3.4"})", {} }, JsonCase { R"({"version":"1.2.3.4",})", {} },
        JsonCase { R"(["version","1.2.3.4"])", {} }, JsonCase { "", {} }));

TEST(PackageJson, StopsAtTheNulPadding)
{
    // The object is 21 bytes and the string holds 24, so three NUL bytes follow it, as in a note
    // description, which buildElf ends with a NUL and pads to four bytes.
    const std::string padded("{\"version\":\"3.2.1.0\"}\0\0\0", 24);
    EXPECT_EQ(versionFromPackageJson(padded), "3.2.1.0");
}

TEST(PackageJson, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    // 100,000 open brackets closed by a single one must come back as no version rather than crash
    // the test.
    const std::string deep = "{\"a\":" + std::string(100000, '[') + R"(],"version":"1.0.0.0"})";
    EXPECT_EQ(versionFromPackageJson(deep), std::nullopt);
}

// --- ELF files assembled here ----------------------------------------------------------------

struct Note
{
    std::string owner;
    std::uint32_t type;
    std::string description;
};

// The note type the package note must have; OtherNoteType shows a note of another type is passed
// over.
constexpr std::uint32_t PackageType = 0xcafe1a7e;

struct ElfLayout
{
    bool is64 = true;
    bool bigEndian = false;
    std::string sectionName = ".note.package";
    std::uint32_t sectionType = 7; // SHT_NOTE
    std::vector<Note> notes = {
        { "GNU", 3, "\x01\x02\x03\x04\x05\x06\x07\x08" },
        { "FDO", PackageType, R"({"type":"lunortime","name":"fixture","version":"3.1.4.1"})" },
    };
    bool sectionHeaders = true;
    bool noteSegment = false;
    // Makes the section name table claim bytes past the end of the file.
    std::uint64_t namesSizeExtra = 0;
};

// header | notes | section names | [program header] | [section headers]
std::string buildElf(const ElfLayout &layout)
{
    ByteWriter w(layout.bigEndian);
    // Address and offset fields are 8 bytes wide in ELF64 and 4 in ELF32; the other fields keep
    // one width in both.
    const int word = layout.is64 ? 8 : 4;
    // e_ident: the magic, class 2 for 64-bit or 1 for 32-bit, data 2 for big-endian or 1 for
    // little-endian, version 1, then zeros up to 16 bytes.
    w.raw("\177ELF");
    w.put(layout.is64 ? 2 : 1, 1);
    w.put(layout.bigEndian ? 2 : 1, 1);
    w.put(1, 1);
    w.padTo(16);
    w.put(3, 2); // ET_DYN
    w.put(layout.is64 ? 62 : 3, 2); // x86-64 / i386
    w.put(1, 4);
    w.put(0, word); // entry
    // e_phoff and e_shoff are written as zero here and patched with set once the program and
    // section headers have a place.
    const std::size_t programOffsetAt = w.bytes.size();
    w.put(0, word);
    const std::size_t sectionOffsetAt = w.bytes.size();
    w.put(0, word);
    w.put(0, 4); // flags
    w.put(layout.is64 ? 64 : 52, 2); // header size
    w.put(layout.is64 ? 56 : 32, 2); // program header size
    w.put(layout.noteSegment ? 1 : 0, 2);
    w.put(layout.is64 ? 64 : 40, 2); // section header size
    // Three sections, the null section, the notes and the name table, with the name table's index
    // 2 as e_shstrndx; a layout without section headers declares none.
    w.put(layout.sectionHeaders ? 3 : 0, 2);
    w.put(layout.sectionHeaders ? 2 : 0, 2); // index of the name table

    w.padTo(8);
    const std::size_t notesOffset = w.bytes.size();
    // Each note is namesz, descsz and type, then the owner and the description, each ending in a
    // NUL counted in its size and padded to four bytes; "FDO" makes namesz 4 and needs no padding.
    for (const Note &note : layout.notes) {
        w.put(note.owner.size() + 1, 4);
        w.put(note.description.size() + 1, 4);
        w.put(note.type, 4);
        w.raw(note.owner);
        w.zeros(1);
        w.padTo(4);
        w.raw(note.description);
        w.zeros(1);
        w.padTo(4);
    }
    const std::size_t notesSize = w.bytes.size() - notesOffset;

    const std::size_t namesOffset = w.bytes.size();
    // The table starts with a NUL and "\0.shstrtab\0" is 11 bytes, so the name at offset 1 is
    // .shstrtab and the chosen section name begins at offset 11, the indexes the section headers
    // below use.
    w.raw(std::string("\0.shstrtab\0", 11) + layout.sectionName);
    w.zeros(1);
    const std::size_t namesSize = w.bytes.size() - namesOffset;

    if (layout.noteSegment) {
        w.padTo(8);
        w.set(programOffsetAt, w.bytes.size(), word);
        w.put(4, 4); // PT_NOTE
        // ELF64 puts p_flags right after p_type, ELF32 after p_memsz; in both the single PT_NOTE
        // segment covers exactly the notes with alignment 4.
        if (layout.is64) {
            w.put(4, 4); // flags
            w.put(notesOffset, 8);
            w.put(notesOffset, 8);
            w.put(notesOffset, 8);
            w.put(notesSize, 8);
            w.put(notesSize, 8);
            w.put(4, 8);
        } else {
            w.put(notesOffset, 4);
            w.put(notesOffset, 4);
            w.put(notesOffset, 4);
            w.put(notesSize, 4);
            w.put(notesSize, 4);
            w.put(4, 4);
            w.put(4, 4);
        }
    }

    if (layout.sectionHeaders) {
        w.padTo(8);
        w.set(sectionOffsetAt, w.bytes.size(), word);
        // Fields in section header order: name, type, flags, address, offset, size, link, info,
        // alignment and entry size.
        const auto section = [&](std::uint64_t name, std::uint64_t type, std::uint64_t offset,
                                 std::uint64_t size, std::uint64_t alignment) {
            w.put(name, 4);
            w.put(type, 4);
            w.put(type == 7 ? 2 : 0, word); // flags: SHF_ALLOC for the notes
            w.put(0, word); // address
            w.put(offset, word);
            w.put(size, word);
            w.put(0, 4); // link
            w.put(0, 4); // info
            w.put(alignment, word);
            w.put(0, word); // entry size
        };
        section(0, 0, 0, 0, 0);
        section(11, layout.sectionType, notesOffset, notesSize, 4);
        // namesSizeExtra lengthens only the declared size of the name table, so it can reach past
        // the end of the file while its bytes stay the same.
        section(1, 3, namesOffset, namesSize + layout.namesSizeExtra, 1);
    }
    return w.bytes;
}

class FileVersionFiles : public testing::Test
{
protected:
    // readFileVersion takes a path, so each image is first written to a file in the test's own
    // folder.
    std::string versionOf(const std::string &bytes)
    {
        return readFileVersion(folder.write("file.bin", bytes));
    }

    TempFolder folder;
};

struct ElfLayoutCase
{
    const char *name;
    bool is64;
    bool bigEndian;
};

class ElfLayouts : public FileVersionFiles, public testing::WithParamInterface<ElfLayoutCase>
{
protected:
    ElfLayout layoutOfCase() const
    {
        ElfLayout layout;
        layout.is64 = GetParam().is64;
        layout.bigEndian = GetParam().bigEndian;
        return layout;
    }
};

TEST_P(ElfLayouts, ReadsThePackageNote)
{
    EXPECT_EQ(versionOf(buildElf(layoutOfCase())), "3.1.4.1");
}

TEST_P(ElfLayouts, ReadsTheNoteSegmentWithoutSectionHeaders)
{
    ElfLayout stripped = layoutOfCase();
    stripped.sectionHeaders = false;
    stripped.noteSegment = true;
    EXPECT_EQ(versionOf(buildElf(stripped)), "3.1.4.1");
}

// Every prefix shorter than the whole file, down to zero bytes, must give no version, with section
// headers alone and with a PT_NOTE segment as well.
TEST_P(ElfLayouts, EveryCutShortCopyHasNoVersion)
{
    for (const bool segment : { false, true }) {
        ElfLayout layout = layoutOfCase();
        layout.noteSegment = segment;
        const std::string whole = buildElf(layout);
        for (std::size_t length = 0; length < whole.size(); ++length)
            ASSERT_EQ(versionOf(whole.substr(0, length)), NoVersion) << length;
    }
}

// Each byte in turn is inverted; the result may be the true version or none, but never another
// version read from damaged data.
TEST_P(ElfLayouts, ADamagedByteNeverGivesAnotherVersion)
{
    const std::string whole = buildElf(layoutOfCase());
    for (std::size_t position = 0; position < whole.size(); ++position) {
        std::string damaged = whole;
        damaged[position] = static_cast<char>(damaged[position] ^ 0xff);
        const std::string version = versionOf(damaged);
        ASSERT_TRUE(version == "3.1.4.1" || version == NoVersion) << position << ": " << version;
    }
}

INSTANTIATE_TEST_SUITE_P(ClassesAndByteOrders, ElfLayouts,
    testing::Values(ElfLayoutCase { "Elf64Little", true, false },
        ElfLayoutCase { "Elf64Big", true, true }, ElfLayoutCase { "Elf32Little", false, false },
        ElfLayoutCase { "Elf32Big", false, true }),
    test::ByName());

struct ElfCase
{
    const char *name;
    std::function<void(ElfLayout &)> change;
    const char *version;
};

class ElfNotes : public FileVersionFiles, public testing::WithParamInterface<ElfCase>
{
};

TEST_P(ElfNotes, FindsOnlyTheFdoPackageNote)
{
    ElfLayout layout;
    GetParam().change(layout);
    EXPECT_EQ(versionOf(buildElf(layout)), GetParam().version);
}

// The section's name does not matter but its type does, the note must have owner FDO and the
// package type, and its description must hold a valid version; a name table reaching past the end
// of the file makes the whole file give no version although the notes are intact.
INSTANTIATE_TEST_SUITE_P(Variants, ElfNotes,
    testing::Values(ElfCase { "NoteSectionOfAnotherName",
                        [](ElfLayout &s) { s.sectionName = ".note.other"; }, "3.1.4.1" },
        ElfCase { "ThreePartVersion",
            [](ElfLayout &s) { s.notes[1].description = R"({"version":"1.2.3"})"; }, "1.2.3.0" },
        ElfCase { "OwnerIsNotFdo", [](ElfLayout &s) { s.notes[1].owner = "GNU"; }, NoVersion },
        ElfCase { "OtherNoteType", [](ElfLayout &s) { s.notes[1].type = 3; }, NoVersion },
        ElfCase { "SectionIsNoNote", [](ElfLayout &s) { s.sectionType = 1; }, NoVersion },
        ElfCase { "NoNotes", [](ElfLayout &s) { s.notes.clear(); }, NoVersion },
        ElfCase { "BadVersion",
            [](ElfLayout &s) { s.notes[1].description = R"({"version":"1.2"})"; }, NoVersion },
        ElfCase { "NotJson", [](ElfLayout &s) { s.notes[1].description = "version 1.2.3.4"; },
            NoVersion },
        // A damaged file: a section whose bytes would lie past its end.
        ElfCase { "SectionPastTheEnd", [](ElfLayout &s) { s.namesSizeExtra = 4096; }, NoVersion }),
    test::ByName());

// --- PE files assembled here -----------------------------------------------------------------

std::string utf16(std::string_view ascii)
{
    // Widens ASCII to little-endian UTF-16 with a two-byte terminator: "VS" becomes V 0 S 0 0 0.
    std::string out;
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    out.append(2, '\0');
    return out;
}

// A DLL with a .text section and a .rsrc section whose resource directory leads through
// RT_VERSION / 1 / 0x0409 to a VS_VERSIONINFO block; the offsets tests damage are kept.
struct PeImage
{
    std::string bytes;
    std::size_t peOffset = 0;
    std::size_t optionalHeader = 0;
    std::size_t directories = 0;
    std::size_t resourceSectionHeader = 0;
    std::size_t resources = 0; // file offset of the .rsrc section
    std::size_t versionInfo = 0;

    // Writes little-endian through a ByteWriter, moving the bytes into it and back so the image is
    // not copied.
    void set(std::size_t at, std::uint64_t value, int width)
    {
        ByteWriter w;
        w.bytes = std::move(bytes);
        w.set(at, value, width);
        bytes = std::move(w.bytes);
    }
};

// The .rsrc section's RVA; data entries hold RVAs, so the version block's address is this plus its
// offset in the section.
constexpr std::uint32_t ResourceAddress = 0x2000;
// Offsets inside .rsrc: a directory is a 16-byte header plus 8 bytes per entry, so the two-entry
// root ends at 0x20, the empty icon directory at 0x30, the one-entry name and language directories
// at 0x48 and 0x60, and the 16-byte data entry at 0x70.
constexpr std::size_t RootDirectory = 0x00;
constexpr std::size_t IconDirectory = 0x20;
constexpr std::size_t NameDirectory = 0x30;
constexpr std::size_t LanguageDirectory = 0x48;
constexpr std::size_t DataEntry = 0x60;
constexpr std::size_t VersionBlock = 0x70;

PeImage buildPe(bool plus, std::uint32_t fileMs, std::uint32_t fileLs)
{
    ByteWriter res;
    const auto directory
        = [&](const std::vector<std::pair<std::uint32_t, std::uint32_t>> &entries) {
              // Directory header: 12 bytes of characteristics, time stamp and version, no named
              // entries, then the count of ID entries; a target with the high bit set is a
              // subdirectory, otherwise a data entry.
              res.zeros(12);
              res.put(0, 2);
              res.put(entries.size(), 2);
              for (const auto &[name, target] : entries) {
                  res.put(name, 4);
                  res.put(target, 4);
              }
          };
    directory({ { 3, 0x80000000 | IconDirectory }, { 16, 0x80000000 | NameDirectory } });
    directory({});
    directory({ { 1, 0x80000000 | LanguageDirectory } });
    directory({ { 0x0409, DataEntry } });
    // The data entry: RVA of the version block, its size, patched below, then code page and a
    // reserved field.
    res.put(ResourceAddress + VersionBlock, 4);
    const std::size_t dataSizeAt = res.bytes.size();
    res.put(0, 4);
    res.put(0, 4);
    res.put(0, 4);

    // VS_VERSIONINFO with its VS_FIXEDFILEINFO and a VarFileInfo child.
    const std::size_t block = res.bytes.size();
    // wLength, patched once the block is complete; wValueLength 52, the size of VS_FIXEDFILEINFO;
    // wType 0 for binary data.
    res.put(0, 2);
    res.put(52, 2);
    res.put(0, 2);
    res.raw(utf16("VS_VERSION_INFO"));
    res.padTo(4);
    // Six header bytes plus 32 bytes of key and terminator put this signature at versionInfo + 40,
    // with the file version's two DWORDs at + 48 and + 52.
    res.put(0xFEEF04BD, 4);
    res.put(0x00010000, 4);
    // Major and minor are the high and low words of fileMs, build and revision those of fileLs.
    res.put(fileMs, 4);
    res.put(fileLs, 4);
    res.put(0x00090009, 4); // product version 9.9.9.9: must not be taken for the file's
    res.put(0x00090009, 4);
    res.put(0x3f, 4);
    res.put(0, 4);
    res.put(0x00040004, 4); // VOS_NT_WINDOWS32
    res.put(2, 4); // VFT_DLL
    res.zeros(12);
    const std::size_t child = res.bytes.size();
    res.put(0, 2);
    res.put(0, 2);
    res.put(1, 2);
    res.raw(utf16("VarFileInfo"));
    res.padTo(4);
    const std::size_t var = res.bytes.size();
    res.put(0, 2);
    res.put(4, 2);
    res.put(0, 2);
    res.raw(utf16("Translation"));
    res.padTo(4);
    res.put(0x04b00409, 4);
    // Lengths are patched innermost first, each from its block's start to the current end, and the
    // data entry's size covers the whole VS_VERSIONINFO block.
    res.set(var, res.bytes.size() - var, 2);
    res.set(child, res.bytes.size() - child, 2);
    res.set(block, res.bytes.size() - block, 2);
    res.set(dataSizeAt, res.bytes.size() - block, 4);
    // The declared resource size excludes the padding to the section's 0x200 raw size.
    const std::size_t resourceSize = res.bytes.size();
    res.padTo(0x200);

    PeImage image;
    ByteWriter w;
    // DOS header: MZ, zeros up to 0x3c, and there e_lfanew pointing at the PE signature at 0x80.
    w.raw("MZ");
    w.zeros(0x3a);
    image.peOffset = 0x80;
    w.put(image.peOffset, 4);
    w.zeros(image.peOffset - w.bytes.size());
    w.raw(std::string_view("PE\0\0", 4));
    // 224 and 240 are the PE32 and PE32+ fixed fields, 96 and 112 bytes, plus 16 data directories
    // of 8 bytes each.
    const std::size_t optionalSize = plus ? 240 : 224;
    w.put(plus ? 0x8664 : 0x14c, 2);
    w.put(2, 2); // sections
    w.zeros(12);
    w.put(optionalSize, 2);
    w.put(0x2102, 2);
    image.optionalHeader = w.bytes.size();
    w.put(plus ? 0x20b : 0x10b, 2);
    image.directories = image.optionalHeader + (plus ? 112 : 96);
    // NumberOfRvaAndSizes, 16, is the DWORD just before the directories; the export and import
    // entries stay zero and the resource entry, index 2, sits at directories + 16 with its size at
    // + 20.
    w.zeros(image.directories - 4 - w.bytes.size());
    w.put(16, 4);
    w.zeros(16);
    w.put(ResourceAddress, 4);
    w.put(resourceSize, 4);
    w.zeros(image.optionalHeader + optionalSize - w.bytes.size());
    // Each section header is an 8-byte name, VirtualSize, VirtualAddress, SizeOfRawData 0x200 at +
    // 16, PointerToRawData at + 20, twelve zero bytes and the characteristics.
    const auto sectionHeader = [&](std::string_view name, std::uint32_t address,
                                   std::uint32_t virtualSize, std::uint32_t rawOffset) {
        w.raw(name);
        w.zeros(8 - name.size());
        w.put(virtualSize, 4);
        w.put(address, 4);
        w.put(0x200, 4);
        w.put(rawOffset, 4);
        w.zeros(12);
        w.put(0x40000040, 4);
    };
    sectionHeader(".text", 0x1000, 0x10, 0x200);
    image.resourceSectionHeader = w.bytes.size();
    sectionHeader(".rsrc", ResourceAddress, static_cast<std::uint32_t>(resourceSize), 0x400);
    // The headers end below 0x200 for both kinds, so padding puts .text's raw data at 0x200 and
    // .rsrc's at 0x400, the offsets their headers give.
    w.padTo(0x200);
    w.zeros(0x200);
    image.resources = w.bytes.size();
    image.versionInfo = image.resources + VersionBlock;
    w.raw(res.bytes);
    image.bytes = std::move(w.bytes);
    return image;
}

struct PeVersionCase
{
    const char *name;
    bool plus;
    std::uint32_t fileMs;
    std::uint32_t fileLs;
    const char *version;
};

class PeVersions : public FileVersionFiles, public testing::WithParamInterface<PeVersionCase>
{
};

TEST_P(PeVersions, ReadsTheFixedFileInformation)
{
    const PeVersionCase &c = GetParam();
    EXPECT_EQ(versionOf(buildPe(c.plus, c.fileMs, c.fileLs).bytes), c.version);
}

INSTANTIATE_TEST_SUITE_P(Images, PeVersions,
    testing::Values(PeVersionCase { "Pe32", false, 0x00020005, 0x00000011, "2.5.0.17" },
        PeVersionCase { "Pe32Plus", true, 0x00010002, 0x00030004, "1.2.3.4" },
        PeVersionCase { "Largest", false, 0xffffffff, 0xffffffff, "65535.65535.65535.65535" },
        PeVersionCase { "Zero", false, 0, 0, "0.0.0.0" }),
    test::ByName());

struct PeDamage
{
    const char *name;
    std::function<void(PeImage &)> damage;
};

class DamagedPe : public FileVersionFiles, public testing::WithParamInterface<PeDamage>
{
};

TEST_P(DamagedPe, HasNoVersion)
{
    PeImage image = buildPe(false, 0x00020005, 0x00000011);
    GetParam().damage(image);
    EXPECT_EQ(versionOf(image.bytes), NoVersion);
}

// Each damage breaks one link on the way to the fixed file information: DOS and PE headers, the
// optional header and its resource entry, the section table, the resource directories, the data
// entry, and the version block's key, lengths and signature. Within a directory the entry count is
// at 0x0e and each entry's target 4 bytes after its name, so resources + 0x1c is the root's second
// target.
INSTANTIATE_TEST_SUITE_P(Damages, DamagedPe,
    testing::Values(PeDamage { "NoMz", [](PeImage &i) { i.bytes[0] = 'X'; } },
        PeDamage { "PeOffsetPastTheEnd", [](PeImage &i) { i.set(0x3c, 0x7ffffff0, 4); } },
        PeDamage { "PeOffsetWraps", [](PeImage &i) { i.set(0x3c, 0xffffffff, 4); } },
        PeDamage { "NoPeSignature", [](PeImage &i) { i.bytes[i.peOffset + 1] = 'X'; } },
        PeDamage { "UnknownOptionalHeader", [](PeImage &i) { i.set(i.optionalHeader, 0x107, 2); } },
        PeDamage { "OptionalHeaderCutShort", [](PeImage &i) { i.set(i.peOffset + 20, 64, 2); } },
        PeDamage { "TooFewDirectories", [](PeImage &i) { i.set(i.directories - 4, 2, 4); } },
        PeDamage { "NoResourceTable", [](PeImage &i) { i.set(i.directories + 16, 0, 4); } },
        PeDamage { "ResourcesOutsideEverySection",
            [](PeImage &i) { i.set(i.directories + 16, 0x9000, 4); } },
        PeDamage {
            "ResourceTableTooSmall", [](PeImage &i) { i.set(i.directories + 20, 0x40, 4); } },
        PeDamage { "SectionPastTheEnd",
            [](PeImage &i) { i.set(i.resourceSectionHeader + 20, 0x7ffffe00, 4); } },
        PeDamage { "SectionSizePastTheEnd",
            [](PeImage &i) { i.set(i.resourceSectionHeader + 16, 0xfffffe00, 4); } },
        PeDamage { "TooManySections", [](PeImage &i) { i.set(i.peOffset + 6, 0xffff, 2); } },
        PeDamage { "NoVersionType", [](PeImage &i) { i.set(i.resources + 0x18, 17, 4); } },
        PeDamage { "VersionTypeIsNoDirectory",
            [](PeImage &i) { i.set(i.resources + 0x1c, NameDirectory, 4); } },
        PeDamage { "TypeDirectoryPastTheTable",
            [](PeImage &i) { i.set(i.resources + 0x1c, 0x80000000 | 0x7ff0, 4); } },
        PeDamage { "TooManyEntries", [](PeImage &i) { i.set(i.resources + 0x0e, 0xffff, 2); } },
        PeDamage { "EmptyNameDirectory",
            [](PeImage &i) { i.set(i.resources + NameDirectory + 0x0e, 0, 2); } },
        PeDamage { "LanguageIsADirectory",
            [](PeImage &i) {
                // Points the language entry back at the root directory, which would lead through
                // the same directories again.
                i.set(i.resources + LanguageDirectory + 0x14, 0x80000000 | RootDirectory, 4);
            } },
        PeDamage { "DataOutsideEverySection",
            [](PeImage &i) { i.set(i.resources + DataEntry, 0x7000, 4); } },
        PeDamage {
            "DataSizeHuge", [](PeImage &i) { i.set(i.resources + DataEntry + 4, 0xfffffff0, 4); } },
        PeDamage { "DataTooShort", [](PeImage &i) { i.set(i.resources + DataEntry + 4, 80, 4); } },
        PeDamage { "WrongKey", [](PeImage &i) { i.bytes[i.versionInfo + 6] = 'W'; } },
        PeDamage { "NoFixedInformation", [](PeImage &i) { i.set(i.versionInfo + 2, 0, 2); } },
        PeDamage { "BlockLongerThanData", [](PeImage &i) { i.set(i.versionInfo, 0x400, 2); } },
        PeDamage {
            "WrongSignature", [](PeImage &i) { i.set(i.versionInfo + 40, 0xFEEF04BE, 4); } }),
    test::ByName());

TEST_F(FileVersionFiles, EveryCutShortPeHasNoVersion)
{
    const std::string whole = buildPe(false, 0x00020005, 0x00000011).bytes;
    for (std::size_t length = 0; length < whole.size(); ++length)
        ASSERT_EQ(versionOf(whole.substr(0, length)), NoVersion) << length;
}

TEST_F(FileVersionFiles, ADamagedPeByteGivesNoVersionOrAWellFormedOne)
{
    const PeImage image = buildPe(false, 0x00020005, 0x00000011);
    // Start of the file version's two DWORDs; inverting a byte there changes the version instead
    // of breaking the file.
    const std::size_t versionFields = image.versionInfo + 40 + 8;
    for (std::size_t position = 0; position < image.bytes.size(); ++position) {
        std::string damaged = image.bytes;
        damaged[position] = static_cast<char>(damaged[position] ^ 0xff);
        const std::string version = versionOf(damaged);
        // Any value there is a valid version, so it only has to come back in normalized form.
        if (position >= versionFields && position < versionFields + 8)
            ASSERT_EQ(normalizeVersion(version), version) << position;
        else
            ASSERT_TRUE(version == "2.5.0.17" || version == NoVersion)
                << position << ": " << version;
    }
}

// --- Files of the build and odd files --------------------------------------------------------

TEST_F(FileVersionFiles, OurLibraryCarriesTheProgramVersion)
{
    EXPECT_EQ(readFileVersion(KELMU_LIBRARY_FILE), LUNOR_PROJECT_VERSION);
}

TEST_F(FileVersionFiles, AnExecutableWithTheNoteCarriesTheProgramVersion)
{
    EXPECT_EQ(readFileVersion(KELMU_VERSIONED_PROGRAM), LUNOR_PROJECT_VERSION);
}

TEST_F(FileVersionFiles, AModuleCarriesTheVersionItWasGiven)
{
    EXPECT_EQ(readFileVersion(KELMU_VERSIONED_FIXTURE), "2.5.0.17");
}

TEST_F(FileVersionFiles, AModuleWithoutNoteHasNoVersion)
{
    EXPECT_EQ(readFileVersion(KELMU_UNVERSIONED_FIXTURE), NoVersion);
}

TEST_F(FileVersionFiles, CutShortCopiesOfOurLibraryHaveNoVersion)
{
    // The real library is cut at fixed lengths from empty to one byte short, while the whole copy
    // written the same way still reads as the project version, so only the cutting loses it.
    const std::string whole = fileContent(KELMU_LIBRARY_FILE);
    ASSERT_GT(whole.size(), 4096u);
    for (const std::size_t length : { std::size_t { 0 }, std::size_t { 3 }, std::size_t { 16 },
             std::size_t { 63 }, std::size_t { 64 }, std::size_t { 1024 }, whole.size() / 2,
             whole.size() - 64, whole.size() - 1 })
        EXPECT_EQ(versionOf(whole.substr(0, length)), NoVersion) << length;
    EXPECT_EQ(versionOf(whole), LUNOR_PROJECT_VERSION);
}

TEST_F(FileVersionFiles, MissingFilesFoldersAndOtherFilesHaveNoVersion)
{
    EXPECT_EQ(readFileVersion(folder.file("missing.dll")), NoVersion);
    EXPECT_EQ(readFileVersion(folder.path()), NoVersion);
    EXPECT_EQ(readFileVersion(""), NoVersion);
    EXPECT_EQ(versionOf("[config]\r\nCB_ok=1\r\n"), NoVersion);
    EXPECT_EQ(versionOf("MZ"), NoVersion);
    EXPECT_EQ(versionOf("\177ELF"), NoVersion);
}

TEST_F(FileVersionFiles, RandomBytesHaveNoVersion)
{
    // A fixed seed makes every run test the same bytes; starts rotate between none, MZ, a 64-bit
    // little-endian and a 32-bit big-endian ELF ident, and sizes stay under 4096 bytes.
    std::mt19937 random(20081220);
    const std::string starts[] = { "", "MZ", std::string("\177ELF\x02\x01\x01", 7),
        std::string("\177ELF\x01\x02\x01", 7) };
    for (int round = 0; round < 200; ++round) {
        std::string bytes = starts[round % 4];
        const std::size_t size = random() % 4096;
        while (bytes.size() < size)
            bytes += static_cast<char>(random() & 0xff);
        ASSERT_EQ(versionOf(bytes), NoVersion) << round;
    }
}

// 65,535 note sections that all name the same megabyte: read one after the other they would
// be 64 GiB of reading for one call.
TEST_F(FileVersionFiles, TheWorkForOneFileIsBounded)
{
    // e_shoff lies past the megabyte of zeros, e_shnum is 65535 and e_shstrndx 0, and every
    // section is a SHT_NOTE at offset 64 one megabyte long, so reading each in full would be 65535
    // MiB.
    constexpr std::uint64_t Megabyte = 1 << 20;
    constexpr std::uint64_t Sections = 65535;
    ByteWriter w;
    w.raw("\177ELF");
    w.put(2, 1); // 64-bit
    w.put(1, 1); // little-endian
    w.put(1, 1);
    w.padTo(16);
    w.put(3, 2); // ET_DYN
    w.put(62, 2);
    w.put(1, 4);
    w.put(0, 8); // entry
    w.put(0, 8); // no program headers
    w.put(64 + Megabyte, 8); // section headers after the notes
    w.put(0, 4);
    w.put(64, 2);
    w.put(56, 2);
    w.put(0, 2);
    w.put(64, 2);
    w.put(Sections, 2);
    w.put(0, 2);
    w.zeros(Megabyte);
    for (std::uint64_t i = 0; i < Sections; ++i) {
        w.put(0, 4); // name
        w.put(7, 4); // SHT_NOTE
        w.put(2, 8);
        w.put(0, 8);
        w.put(64, 8); // offset
        w.put(Megabyte, 8); // size
        w.put(0, 4);
        w.put(0, 4);
        w.put(4, 8);
        w.put(0, 8);
    }
    const std::string path = folder.write("crafted.so", w.bytes);

    const std::uint64_t before = test::bytesReadByProcess();
    EXPECT_EQ(readFileVersion(path), NoVersion);
    // The bytes the process read during the call must stay under 4 GiB, a sixteenth of reading
    // every section in full.
    EXPECT_LT(test::bytesReadByProcess() - before, std::uint64_t { 4 } << 30);
}

} // namespace
} // namespace lunor::kelmu
