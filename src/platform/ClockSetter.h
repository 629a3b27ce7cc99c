#pragma once

#include <chrono>

namespace lunor::platform {

// Setting the system's clock. The change is given as an offset from the clock's current
// reading, so that however long a confirmation takes, the clock ends where it should.
class ClockSetter
{
public:
    enum class Result {
        Set,
        // No right to set the clock: the system, the time service or the user refused.
        Refused,
    };

    virtual ~ClockSetter() = default;
    virtual Result shift(std::chrono::microseconds offset) = 0;
};

// Sets the clock directly where the process may; otherwise asks the system's time service,
// which may ask the user for consent (the wait keeps the event loop running).
ClockSetter &systemClockSetter();
// Only through the system's time service, never directly.
ClockSetter &timeServiceClockSetter();

} // namespace lunor::platform
