#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

// The packets of the Simple Network Time Protocol (RFC 4330) as this program's client uses
// them: one request in client mode, version 3, and the checks a reply must pass before it may
// set the clock.
namespace lunor::sntp {

inline constexpr std::uint16_t ServerPort = 123;
inline constexpr std::size_t PacketSize = 48;
inline constexpr int Version = 3;

using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

// A 64-bit NTP timestamp: seconds since 1900 in the high half, the fraction in the low half.
// Seconds below 2^31 count from 2036 on (the next era), as RFC 4330 advises.
std::uint64_t toNtp(TimePoint moment);
TimePoint fromNtp(std::uint64_t timestamp);

// A request whose transmit timestamp is `transmit`; the reply must echo it.
std::array<std::uint8_t, PacketSize> makeRequest(std::uint64_t transmit);

enum class ReplyFault {
    None,
    TooShort, // fewer than 48 bytes
    NotServer, // the mode is not "server"
    WrongVersion, // not the version of the request
    Unsynchronised, // leap indicator 3: the server's clock is not set
    KissOfDeath, // stratum 0
    BadStratum, // stratum above 15
    ZeroTransmit, // the server gave no time
    WrongOrigin, // it does not answer our request
};

struct Reply
{
    ReplyFault fault = ReplyFault::None;
    std::uint64_t receive = 0; // when the server got the request
    std::uint64_t transmit = 0; // when it sent the reply
};

// Reads a datagram that came from the server's address and port as the answer to the request
// sent with `requestTransmit`. Only a reply without a fault may set the clock.
Reply readReply(std::span<const std::uint8_t> datagram, std::uint64_t requestTransmit);

// How far the local clock is behind the server's: ((T2 - T1) + (T3 - T4)) / 2, from the
// request's departure T1, the server's receipt T2 and reply T3, and the reply's arrival T4.
std::chrono::microseconds clockOffset(TimePoint sent, const Reply &reply, TimePoint arrived);

} // namespace lunor::sntp
