#pragma once

#include "platform/BoundedReader.h"

#include <optional>
#include <string>

namespace lunor::kelmu {

// The file version of a PE file: the fixed file information (VS_FIXEDFILEINFO) of the first
// language of its version resource, as four numbers joined by ".". Nothing for a file without
// one, or with a damaged or cut-short header, section table or resource directory.
std::optional<std::string> peFileVersion(platform::BoundedReader &reader);

} // namespace lunor::kelmu
