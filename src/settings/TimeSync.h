#pragma once

#include "kelmu/DateTime.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lunor {

class IniStore;

// The default time server, set by the build.
const std::string &defaultTimeServer();

// The eight servers the time page offers: the default time server first, then public ones.
std::vector<std::string> timeServerList();

// What the time page edits: "CB_time" and "CB_timeser".
struct TimeSettings
{
    bool enabled = false;
    std::string server;
};
TimeSettings loadTimeSettings(const IniStore &config);
void saveTimeSettings(IniStore &config, const TimeSettings &settings);

// The daily attempt to set the clock from the time server, made when the main window shows:
// nothing when "CB_time" is off or "autotime" already holds today's date; otherwise
// `synchronise(host)` for the stored server, which throws on a failed exchange (an answer that
// never comes is no failure). Without a failure today's date (read from `today` after the
// exchange) is stored. Returns the message to show after a failure, naming the server.
// `storeOpen` tells after the exchange whether the store may still be used: the program may
// have ended while the exchange waited.
std::optional<std::string> dailyTimeSync(IniStore &config, const std::function<DateTime()> &today,
    const std::function<void(const std::string &host)> &synchronise,
    const std::function<bool()> &storeOpen);

} // namespace lunor
