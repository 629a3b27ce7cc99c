#pragma once

#include "scheduler/TaskList.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace lunor {

class IniStore;

// Keeps the task list file in step with the list while the program runs, so that a program
// that ends without its close step (killed, out of memory, a power cut) loses at most the
// last second. A burst of changes costs one atomic write; the counters that the per-second
// pass moves are written with the next change, or on their own once a minute; a second in
// which nothing changed but counters writes nothing.
//
// When the file cannot be written, the list goes to the fallback file instead (in the user's
// data folder), and back to its place at the first write that succeeds there, which also
// deletes the fallback file. The fallback file always holds the whole list, an empty list
// as an empty file, so that it says something also when every row was deleted.
class TaskListKeeper
{
public:
    static constexpr int CountSeconds = 60;

    // `fallbackPath` gives the fallback file's full path, nothing when there is none; it is
    // asked only when the file refuses a write.
    TaskListKeeper(const TaskList &tasks, IniStore &missionIni,
        std::function<std::optional<std::string>()> fallbackPath);

    // The file holds the list as it stands now (after loading it).
    void markSaved();

    // The list was loaded from the fallback file, which holds it as it stands now.
    void markLoadedFromFallback()
    {
        markSaved();
        m_elsewhere = true;
    }

    // Once a second: writes what is due. Returns whether it wrote (to either file).
    bool second();
    // Writes the list when anything but counters changed since the last write: before a run,
    // so that a one-time row disarmed for its run stays disarmed whatever happens during it.
    bool saveChanges();

    // The close step: writes the whole list into the file, and deletes the fallback file.
    // Throws StoreWriteError when the file refuses; the fallback file is then left as it is.
    void saveAll();
    // Writes the whole list into the fallback file; its path, nothing when that fails too.
    std::optional<std::string> saveFallback();

    // Whether the last write went to the fallback file instead of the task list file.
    bool keptElsewhere() const { return m_elsewhere; }

private:
    bool write();
    void written();

    const TaskList &m_tasks;
    IniStore &m_missionIni;
    std::function<std::optional<std::string>()> m_fallbackPath;

    // The list's revisions when they last reached a file, and the revision of the last write
    // that was tried: a refused write is not tried again before the next change or a minute.
    std::uint64_t m_savedRevision = 0;
    std::uint64_t m_savedCounts = 0;
    std::uint64_t m_triedRevision = 0;
    int m_secondsSinceWrite = 0;
    bool m_elsewhere = false;
};

// Saves the whole list into a store as the task list file holds it; an empty list leaves an
// empty file (where the task list file itself is deleted).
void saveWholeList(const TaskList &tasks, IniStore &store);

} // namespace lunor
