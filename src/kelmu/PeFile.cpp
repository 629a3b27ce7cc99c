#include "kelmu/PeFile.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace lunor::kelmu {
namespace {

using platform::Decoder;

constexpr std::uint64_t ResourceTypeVersion = 16; // RT_VERSION
constexpr std::uint64_t HighBit = 0x80000000;
constexpr std::uint64_t FixedFileInfoSignature = 0xFEEF04BD;
constexpr std::uint64_t FixedFileInfoSize = 52; // VS_FIXEDFILEINFO
// WORD wLength, WORD wValueLength, WORD wType, then L"VS_VERSION_INFO" and padding to 32 bits.
constexpr std::uint64_t FixedFileInfoOffset = 40;

// One entry of the section table (IMAGE_SECTION_HEADER): where a range of addresses lies in
// the file.
struct PeSection
{
    std::uint64_t virtualAddress = 0;
    std::uint64_t rawSize = 0;
    std::uint64_t rawOffset = 0;
};

// IMAGE_RESOURCE_DIRECTORY_ENTRY
struct ResourceEntry
{
    std::uint64_t name = 0;
    std::uint64_t target = 0;

    bool isDirectory() const { return (target & HighBit) != 0; }
    std::uint64_t offset() const { return target & ~HighBit; }
};

class PeFile
{
public:
    explicit PeFile(platform::BoundedReader &reader)
        : m_reader(reader)
    { }

    std::optional<std::string> version()
    {
        if (!readHeaders())
            return std::nullopt;
        const auto types = directory(0);
        if (!types)
            return std::nullopt;
        // Type RT_VERSION, then its first name, then the first language: only one path is
        // followed, so a damaged directory costs no more than a healthy one.
        const ResourceEntry *versionType = nullptr;
        for (const ResourceEntry &entry : *types) {
            if ((entry.name & HighBit) == 0 && entry.name == ResourceTypeVersion) {
                versionType = &entry;
                break;
            }
        }
        if (!versionType || !versionType->isDirectory())
            return std::nullopt;
        const auto names = directory(versionType->offset());
        if (!names || names->empty() || !names->front().isDirectory())
            return std::nullopt;
        const auto languages = directory(names->front().offset());
        if (!languages || languages->empty() || languages->front().isDirectory())
            return std::nullopt;
        return versionFromDataEntry(languages->front().offset());
    }

private:
    bool readHeaders()
    {
        const auto dos = m_reader.read(0, 64);
        if (!dos || dos->compare(0, 2, "MZ") != 0)
            return false;
        Decoder dosFields { *dos };
        const std::uint64_t peOffset = dosFields.get(0x3c, 4);

        const auto fileHeader = m_reader.read(peOffset, 24);
        if (!fileHeader || fileHeader->compare(0, 4, std::string_view("PE\0\0", 4)) != 0)
            return false;
        Decoder coff { *fileHeader };
        const std::uint64_t sectionCount = coff.get(6, 2);
        const std::uint64_t optionalSize = coff.get(20, 2);

        const auto optional = m_reader.read(peOffset + 24, optionalSize);
        if (!optional)
            return false;
        Decoder opt { *optional };
        const std::uint64_t magic = opt.get(0, 2);
        // The data directories of IMAGE_OPTIONAL_HEADER32 / 64; the resource table is third.
        const std::uint64_t directories = magic == 0x10b ? 96 : magic == 0x20b ? 112 : 0;
        if (directories == 0 || opt.get(directories - 4, 4) < 3)
            return false;
        m_resourceAddress = opt.get(directories + 16, 4);
        m_resourceSize = opt.get(directories + 20, 4);
        if (!opt.ok || m_resourceAddress == 0 || m_resourceSize == 0)
            return false;

        const auto table = m_reader.read(peOffset + 24 + optionalSize, sectionCount * 40);
        if (!table)
            return false;
        Decoder sections { *table };
        for (std::uint64_t i = 0; i < sectionCount; ++i) {
            PeSection section;
            section.virtualAddress = sections.get(i * 40 + 12, 4);
            section.rawSize = sections.get(i * 40 + 16, 4);
            section.rawOffset = sections.get(i * 40 + 20, 4);
            // A section whose bytes run past the end: the file is damaged or cut short.
            if (!m_reader.contains(section.rawOffset, section.rawSize))
                return false;
            m_sections.push_back(section);
        }
        return sections.ok;
    }

