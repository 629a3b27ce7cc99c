#pragma once

#include "plugins/HelperModules.h"

#include <string>

namespace lunor::test {

// The plug-in helper process as the build put it into the program folder.
inline std::string pluginHelperPath()
{
    return LUNOR_PLUGIN_HELPER;
}

// Modules run as the program runs them: each use in a helper process. A test may shorten the
// time limit of loading, GetName and Help.
inline HelperModules &helperModules()
{
    static HelperModules modules(pluginHelperPath());
    return modules;
}

} // namespace lunor::test
