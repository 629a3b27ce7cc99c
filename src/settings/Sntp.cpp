/*
 * Converts between TimePoint values, counted in microseconds since 1970, and 64-bit NTP timestamps
 * (seconds since 1900 in the high half, a binary fraction in the low half), and builds and checks
 * client packets. readReply checks a reply against the request's transmit timestamp and the build
 * time. clockOffset combines the reply's timestamps with the local send and arrival times.
 * Timestamps carry no era, so fromNtp places them by a pivot.
 */
#include "settings/Sntp.h"

#ifndef LUNOR_BUILD_DAY
#error "LUNOR_BUILD_DAY must give the build's day in seconds since 1970"
#endif

namespace lunor::sntp {
namespace {

// Seconds from 1900-01-01 to 1970-01-01.
constexpr std::int64_t UnixEpochInNtp = 2208988800LL;
constexpr std::int64_t EraSeconds = std::int64_t { 1 } << 32;

std::int64_t floorDivide(std::int64_t value, std::int64_t divisor)
{
    const std::int64_t quotient = value / divisor;
    // Rounds toward minus infinity where / rounds toward zero: -1 / 2 gives 0, and 0 × 2 > -1
    // turns that into -1.
    return quotient * divisor > value ? quotient - 1 : quotient;
}

std::uint64_t readTimestamp(std::span<const std::uint8_t> bytes, std::size_t at)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i)
        value = (value << 8) | bytes[at + i];
    return value;
}

void writeTimestamp(
    std::array<std::uint8_t, PacketSize> &packet, std::size_t at, std::uint64_t value)
{
    for (std::size_t i = 0; i < 8; ++i)
        packet[at + 7 - i] = static_cast<std::uint8_t>(value >> (8 * i));
}

constexpr std::size_t ReceiveAt = 32;
constexpr std::size_t TransmitAt = 40;
constexpr std::size_t OriginateAt = 24;

} // namespace

TimePoint buildTime()
{
    return TimePoint(std::chrono::seconds(LUNOR_BUILD_DAY));
}

std::uint64_t toNtp(TimePoint moment)
{
    const std::int64_t micros = moment.time_since_epoch().count();
    std::int64_t seconds = micros / 1000000;
    std::int64_t rest = micros % 1000000;
    // Example: -1 microsecond gives seconds 0 and rest -1, which become -1 and 999999, so the
    // fraction stays positive.
    if (rest < 0) {
        rest += 1000000;
        --seconds;
    }
    // Modulo 2^32: the era is implied by the value, as the protocol carries it.
    const auto ntpSeconds = static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(seconds + UnixEpochInNtp) & 0xffffffffU);
    const auto fraction
        = static_cast<std::uint32_t>((static_cast<std::uint64_t>(rest) << 32) / 1000000);
    return (std::uint64_t { ntpSeconds } << 32) | fraction;
}

TimePoint fromNtp(std::uint64_t timestamp, TimePoint pivot)
{
    // The era that puts the seconds within half an era of the pivot.
    const std::int64_t pivotSeconds
        = floorDivide(pivot.time_since_epoch().count(), 1000000) + UnixEpochInNtp;
    auto seconds = static_cast<std::int64_t>(timestamp >> 32);
    // Example: a pivot at 1970 gives pivotSeconds 2208988800; a timestamp with seconds 0 gets
    // floor((2208988800 + 2^31) / 2^32) = 1 era added, landing 2^32 seconds after 1900, in 2036
    // rather than 1900.
    seconds += floorDivide(pivotSeconds - seconds + EraSeconds / 2, EraSeconds) * EraSeconds;
    const std::uint64_t fraction = timestamp & 0xffffffffU;
    const auto micros = static_cast<std::int64_t>((fraction * 1000000) >> 32);
    return TimePoint(std::chrono::microseconds((seconds - UnixEpochInNtp) * 1000000 + micros));
}

std::array<std::uint8_t, PacketSize> makeRequest(std::uint64_t transmit)
{
    std::array<std::uint8_t, PacketSize> packet {};
    packet[0] = (0 << 6) | (Version << 3) | 3; // no leap warning, version 3, client mode
    writeTimestamp(packet, TransmitAt, transmit);
    return packet;
}

Reply readReply(
    std::span<const std::uint8_t> datagram, std::uint64_t requestTransmit, TimePoint earliest)
{
    Reply reply;
    if (datagram.size() < PacketSize) {
        reply.fault = ReplyFault::TooShort;
        return reply;
    }
    // All fields are read before any check, so receive and transmit are filled in even when the
    // reply is refused.
    const int leap = datagram[0] >> 6;
    const int version = (datagram[0] >> 3) & 7;
    const int mode = datagram[0] & 7;
    const int stratum = datagram[1];
    reply.receive = readTimestamp(datagram, ReceiveAt);
    reply.transmit = readTimestamp(datagram, TransmitAt);
    // Only the first failing test is reported. The last one places both server times with the
    // build time as pivot, so a timestamp from the half era before the build is refused.
    if (mode != 4)
        reply.fault = ReplyFault::NotServer;
    else if (version != Version)
        reply.fault = ReplyFault::WrongVersion;
    else if (leap == 3)
        reply.fault = ReplyFault::Unsynchronised;
    else if (stratum == 0)
        reply.fault = ReplyFault::KissOfDeath;
    else if (stratum > 15)
        reply.fault = ReplyFault::BadStratum;
    else if (reply.transmit == 0)
        reply.fault = ReplyFault::ZeroTransmit;
    else if (readTimestamp(datagram, OriginateAt) != requestTransmit)
        reply.fault = ReplyFault::WrongOrigin;
    else if (fromNtp(reply.receive, earliest) < earliest
        || fromNtp(reply.transmit, earliest) < earliest)
        reply.fault = ReplyFault::BeforeBuild;
    return reply;
}

std::chrono::microseconds clockOffset(
    TimePoint sent, const Reply &reply, TimePoint arrived, TimePoint pivot)
{
    const TimePoint received = fromNtp(reply.receive, pivot);
    const TimePoint transmitted = fromNtp(reply.transmit, pivot);
    // Example: sent at 0 s, received and transmitted at 10 s, arrived at 2 s gives (10 + 8) / 2 =
    // 9 s, the server 9 s ahead if the way out and back take equally long.
    return ((received - sent) + (transmitted - arrived)) / 2;
}

} // namespace lunor::sntp
