/*
 * Decides when the task list is written to its file. A change counted by revision is written at
 * the next second, or at once by saveChanges, unless that same revision has already been tried. A
 * change to the counters alone waits until CountSeconds have passed since the last write. When a
 * write fails, the list goes to the fallback path if one is given, and the next regular write that
 * succeeds removes that fallback file.
 */
#include "scheduler/TaskListKeeper.h"

#include "platform/FileSystem.h"
#include "scheduler/TaskListFile.h"
#include "settings/IniStore.h"

#include <utility>

namespace lunor {

void saveWholeList(const TaskList &tasks, IniStore &store)
{
    // An empty list writes an empty document here, whereas liebiao_save would remove the file.
    if (tasks.empty())
        store.writeDocument(IniDocument());
    else
        liebiao_save(tasks, store);
}

TaskListKeeper::TaskListKeeper(const TaskList &tasks, IniStore &missionIni,
    std::function<std::optional<std::string>()> fallbackPath)
    : m_tasks(tasks)
    , m_missionIni(missionIni)
    , m_fallbackPath(std::move(fallbackPath))
{
    // The list as handed over counts as saved, so nothing is written until it changes.
    markSaved();
}

void TaskListKeeper::markSaved()
{
    m_savedRevision = m_tasks.revision();
    m_savedCounts = m_tasks.countRevision();
    m_triedRevision = m_savedRevision;
    m_secondsSinceWrite = 0;
}

bool TaskListKeeper::second()
{
    // The count stops at CountSeconds, so it cannot overflow.
    if (m_secondsSinceWrite < CountSeconds)
        ++m_secondsSinceWrite;
    const std::uint64_t revision = m_tasks.revision();
    // A revision that has already been tried and failed is not retried every second. It is only
    // `behind`, and so it waits for CountSeconds like a counter change.
    const bool changed = revision != m_savedRevision && revision != m_triedRevision;
    const bool behind = revision != m_savedRevision || m_tasks.countRevision() != m_savedCounts;
    if (changed || (behind && m_secondsSinceWrite >= CountSeconds))
        return write();
    return false;
}

bool TaskListKeeper::saveChanges()
{
    const std::uint64_t revision = m_tasks.revision();
    // A revision that was already tried is not written again here.
    if (revision == m_savedRevision || revision == m_triedRevision)
        return false;
    return write();
}

void TaskListKeeper::saveAll()
{
    liebiao_save(m_tasks, m_missionIni);
    written();
}

std::optional<std::string> TaskListKeeper::saveFallback()
{
    std::optional<std::string> path = m_fallbackPath ? m_fallbackPath() : std::nullopt;
    if (!path)
        return std::nullopt;
    try {
        IniStore fallback(*path);
        saveWholeList(m_tasks, fallback);
    } catch (const StoreWriteError &) {
        return std::nullopt;
    }
    m_elsewhere = true;
    return path;
}

bool TaskListKeeper::write()
{
    const std::uint64_t revision = m_tasks.revision();
    const std::uint64_t counts = m_tasks.countRevision();
    // Recorded before the attempt, so a failure is not retried in the very next second.
    m_triedRevision = revision;
    m_secondsSinceWrite = 0;
    try {
        saveAll();
        return true;
    } catch (const StoreWriteError &) { }
    if (!saveFallback())
        return false;
    // Counted as saved although it lies in the fallback file, so no further write happens until
    // something new changes; m_elsewhere makes the next regular write remove the fallback file.
    m_savedRevision = revision;
    m_savedCounts = counts;
    return true;
}

void TaskListKeeper::written()
{
    // Once the regular file holds the list, the copy at the fallback path is no longer needed.
    if (m_elsewhere) {
        if (const std::optional<std::string> path
            = m_fallbackPath ? m_fallbackPath() : std::nullopt)
            platform::removeFile(*path);
        m_elsewhere = false;
    }
    markSaved();
}

} // namespace lunor
