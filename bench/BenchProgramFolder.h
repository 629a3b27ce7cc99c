#pragma once

#include <filesystem>
#include <string>

namespace lunor::bench {

// A program folder of its own for one benchmark, with its plug-in folder "程序功能/", removed
// at the end.
class BenchProgramFolder
{
public:
    explicit BenchProgramFolder(const std::string &name)
        : m_path(std::filesystem::temp_directory_path() / name)
    {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path / "程序功能");
    }
    ~BenchProgramFolder() { std::filesystem::remove_all(m_path); }
    BenchProgramFolder(const BenchProgramFolder &) = delete;
    BenchProgramFolder &operator=(const BenchProgramFolder &) = delete;

    std::string path() const { return m_path.string() + "/"; }
    std::string config() const { return path() + "CFG.dll"; }
    std::string plugins() const { return path() + "程序功能/"; }
    std::string module(int index) const { return plugins() + "m" + std::to_string(index) + ".dll"; }

    // Copies of the benchmark module, each an operation of its own ("Operation m<n>.dll").
    void addModules(int count) const
    {
        for (int index = 0; index < count; ++index)
            std::filesystem::copy_file(LUNOR_BENCH_MODULE, module(index));
    }
    // The operations that ship with the program.
    void addShippedOperations() const
    {
        for (const auto &entry : std::filesystem::directory_iterator(LUNOR_OPERATION_DIR))
            std::filesystem::copy_file(entry.path(), plugins() + entry.path().filename().string());
    }

private:
    std::filesystem::path m_path;
};

} // namespace lunor::bench
