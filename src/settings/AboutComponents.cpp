#include "settings/AboutComponents.h"

#include "kelmu/KelmuFunctions.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "plugins/LoadedModule.h"
#include "plugins/LunorPlugin.h"

namespace lunor {

std::vector<std::string> installedComponents(KelmuFunctions &kelmu,
    const std::string &programFolder, const std::string &executable, platform::ModuleLoader &loader)
{
    const std::string gap(10, ' ');
    std::vector<std::string> lines;
    lines.push_back(platform::utf8ToGbk("主程序") + gap + kelmu.getFileVer(executable));
    lines.push_back(
        platform::utf8ToGbk("函数库") + gap + kelmu.getFileVer(programFolder + "libKelmu.so"));

    const std::string pluginFolder = programFolder + "程序功能/";
    for (const std::string &fileName : platform::listDirectory(pluginFolder, "*.dll")) {
        const std::string path = pluginFolder + fileName;
        std::string name;
        {
            LoadedModule module(loader, path);
            if (!module)
                continue;
            const auto getName = module.exportAs<LunorGetNameFunction>("GetName");
            if (!getName)
                continue;
            name = copyModuleText(getName());
        }
        // The version is read from the file once the module is freed again.
        lines.push_back(name + gap + kelmu.getFileVer(path));
    }
    return lines;
}

} // namespace lunor
