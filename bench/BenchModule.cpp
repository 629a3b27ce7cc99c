// A plug-in module for the catalogue benchmarks: its display name is its own file name, so
// that every copy is an operation of its own.
#include <dlfcn.h>

#include <string>

extern "C" __attribute__((visibility("default"))) const char *GetName(void)
{
    static std::string name;
    Dl_info info {};
    if (dladdr(reinterpret_cast<void *>(&GetName), &info) == 0 || !info.dli_fname)
        return "Operation";
    const std::string path = info.dli_fname;
    name = "Operation " + path.substr(path.rfind('/') + 1);
    return name.c_str();
}
