#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lunor {

class IniStore;

// Skins: a skin is a style sheet file named *.dll in the folder "skin/" of the program's
// folder. The stored setting `skin` (section "config") names the file; "default.dll" means no
// skin. Names are code page 936, as the store keeps them; paths are the file system's UTF-8.
namespace skins {

// The stored value that switches skinning off, compared exactly (letter case counts).
inline constexpr const char *NoSkin = "default.dll";

// The skin folder of a program folder (which ends with '/'), ending with '/'.
std::string folder(const std::string &programFolder);

// What the stored setting makes of the program's look: nothing for the plain look, otherwise
// the style sheet's text (UTF-8). A file that cannot be read, or a name that does not name a
// file in the skin folder (empty, or with a path in it), gives the plain look.
std::optional<std::string> storedStyleSheet(
    const IniStore &config, const std::string &programFolder);

// The names of the entries of the skin folder that match *.dll, files and folders alike, in
// listing order: the choices of the skin page. A name the store could not keep (no code page
// 936 spelling) is left out.
std::vector<std::string> skinNames(const std::string &programFolder);

// Stores the chosen skin's name. Throws StoreWriteError when the store refuses.
void storeChoice(IniStore &config, const std::string &name);

} // namespace skins
} // namespace lunor
