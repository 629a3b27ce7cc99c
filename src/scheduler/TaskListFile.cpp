#include "scheduler/TaskListFile.h"

#include "settings/IniStore.h"

#include <charconv>
#include <string_view>
#include <unordered_set>

namespace lunor {
namespace {

const char *const FieldKeys[TaskFieldCount] = { "1", "2", "3", "4", "5", "6", "7", "8" };
// The row's own number, written only into a section that had to take another name.
constexpr std::string_view SerialKey = "0";
constexpr long long LargestCountedNumber = 1'000'000'000;

// The running flag reads like a Boolean of the store: a whole number, decimal or hexadecimal
// after 0x; non-zero is true; missing or not a number is false.
bool readRunning(const std::vector<std::pair<std::string, std::string>> &entries)
{
    for (const auto &[key, value] : entries) {
        if (!equalNamesIgnoringCase(key, "Bool"))
            continue;
        std::string_view text = value;
        bool negative = false;
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
            negative = text.front() == '-';
            text.remove_prefix(1);
        }
        int base = 10;
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            base = 16;
            text.remove_prefix(2);
        }
        long long number = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), number, base);
        if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
            return false;
        return (negative ? -number : number) != 0;
    }
    return false;
}

// The store trims spaces around a value and removes one pair of surrounding quotes when it
// reads. A row text that would lose something that way is written inside one more pair of
// quotes, which the read takes off again, so every text comes back as it was saved.
std::string protectedValue(const std::string &text)
{
    if (text.empty())
        return text;
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    const bool quoted = text.size() >= 2 && text.front() == text.back()
        && (text.front() == '"' || text.front() == '\'');
    if (isBlank(text.front()) || isBlank(text.back()) || quoted)
        return '"' + text + '"';
    return text;
}

// The section name of each row: its serial number, unless an earlier row has that name
// already; such a row gets the next free number above every row's number instead, and keeps
// its own number under SerialKey. Readers that take the first section of a name then still
// find every row with its own texts.
std::vector<std::string> sectionNames(const TaskList &tasks)
{
    std::vector<std::string> serialNames;
    serialNames.reserve(tasks.size());
    long long highest = 0;
    for (std::size_t position = 0; position < tasks.size(); ++position) {
        const std::string &serial = tasks.row(position).SerialNo;
        serialNames.push_back(comparableName(serial));
        long long number = 0;
        const auto [end, error]
            = std::from_chars(serial.data(), serial.data() + serial.size(), number);
        // Numbers the task entry gives are row counts; a huge one from an edited file is no
        // place to count on from.
        if (error == std::errc() && end == serial.data() + serial.size() && number > highest
            && number < LargestCountedNumber)
            highest = number;
    }
    const std::unordered_set<std::string> taken(serialNames.begin(), serialNames.end());
    std::vector<std::string> names;
    names.reserve(tasks.size());
    std::unordered_set<std::string> used;
    long long next = highest + 1;
    for (std::size_t position = 0; position < tasks.size(); ++position) {
        std::string name = tasks.row(position).SerialNo;
        std::string comparable = serialNames[position];
        while (!used.insert(comparable).second) {
            do
                name = std::to_string(next++);
            while (taken.contains(name));
            comparable = name;
        }
        names.push_back(std::move(name));
    }
    return names;
}

// Whether a section holds nothing but the row's keys, each once, and no zero byte (which the
// save would end the text at).
bool rowKeepsEverything(const IniDocument::Section &section)
{
    if (section.name.find('\0') != std::string::npos)
        return false;
    bool seen[TaskFieldCount + 2] = {};
    for (const auto &[key, value] : section.entries) {
        int slot = -1;
        for (int field = 0; field < TaskFieldCount; ++field) {
            if (key == FieldKeys[field])
                slot = field;
        }
        if (equalNamesIgnoringCase(key, "bool"))
            slot = TaskFieldCount;
        if (key == SerialKey)
            slot = TaskFieldCount + 1;
        if (slot < 0 || seen[slot] || value.find('\0') != std::string::npos)
            return false;
        seen[slot] = true;
    }
    return true;
}

} // namespace

void liebiao_save(const TaskList &tasks, IniStore &missionIni)
{
    if (tasks.empty()) {
        missionIni.removeFile();
        return;
    }
    IniDocument document;
    std::vector<std::pair<std::string, std::string>> entries(TaskFieldCount + 1);
    for (int field = 0; field < TaskFieldCount; ++field)
        entries[field].first = FieldKeys[field];
    entries[TaskFieldCount].first = "bool";
    const std::vector<std::string> names = sectionNames(tasks);
    for (std::size_t position = 0; position < tasks.size(); ++position) {
        const TaskRow &row = tasks.row(position);
        for (int field = 0; field < TaskFieldCount; ++field)
            entries[field].second = protectedValue(row.texts[field]);
        entries[TaskFieldCount].second = row.Running ? "1" : "0";
        if (names[position] == row.SerialNo) {
            document.appendSection(row.SerialNo, entries);
            continue;
        }
        auto renamed = entries;
        renamed.emplace(renamed.begin(), SerialKey, protectedValue(row.SerialNo));
        document.appendSection(names[position], renamed);
    }
    missionIni.writeDocument(document);
}

bool liebiao_load(TaskList &tasks, IniStore &missionIni)
{
    const IniDocument document = missionIni.readDocument();
    bool complete = !missionIni.lastReadFailed() && !document.decodedWithLoss()
        && !document.hasLinesOutsideEntries();
    std::vector<TaskRow> rows;
    for (const IniDocument::Section &section : document.sections()) {
        complete = complete && rowKeepsEverything(section);
        TaskRow row;
        row.SerialNo = section.name;
        for (const auto &[key, value] : section.entries) {
            if (key == SerialKey) {
                row.SerialNo = value;
                break;
            }
        }
        for (int field = 0; field < TaskFieldCount; ++field) {
            for (const auto &[key, value] : section.entries) {
                if (key == FieldKeys[field]) {
                    row.texts[field] = value;
                    break;
                }
            }
        }
        row.Running = readRunning(section.entries);
        row.RowImage = row.Running ? 0 : 1;
        rows.push_back(std::move(row));
    }
    tasks.append(std::move(rows));
    if (!complete)
        missionIni.keepCopyBeforeNextChange();
    return complete;
}

} // namespace lunor
