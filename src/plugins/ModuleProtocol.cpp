#include "plugins/ModuleProtocol.h"

#include <utility>

namespace lunor::moduleprotocol {
namespace {

void appendLittleEndian(std::string &out, std::uint64_t value, int bytes)
{
    for (int index = 0; index < bytes; ++index)
        out.push_back(static_cast<char>((value >> (8 * index)) & 0xFFU));
}

std::uint64_t readLittleEndian(const char *in, int bytes)
{
    std::uint64_t value = 0;
    for (int index = bytes; index-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(in[index]);
    return value;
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
    if (!m_ok || m_payload.size() - m_position < bytes) {
        m_ok = false;
        return false;
    }
    m_position += bytes;
    return true;
}

bool MessageReader::boolean()
{
    return take(1) && m_payload[m_position - 1] != '\0';
}

std::uint64_t MessageReader::number()
{
    return take(8) ? readLittleEndian(m_payload.data() + m_position - 8, 8) : 0;
}

std::string MessageReader::text()
{
    if (!take(4))
        return {};
    const auto size
        = static_cast<std::size_t>(readLittleEndian(m_payload.data() + m_position - 4, 4));
    if (!take(size))
        return {};
    return m_payload.substr(m_position - size, size);
}

std::uint32_t payloadSize(const char *fourBytes)
{
    return static_cast<std::uint32_t>(readLittleEndian(fourBytes, 4));
}

std::optional<std::string> takeFrame(std::string &buffer, bool &broken)
{
    if (buffer.size() < 4)
        return std::nullopt;
    const std::uint32_t size = payloadSize(buffer.data());
    if (size == 0 || size > MaxPayloadBytes) {
        broken = true;
        return std::nullopt;
    }
    if (buffer.size() - 4 < size)
        return std::nullopt;
    std::string payload = buffer.substr(4, size);
    buffer.erase(0, 4 + static_cast<std::size_t>(size));
    return payload;
}

} // namespace lunor::moduleprotocol
