#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lunor::kelmu {

// The package note of an ELF file (owner "FDO", type 0xcafe1a7e): a JSON object whose
// "version" member is the file's version.

// The version of the first package note among the notes of one section or segment: `notes`
// holds their bytes in the file's byte order, aligned to `alignment` (8, or else 4).
std::optional<std::string> packageNoteVersion(
    std::string_view notes, bool bigEndian, std::uint64_t alignment);

// The "version" member of a package note's JSON object, normalised by normalizeVersion.
std::optional<std::string> versionFromPackageJson(std::string_view json);

// Four decimal numbers from 0 to 65535 joined by "." (three are taken with ".0" added), written
// without leading zeros; nothing for any other text.
std::optional<std::string> normalizeVersion(std::string_view text);

} // namespace lunor::kelmu
