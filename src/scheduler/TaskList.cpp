/*
 * Keeps the task rows in a vector ordered by id and tells the observer about each change. Inserts
 * and removals are announced before and after the vector changes. Edits of texts, the running flag
 * and the picture only widen a pending range, which flushChanges reports as one rowsChanged.
 * remove flushes that range first, because the positions it names are about to shift.
 */
#include "scheduler/TaskList.h"

#include <algorithm>

namespace lunor {

std::optional<std::size_t> TaskList::positionOf(RowId id) const
{
    // Finds the first row whose id is at least `id`. With ids 2, 5 and 7, id 5 gives position 1,
    // which matches; id 4 also gives position 1, but that row's id is 5, so the result is nothing.
    // Id 0 wraps to the largest value and gives size(), so it also yields nothing.
    const std::size_t position = positionAfter(id - 1);
    if (position < m_rows.size() && m_rows[position].id == id)
        return position;
    return std::nullopt;
}

std::size_t TaskList::positionAfter(RowId id) const
{
    // Ids grow along the list, so the rows are sorted by id.
    const auto it = std::upper_bound(m_rows.begin(), m_rows.end(), id,
        [](RowId value, const Entry &entry) { return value < entry.id; });
    // With ids 2, 5 and 7 and a value of 5, upper_bound stops at 7, which is position 2.
    return static_cast<std::size_t>(it - m_rows.begin());
}

TaskList::RowId TaskList::append(TaskRow row)
{
    const std::size_t position = m_rows.size();
    if (m_observer)
        m_observer->rowsAboutToBeInserted(position, position);
    // m_nextId only grows, and clear does not reset it, so an id is never given out twice.
    const RowId id = m_nextId++;
    m_rows.push_back({ id, std::move(row) });
    ++m_revision;
    if (m_observer)
        m_observer->rowsInserted();
    return id;
}

void TaskList::append(std::vector<TaskRow> rows)
{
    // Without this check, first + rows.size() - 1 would name a range that ends before it starts.
    if (rows.empty())
        return;
    const std::size_t first = m_rows.size();
    if (m_observer)
        m_observer->rowsAboutToBeInserted(first, first + rows.size() - 1);
    m_rows.reserve(m_rows.size() + rows.size());
    for (TaskRow &row : rows)
        m_rows.push_back({ m_nextId++, std::move(row) });
    ++m_revision;
    if (m_observer)
        m_observer->rowsInserted();
}

void TaskList::remove(std::size_t position)
{
    // A position past the end is ignored without any report.
    if (position >= m_rows.size())
        return;
    // Changes gathered so far refer to positions that are about to move.
    flushChanges();
    if (m_observer)
        m_observer->rowsAboutToBeRemoved(position, position);
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(position));
    ++m_revision;
    if (m_observer)
        m_observer->rowsRemoved();
}

void TaskList::clear()
{
    if (m_rows.empty())
        return;
    // Pending changes are dropped, since every row they name is about to go.
    m_changedFirst.reset();
    if (m_observer)
        m_observer->rowsAboutToBeRemoved(0, m_rows.size() - 1);
    m_rows.clear();
    ++m_revision;
    if (m_observer)
        m_observer->rowsRemoved();
}

void TaskList::setText(std::size_t position, TaskField field, std::string text)
{
    // The position must be below size(); nothing checks it.
    std::string &current = m_rows[position].row.text(field);
    if (current == text)
        return;
    current = std::move(text);
    if (field == TaskField::Counter || field == TaskField::RemainingText)
        ++m_countRevision;
    else
        ++m_revision;
    markChanged(position);
}

void TaskList::setRunning(std::size_t position, bool running)
{
    bool &current = m_rows[position].row.Running;
    if (current == running)
        return;
    current = running;
    ++m_revision;
    markChanged(position);
}

void TaskList::setRowImage(std::size_t position, int image)
{
    int &current = m_rows[position].row.RowImage;
    if (current == image)
        return;
    current = image;
    markChanged(position);
}

void TaskList::markChanged(std::size_t position)
{
    // The first change sets both ends, and later ones only widen the range. Changes at 4, then 2,
    // then 6 give 2 to 6, which also reports the unchanged rows 3 and 5.
    if (!m_changedFirst) {
        m_changedFirst = position;
        m_changedLast = position;
        return;
    }
    m_changedFirst = std::min(*m_changedFirst, position);
    m_changedLast = std::max(m_changedLast, position);
}

void TaskList::flushChanges()
{
    if (!m_changedFirst)
        return;
    const std::size_t first = *m_changedFirst;
    // The last position is cut back to the final row, and nothing is reported for an empty list or
    // for a range that starts beyond the last row.
    const std::size_t last = std::min(m_changedLast, m_rows.empty() ? 0 : m_rows.size() - 1);
    m_changedFirst.reset();
    if (m_observer && !m_rows.empty() && first <= last)
        m_observer->rowsChanged(first, last);
}

} // namespace lunor
