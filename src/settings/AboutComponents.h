#pragma once

#include "platform/ModuleLoader.h"

#include <string>
#include <vector>

namespace lunor {

class KelmuFunctions;

// The about window's list of installed components, one line each (code page 936): the
// program, the function library beside it, then every plug-in module of the plug-in folder
// that loads and exports GetName, in listing order, each with its file version. Each module
// is loaded, asked and freed in turn; one that does not load or has no GetName adds no line.
// `programFolder` ends with '/'; `executable` is the program's full path.
std::vector<std::string> installedComponents(KelmuFunctions &kelmu,
    const std::string &programFolder, const std::string &executable,
    platform::ModuleLoader &loader = platform::systemModuleLoader());

} // namespace lunor
