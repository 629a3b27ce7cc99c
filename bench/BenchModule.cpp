// A plug-in module for the benchmarks: its display name is its own file name, so
// that every copy is an operation of its own.
#include <cstdio>
#include <cstdlib>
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

// Appends a line to the file that LUNOR_BENCH_RUN_LOG names, if any: the benchmarks count the
// runs.
extern "C" __attribute__((visibility("default"))) void Run(const char * /*param*/)
{
    const char *log = std::getenv("LUNOR_BENCH_RUN_LOG");
    if (!log)
        return;
    if (FILE *out = std::fopen(log, "ab")) {
        std::fputs("Run\n", out);
        std::fclose(out);
    }
}
