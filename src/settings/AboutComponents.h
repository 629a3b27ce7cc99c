#pragma once

#include <string>
#include <vector>

namespace lunor {

class KelmuFunctions;

// A plug-in module as the about window lists it: the name it reports (code page 936) and its
// full path, for its file version.
struct ComponentModule
{
    std::string name;
    std::string path;
};

// The about window's list of installed components, one line each (code page 936): the
// program, the function library beside it, then the given plug-in modules (those of the
// plug-in folder that load and export GetName, in listing order), each with its file version.
// `programFolder` ends with '/'; `executable` is the program's full path.
std::vector<std::string> installedComponents(KelmuFunctions &kelmu,
    const std::string &programFolder, const std::string &executable,
    const std::vector<ComponentModule> &modules);

} // namespace lunor
