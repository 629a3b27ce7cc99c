/*
 * Decides once a day whether to set the clock from a time server, and reads and writes the two
 * settings the time page edits. loadTimeSettings and saveTimeSettings use "CB_time" and
 * "CB_timeser" in section "config". dailyTimeSync reads the same keys plus "autotime", hands the
 * stored server to the caller's `synchronise`, and records the day only after an exchange that did
 * not throw. The helpers cut a moment down to its calendar day and compare two days.
 */
#include "settings/TimeSync.h"

#include "config/BuildConfig.h"
#include "platform/TextCodec.h"
#include "settings/IniStore.h"

#include <exception>

namespace lunor {
namespace {

// Copies only year, month and day into a fresh DateTime, so the time of day is never written to
// "autotime".
DateTime dateOf(const DateTime &moment)
{
    DateTime day;
    day.year = moment.year;
    day.month = moment.month;
    day.day = moment.day;
    return day;
}

bool sameDay(const DateTime &a, const DateTime &b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

} // namespace

const std::string &defaultTimeServer()
{
    static const std::string server = build::TimeServer;
    return server;
}

std::vector<std::string> timeServerList()
{
    static const char *const publicServers[]
        = { "pool.ntp.org", "cn.pool.ntp.org", "ntp.aliyun.com", "ntp.tencent.com",
              "time.cloudflare.com", "time.google.com", "time.windows.com", "time.apple.com" };
    // The default server always comes first. The loop skips a public name equal to it and stops at
    // eight entries. So a default of "pool.ntp.org" gives the default plus the seven other names,
    // and any other default gives the default plus the first seven.
    std::vector<std::string> servers { defaultTimeServer() };
    for (const char *server : publicServers) {
        if (servers.size() < 8 && server != defaultTimeServer())
            servers.emplace_back(server);
    }
    return servers;
}

TimeSettings loadTimeSettings(const IniStore &config)
{
    return { config.readBool("config", "CB_time", false),
        config.readString("config", "CB_timeser", defaultTimeServer()) };
}

void saveTimeSettings(IniStore &config, const TimeSettings &settings)
{
    config.writeBool("config", "CB_time", settings.enabled);
    config.writeString("config", "CB_timeser", settings.server);
}

std::optional<std::string> dailyTimeSync(IniStore &config, const std::function<DateTime()> &today,
    const std::function<void(const std::string &host)> &synchronise,
    const std::function<bool()> &storeOpen)
{
    if (!config.readBool("config", "CB_time", false))
        return std::nullopt;
    // A missing or unreadable day is no day: the attempt is made.
    const DateTime lastDay = config.readDate("config", "autotime", DateTime {});
    // A year of 0 counts as no stored day.
    if (lastDay.year != 0 && sameDay(lastDay, today()))
        return std::nullopt;
    try {
        synchronise(config.readString("config", "CB_timeser", defaultTimeServer()));
    } catch (const StoreWriteError &) {
        // A refused store write inside `synchronise` reaches the caller instead of becoming the
        // failure message. Any other exception counts as a failed exchange.
        throw;
    } catch (const std::exception &) {
        // The exchange may have waited until the program ended. Then the store is neither read nor
        // written, and no message is returned.
        if (!storeOpen())
            return std::nullopt;
        // The server is read again after the exchange, so the message names what the store holds
        // at that moment.
        const std::string server = config.readString("config", "CB_timeser", defaultTimeServer());
        return platform::utf8ToGbk("从服务器\"") + server + platform::utf8ToGbk("\"获取时间失败！");
    }
    if (!storeOpen())
        return std::nullopt;
    // `today` is asked again after the exchange, so an exchange that crossed midnight stores the
    // new day.
    config.writeDate("config", "autotime", dateOf(today()));
    return std::nullopt;
}

} // namespace lunor
