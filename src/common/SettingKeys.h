#pragma once

// The keys of the configuration store's section "config" that more than one part of the
// program reads or writes: the settings windows, the main window's quick settings, the program
// and the plug-in host.
namespace lunor::keys {

// "经确认后执行操作": an operation asks before it runs.
inline constexpr char ConfirmBeforeRun[] = "CB_ok";
// "自动保存任务列表": the task list is read at start-up and saved when the program ends.
inline constexpr char AutoSave[] = "CB_save";

} // namespace lunor::keys
