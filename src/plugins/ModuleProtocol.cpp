/*
 * Encodes and decodes the helper protocol's frames. Message appends fields after a kind byte, and
 * frame puts the size in front. MessageReader walks a received payload from just after its kind
 * byte, and every field read passes through take's bounds check. Once a read fails, m_ok stays
 * false and later reads give empty values. takeFrame cuts whole frames off a stream buffer.
 */
#include "plugins/ModuleProtocol.h"

#include "platform/BoundedReader.h"

#include <string_view>
#include <utility>

namespace lunor::moduleprotocol {
namespace {

void appendLittleEndian(std::string &out, std::uint64_t value, int bytes)
{
    // Lowest byte first: the value 0x0102 written in 4 bytes gives 02 01 00 00.
    for (int index = 0; index < bytes; ++index)
        out.push_back(static_cast<char>((value >> (8 * index)) & 0xFFU));
}

} // namespace

Message::Message(Kind kind)
    : m_payload(1, static_cast<char>(kind))
{ }

Message &Message::add(bool value)
{
    m_payload.push_back(value ? '\1' : '\0');
    return *this;
}

Message &Message::add(std::uint64_t value)
{
    appendLittleEndian(m_payload, value, 8);
    return *this;
}

Message &Message::add(const std::string &text)
{
    appendLittleEndian(m_payload, text.size(), 4);
    m_payload += text;
    return *this;
}

std::string Message::frame() const
{
    std::string out;
    out.reserve(4 + m_payload.size());
    appendLittleEndian(out, m_payload.size(), 4);
    out += m_payload;
    return out;
}

// A zero-length payload has no kind byte, so the reader starts out broken.
MessageReader::MessageReader(std::string payload)
    : m_payload(std::move(payload))
    , m_ok(!m_payload.empty())
{ }

std::optional<Kind> MessageReader::kind() const
{
    if (m_payload.empty())
        return std::nullopt;
    return static_cast<Kind>(m_payload.front());
}

bool MessageReader::take(std::size_t bytes)
{
    // When m_ok is false the check stops before the subtraction. Comparing against the remaining
    // count, instead of adding bytes to m_position, cannot overflow even for a huge size read by
    // takeNumber(4).
    if (!m_ok || m_payload.size() - m_position < bytes) {
        m_ok = false;
        return false;
    }
    m_position += bytes;
    return true;
}

std::uint64_t MessageReader::takeNumber(unsigned width)
{
    if (!take(width))
        return 0;
    return platform::Decoder { m_payload }.get(m_position - width, width);
}

bool MessageReader::boolean()
{
    return take(1) && m_payload[m_position - 1] != '\0';
}

std::uint64_t MessageReader::number()
{
    return takeNumber(8);
}

std::string MessageReader::text()
{
    // A size that is not there leaves the message broken, and the take below refused.
    const auto size = static_cast<std::size_t>(takeNumber(4));
    if (!take(size))
        return {};
    return m_payload.substr(m_position - size, size);
}

std::uint32_t payloadSize(const char *fourBytes)
{
    return static_cast<std::uint32_t>(
        platform::Decoder { std::string_view(fourBytes, 4) }.get(0, 4));
}

std::optional<std::string> takeFrame(std::string &buffer, bool &broken)
{
    if (buffer.size() < 4)
        return std::nullopt;
    const std::uint32_t size = payloadSize(buffer.data());
    // The size is checked before the payload is waited for, so a bad size is reported at once
    // instead of waiting for bytes that may never come.
    if (!validPayloadSize(size)) {
        broken = true;
        return std::nullopt;
    }
    // A partial frame is left in the buffer untouched until more bytes arrive.
    if (buffer.size() - 4 < size)
        return std::nullopt;
    std::string payload = buffer.substr(4, size);
    buffer.erase(0, 4 + static_cast<std::size_t>(size));
    return payload;
}

} // namespace lunor::moduleprotocol
