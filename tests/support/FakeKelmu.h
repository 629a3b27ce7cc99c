#pragma once

#include "kelmu/KelmuCore.h"
#include "kelmu/KelmuFunctions.h"

#include <string>

namespace lunor::test {

// Function library stand-in whose running time and idle time the test sets. The texts are
// deliberately simple so that tests can predict them.
class FakeKelmu final : public KelmuFunctions
{
public:
    int uptime = 0;
    int idle = 0;
    int openTimeCalls = 0;
    int noActionCalls = 0;

    int openTime() override
    {
        ++openTimeCalls;
        return uptime;
    }
    int noAction() override
    {
        ++noActionCalls;
        return idle;
    }
    std::string intToTime(int seconds) override { return "T" + std::to_string(seconds); }
    std::string getWeek(const DateTime &) override { return "W"; }
    // The library's own arithmetic: the time-of-day rule is part of what callers rely on.
    int timeDiff(double now, double target) override { return kelmu::secondsUntil(now, target); }
    std::string getFileVer(const std::string &) override { return "1.2.3.4"; }
    std::string getFileName(const std::string &url) override
    {
        return url.substr(url.rfind('/') + 1);
    }
};

} // namespace lunor::test
