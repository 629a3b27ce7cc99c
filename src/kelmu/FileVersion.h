#pragma once

#include <string>
#include <string_view>

namespace lunor::kelmu {

// What a file without usable version information gives.
inline constexpr std::string_view NoFileVersion = "0.0.0.0";

// The version of an executable file as four decimal numbers joined by "." ("1.0.0.0"):
// the fixed file information of a PE file's version resource, or the "version" of the
// package note (owner "FDO", type 0xcafe1a7e, ".note.package") of an ELF file. Any other
// file, and any damaged or cut-short one, gives NoFileVersion. `path` is UTF-8.
std::string readFileVersion(const std::string &path);

} // namespace lunor::kelmu
