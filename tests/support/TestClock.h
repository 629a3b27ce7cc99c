#pragma once

#include "kelmu/DateTime.h"
#include "platform/Clock.h"

namespace lunor::test {

// A clock that stands still until the test moves it: seconds pass without waiting.
class TestClock final : public platform::Clock
{
public:
    DateTime current { 2008, 12, 20, 14, 30, 5, 0 };

    platform::LocalTime now() override
    {
        return { current.year, current.month, current.day, current.hour, current.minute,
            current.second, current.millisecond };
    }
    // Moves the clock on by whole seconds (back for a negative count).
    void advance(long long seconds)
    {
        const int millisecond = current.millisecond;
        current = DateTime::fromWallSeconds(current.wallSeconds() + seconds);
        current.millisecond = millisecond;
    }
};

} // namespace lunor::test
