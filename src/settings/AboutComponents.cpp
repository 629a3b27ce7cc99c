#include "settings/AboutComponents.h"

#include "kelmu/KelmuFunctions.h"
#include "platform/TextCodec.h"

namespace lunor {

std::vector<std::string> installedComponents(KelmuFunctions &kelmu,
    const std::string &programFolder, const std::string &executable,
    const std::vector<ComponentModule> &modules)
{
    const std::string gap(10, ' ');
    std::vector<std::string> lines;
    lines.push_back(platform::utf8ToGbk("主程序") + gap + kelmu.getFileVer(executable));
    lines.push_back(
        platform::utf8ToGbk("函数库") + gap + kelmu.getFileVer(programFolder + "libKelmu.so"));
    // The versions are read from the files once the modules are freed again.
    for (const ComponentModule &module : modules)
        lines.push_back(module.name + gap + kelmu.getFileVer(module.path));
    return lines;
}

} // namespace lunor
