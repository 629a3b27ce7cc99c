#pragma once

#include <string>

namespace lunor {
class IniStore;
} // namespace lunor

namespace lunor::gui {

// Applies the stored skin to every window of the application: the style sheet of the stored
// skin file, or the plain look for "default.dll" and for a skin file that cannot be read.
void applyStoredSkin(const IniStore &config, const std::string &programFolder);

} // namespace lunor::gui
