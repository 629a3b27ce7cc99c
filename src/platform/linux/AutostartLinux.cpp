/*
 * Writes and removes a desktop entry file in the autostart folder under the user's XDG
 * configuration directory. autostartEntryPath builds the path from that directory and the entry
 * name, and both writing and removing go through it. writeAutostartEntry fills the entry's keys
 * through escapeValue and desktopExecValue and replaces the file with writeFileAtomically. Any
 * failure to find a place or to write comes back as AutostartError.
 */
#include "platform/Autostart.h"

#include "platform/FileSystem.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace lunor::platform {
namespace {

// Gives the configuration directory without trailing slashes, or an empty string when neither
// variable holds an absolute path; callers take empty as nowhere to write. Example:
// HOME="/home/u/" gives "/home/u/.config".
std::string configHome()
{
    const char *configHome = std::getenv("XDG_CONFIG_HOME");
    const char *home = std::getenv("HOME");
    const auto trimmed = [](std::string path) {
        // A path of only "/" keeps its slash instead of becoming empty.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path;
    };
    // The XDG base directory rules ignore a relative path.
    if (configHome && configHome[0] == '/')
        return trimmed(configHome);
    if (home && home[0] == '/')
        return trimmed(home) + "/.config";
    return {};
}

// A string value of a desktop entry: backslashes doubled, line breaks and tabs escaped.
std::string escapeValue(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

AutostartError::AutostartError(const std::string &name)
    : std::runtime_error("Failed to set data for '" + name + "'")
{ }

std::string autostartEntryPath(const std::string &name)
{
    const std::string base = configHome();
    // Without a configuration directory there is no entry path, which writeAutostartEntry turns
    // into an error and removeAutostartEntry into doing nothing.
    if (base.empty())
        return {};
    return base + "/autostart/" + name + ".desktop";
}

std::string desktopExecValue(const std::string &program)
{
    // An argument with a reserved character is quoted; inside the quotes ", `, $ and \ are
    // escaped with a backslash. A literal % is written %%.
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string argument;
    // Quoting comes before escapeValue because a desktop entry's string escapes are undone before
    // the Exec value is split into arguments, so a backslash added here is doubled below. Example:
    // a$b becomes "a\$b", then "a\\$b".
    if (program.find_first_of(reserved) != std::string::npos) {
        argument += '"';
        for (const char c : program) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                argument += '\\';
            argument += c;
        }
        argument += '"';
    } else {
        argument = program;
    }
    std::string value;
    for (const char c : escapeValue(argument)) {
        value += c;
        if (c == '%')
            value += '%';
    }
    return value;
}

void writeAutostartEntry(const AutostartEntry &entry)
{
    const std::string path = autostartEntryPath(entry.name);
    if (path.empty())
        throw AutostartError(entry.name);
    std::error_code error;
    // The error is ignored: a folder that could not be made shows up as a WriteError from the
    // write below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);

    const std::string text = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name="
        + escapeValue(entry.title) + "\nExec=" + desktopExecValue(entry.program)
        + "\nTryExec=" + escapeValue(entry.program) + "\nIcon=" + escapeValue(entry.icon)
        + "\nTerminal=false\n"
          "X-GNOME-Autostart-enabled=true\n";
    // The WriteError's message is dropped; the caller learns only the entry name.
    try {
        writeFileAtomically(path, text);
    } catch (const WriteError &) {
        throw AutostartError(entry.name);
    }
}

void removeAutostartEntry(const std::string &name)
{
    const std::string path = autostartEntryPath(name);
    // removeFile's result is ignored, so removing an entry that does not exist is not an error.
    if (!path.empty())
        removeFile(path);
}

} // namespace lunor::platform
