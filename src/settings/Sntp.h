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

// The start of the day (UTC) on which this program was built. No true time lies before it: the
// clock is never set to an earlier moment, and it tells which era a timestamp belongs to.
TimePoint buildTime();

// A 64-bit NTP timestamp: seconds since 1900 in the high half, the fraction in the low half.
// The seconds repeat every 2^32 seconds (about 136 years, an era); a timestamp stands for the
// moment of its value that lies nearest `pivot`, as RFC 4330 advises (section 3).
std::uint64_t toNtp(TimePoint moment);
TimePoint fromNtp(std::uint64_t timestamp, TimePoint pivot = buildTime());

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
    BeforeBuild, // its times lie before the program was built: the server's clock is wrong
};

struct Reply
{
    ReplyFault fault = ReplyFault::None;
    std::uint64_t receive = 0; // when the server got the request
    std::uint64_t transmit = 0; // when it sent the reply
};

// Reads a datagram that came from the server's address and port as the answer to the request
// sent with `requestTransmit`. Only a reply without a fault may set the clock; its times are
// read in the era nearest `earliest`, and none may lie before it.
Reply readReply(std::span<const std::uint8_t> datagram, std::uint64_t requestTransmit,
    TimePoint earliest = buildTime());

// How far the local clock is behind the server's: ((T2 - T1) + (T3 - T4)) / 2, from the
// request's departure T1, the server's receipt T2 and reply T3, and the reply's arrival T4.
// The server's times are read in the era nearest `pivot`.
std::chrono::microseconds clockOffset(
    TimePoint sent, const Reply &reply, TimePoint arrived, TimePoint pivot = buildTime());

} // namespace lunor::sntp
