#pragma once

#include <stdexcept>
#include <string>

// Starting the program with the user's session.
namespace lunor::platform {

// What starts with the session: `name` identifies the entry (the file name of the desktop's
// autostart entry here), `title` is the name the desktop shows for it, `program` the full path
// of the executable that starts, `icon` the icon's name in the icon theme. Texts are UTF-8.
struct AutostartEntry
{
    std::string name;
    std::string title;
    std::string program;
    std::string icon;
};

// A refused write of the entry. The message is "Failed to set data for '<name>'".
class AutostartError : public std::runtime_error
{
public:
    explicit AutostartError(const std::string &name);
};

// The file of the entry: $XDG_CONFIG_HOME/autostart/<name>.desktop ($XDG_CONFIG_HOME is
// ~/.config when unset or not an absolute path); empty when there is no home folder either.
std::string autostartEntryPath(const std::string &name);

// Creates or replaces the entry, creating its folder when missing. Throws AutostartError when
// the system refuses.
void writeAutostartEntry(const AutostartEntry &entry);

// Removes the entry; a missing entry, or one that cannot be removed, is no error.
void removeAutostartEntry(const std::string &name);

// The value of a desktop entry's Exec key that starts `program` without arguments: quoted
// where the path holds a reserved character, with the escapes that desktop entries demand.
std::string desktopExecValue(const std::string &program);

} // namespace lunor::platform
