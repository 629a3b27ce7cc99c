#pragma once

#include "scheduler/TaskList.h"

namespace lunor {

class IniStore;

// The task list file "mission.mss": one section per row, named by the row's serial number,
// with the keys "1" to "8" (the row's texts) and "bool" (armed "1", stopped "0").
//
// Rows that share a serial number (possible after deletions) must not share a section: other
// readers of the format would give every such row the first one's texts. A row whose number an
// earlier row has already named a section with is written under the next free number above
// every row's number, with its own number in the key "0"; the load gives it that number back.
// Files that hold two sections of one name (as earlier versions wrote them) still load every
// section as a row of its own. The whole file is built in memory and replaces the old one in
// one atomic step; an empty list leaves no file.

// Throws StoreWriteError when the file cannot be written; the previous file then stays.
void liebiao_save(const TaskList &tasks, IniStore &missionIni);

// Appends one row per section of the file, in file order; a missing file adds nothing.
// When the file holds anything the rows do not carry (a line outside the rows' keys, a key
// twice, characters lost in decoding) or cannot be read at all, the store is told to keep a
// copy before the file is next replaced, so that the save never replaces it by less.
// Returns whether everything in the file became rows.
bool liebiao_load(TaskList &tasks, IniStore &missionIni);

} // namespace lunor
