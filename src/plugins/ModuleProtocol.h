#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The messages between the program and its plug-in helper process, over the helper's
// standard input and output. A frame is the payload's size (32 bits, little-endian) followed
// by the payload: one byte naming the message, then its fields (a byte for a truth value,
// 64 bits little-endian for a number, a text as its size in 32 bits and its bytes).
//
// The program asks, the helper answers each request with exactly one reply, except Describe,
// which is answered with one Description per module and then DescribeEnd:
//
//   Open <path>                       Opened <loaded>
//   GetName / Help                    Text <found> <text>
//   Appearance <window> <x> <y> <width> <height> <style sheet>
//                                     (no reply; goes before Parameter and Run)
//   Parameter                         Choice <found> <chosen>
//   Run <parameter>                   Ran <found>
//   Describe <with help> <count> <path>...
//                                     Description <loaded> <named> <name> <helped> <help>
//                                     ... DescribeEnd
//
// When the program closes the helper's input, the helper frees its module and ends.
namespace lunor::moduleprotocol {

enum class Kind : char {
    Open = 'O',
    GetName = 'N',
    Help = 'H',
    Appearance = 'A',
    Parameter = 'P',
    Run = 'R',
    Describe = 'D',
    Opened = 'o',
    Text = 't',
    Choice = 'c',
    Ran = 'r',
    Description = 'd',
    DescribeEnd = 'e',
};

// The largest payload either side accepts; a longer one means the stream is broken.
constexpr std::uint32_t MaxPayloadBytes = 64U * 1024U * 1024U;

// Whether a frame may announce a payload of that size: an empty one or one beyond
// MaxPayloadBytes means the stream is broken.
constexpr bool validPayloadSize(std::uint32_t size)
{
    return size != 0 && size <= MaxPayloadBytes;
}

// Builds one frame.
class Message
{
public:
    explicit Message(Kind kind);
    Message &add(bool value);
    Message &add(std::uint64_t value);
    Message &add(const std::string &text);
    // The whole frame, size first.
    std::string frame() const;

private:
    std::string m_payload;
};

// Reads the fields of one payload in order. Reading past its end, or a field that does not
// fit, marks the message as broken and gives empty values.
class MessageReader
{
public:
    explicit MessageReader(std::string payload);

    std::optional<Kind> kind() const;
    bool boolean();
    std::uint64_t number();
    std::string text();
    // Whether every field read so far was there, and nothing is left over after the last.
    bool complete() const { return m_ok && m_position == m_payload.size(); }
    bool ok() const { return m_ok; }

private:
    bool take(std::size_t bytes);
    // The next `width` bytes as a little-endian number; 0 when they are not there.
    std::uint64_t takeNumber(unsigned width);

    std::string m_payload;
    std::size_t m_position = 1;
    bool m_ok;
};

// Takes the payload of the first whole frame off the front of `buffer`: nothing while the
// frame is incomplete. `broken` is set when the size announced is not a valid one (the stream
// cannot be trusted any more).
std::optional<std::string> takeFrame(std::string &buffer, bool &broken);

// The size field of a frame whose first four bytes are given.
std::uint32_t payloadSize(const char *fourBytes);

} // namespace lunor::moduleprotocol
