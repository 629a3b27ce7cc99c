#include "kelmu/FileVersion.h"

#include "kelmu/FileReader.h"
#include "kelmu/PackageNote.h"
#include "kelmu/PeFile.h"
#include "platform/BoundedReader.h"
#include "platform/ElfReader.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace lunor::kelmu {
namespace {

constexpr std::uint32_t SectionTypeNote = 7; // SHT_NOTE
constexpr std::uint32_t SegmentTypeNote = 4; // PT_NOTE
constexpr std::string_view PackageSectionName = ".note.package";

// The package note of an ELF file: in the section named .note.package, else in another note
// section; in a file stripped of its section headers, in a note segment.
class ElfFile
{
public:
    explicit ElfFile(platform::BoundedReader &reader)
        : m_reader(reader)
        , m_elf(reader)
    { }

    std::optional<std::string> version()
    {
        if (!m_elf.readHeader())
            return std::nullopt;
        // A table that reaches past the end of the file, or a section or segment whose bytes
        // do, means a damaged or cut-short file: it has no trustworthy version.
        const auto sections = m_elf.readSections();
        const auto segments = sections ? m_elf.readSegments() : std::nullopt;
        if (!sections || !segments)
            return std::nullopt;
        if (!sections->empty())
            return versionFromSections(*sections);
        // A file stripped of its section headers still has the note segment.
        return versionFromSegments(*segments);
    }

private:
    std::optional<std::string> versionFromSections(
        const std::vector<platform::ElfSectionHeader> &sections)
    {
        // The section named .note.package first, then any other note section.
        for (const bool named : { true, false }) {
            for (const platform::ElfSectionHeader &header : sections) {
                if (header.type != SectionTypeNote
                    || (m_elf.sectionName(sections, header.name) == PackageSectionName) != named)
                    continue;
                if (auto found = versionFromNotes(header.contents))
                    return found;
            }
        }
        return std::nullopt;
    }

    std::optional<std::string> versionFromSegments(
        const std::vector<platform::ElfProgramHeader> &segments)
    {
        for (const platform::ElfProgramHeader &header : segments) {
            if (header.type != SegmentTypeNote)
                continue;
            if (auto found = versionFromNotes(header.contents))
                return found;
        }
        return std::nullopt;
    }

    // Walks the notes of one section or segment for the package note.
    std::optional<std::string> versionFromNotes(const platform::ElfContents &notes)
    {
        const auto block = m_reader.read(notes.offset, notes.size);
        if (!block)
            return std::nullopt;
        return packageNoteVersion(*block, m_elf.header().bigEndian, notes.alignment);
    }

    platform::BoundedReader &m_reader;
    platform::ElfReader m_elf;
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