    // `size` bytes at a relative virtual address, when a section holds all of them in the file.
    std::optional<std::string> atAddress(std::uint64_t address, std::uint64_t size)
    {
        for (const PeSection &section : m_sections) {
            if (address < section.virtualAddress)
                continue;
            const std::uint64_t into = address - section.virtualAddress;
            if (into > section.rawSize || size > section.rawSize - into)
                continue;
            return m_reader.read(section.rawOffset + into, size);
        }
        return std::nullopt;
    }

    // `size` bytes at an offset into the resource table, which must hold all of them.
    std::optional<std::string> inResources(std::uint64_t offset, std::uint64_t size)
    {
        if (offset > m_resourceSize || size > m_resourceSize - offset)
            return std::nullopt;
        return atAddress(m_resourceAddress + offset, size);
    }

    // The entries of the IMAGE_RESOURCE_DIRECTORY at an offset into the resource table.
    std::optional<std::vector<ResourceEntry>> directory(std::uint64_t offset)
    {
        const auto head = inResources(offset, 16);
        if (!head)
            return std::nullopt;
        Decoder counts { *head };
        const std::uint64_t count = counts.get(12, 2) + counts.get(14, 2);
        const auto body = inResources(offset + 16, count * 8);
        if (!body)
            return std::nullopt;
        Decoder d { *body };
        std::vector<ResourceEntry> entries(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            entries[i].name = d.get(i * 8, 4);
            entries[i].target = d.get(i * 8 + 4, 4);
        }
        return entries;
    }

    std::optional<std::string> versionFromDataEntry(std::uint64_t offset)
    {
        // IMAGE_RESOURCE_DATA_ENTRY: the data's address (an RVA) and size.
        const auto entry = inResources(offset, 16);
        if (!entry)
            return std::nullopt;
        Decoder d { *entry };
        const auto block = atAddress(d.get(0, 4), d.get(4, 4));
        if (!block || block->size() < FixedFileInfoOffset + FixedFileInfoSize)
            return std::nullopt;

        Decoder info { *block };
        const std::uint64_t length = info.get(0, 2);
        const std::uint64_t valueLength = info.get(2, 2);
        static constexpr std::string_view Key { "V\0S\0_\0V\0E\0R\0S\0I\0O\0N\0_\0I\0N\0F\0O\0\0\0",
            32 };
        if (length < FixedFileInfoOffset + FixedFileInfoSize || length > block->size()
            || valueLength < FixedFileInfoSize || block->compare(6, Key.size(), Key) != 0)
            return std::nullopt;
        if (info.get(FixedFileInfoOffset, 4) != FixedFileInfoSignature)
            return std::nullopt;
        const std::uint64_t high = info.get(FixedFileInfoOffset + 8, 4);
        const std::uint64_t low = info.get(FixedFileInfoOffset + 12, 4);
        return std::to_string(high >> 16) + "." + std::to_string(high & 0xffff) + "."
            + std::to_string(low >> 16) + "." + std::to_string(low & 0xffff);
    }

    platform::BoundedReader &m_reader;
    std::uint64_t m_resourceAddress = 0;
    std::uint64_t m_resourceSize = 0;
    std::vector<PeSection> m_sections;
};

} // namespace

std::optional<std::string> peFileVersion(platform::BoundedReader &reader)
{
    PeFile file(reader);
    return file.version();
}

} // namespace lunor::kelmu
