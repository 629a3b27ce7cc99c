/*
 * Runs the helper side of the protocol. serve reads one frame at a time from input, answer decodes
 * it, acts on the single current ModuleSession, and writes the reply to output. Open replaces the
 * session, and GetName, Help, Parameter and Run act on it. Appearance only stores the placement
 * that BeforeWindows receives before Parameter or Run. A malformed request, an unknown kind or a
 * failed write ends serving, and the last module is then freed.
 */
#include "plugins/ModuleServer.h"

#include "platform/HelperProcess.h"
#include "plugins/ModuleProtocol.h"

#include <utility>
#include <vector>

namespace lunor {

using moduleprotocol::Kind;
using moduleprotocol::Message;
using moduleprotocol::MessageReader;

ModuleServer::ModuleServer(InProcessModules &modules, BeforeWindows beforeWindows)
    : m_modules(modules)
    , m_beforeWindows(std::move(beforeWindows))
{ }

ModuleServer::~ModuleServer() = default;

void ModuleServer::serve(int input, int output)
{
    for (;;) {
        // A short read of the size or of the payload, such as closed input, ends the loop just as
        // an invalid size does.
        const std::optional<std::string> size = platform::readExactly(input, 4);
        if (!size)
            break;
        const std::uint32_t bytes = moduleprotocol::payloadSize(size->data());
        if (!moduleprotocol::validPayloadSize(bytes))
            break;
        const std::optional<std::string> payload = platform::readExactly(input, bytes);
        if (!payload || !answer(*payload, output))
            break;
    }
    // The session is released whether input ended or broke, so the module is freed before serve
    // returns.
    m_session.reset();
}

bool ModuleServer::answer(const std::string &payload, int output)
{
    MessageReader in(payload);
    const std::optional<Kind> kind = in.kind();
    if (!kind)
        return false;
    const auto reply
        = [output](const Message &message) { return platform::writeAll(output, message.frame()); };
    // A call without a loaded module finds no export.
    const bool loaded = m_session && m_session->loaded();

    switch (*kind) {
    case Kind::Open: {
        const std::string path = in.text();
        if (!in.complete())
            return false;
        // The old module is freed before the next one loads. The reply dereferences the result,
        // because open always returns a session even when nothing loaded.
        m_session.reset();
        m_session = m_modules.open(path);
        return reply(Message(Kind::Opened).add(m_session->loaded()));
    }
    case Kind::GetName:
    case Kind::Help: {
        // Without a loaded module the reply says "not found" (Missing), not Faulted.
        ModuleSession::Text text { ModuleCall::Missing, {} };
        if (loaded)
            text = *kind == Kind::GetName ? m_session->getName() : m_session->help();
        return reply(Message(Kind::Text).add(text.call == ModuleCall::Returned).add(text.text));
    }
    case Kind::Appearance:
        m_appearance.ownerWindow = in.number();
        m_appearance.x = static_cast<std::int64_t>(in.number());
        m_appearance.y = static_cast<std::int64_t>(in.number());
        m_appearance.width = static_cast<std::int64_t>(in.number());
        m_appearance.height = static_cast<std::int64_t>(in.number());
        m_appearance.styleSheet = in.text();
        // Appearance gets no reply, so a malformed one can only end serving.
        return in.complete();
    case Kind::Parameter: {
        ModuleSession::Choice choice { ModuleCall::Missing, false };
        if (loaded) {
            m_beforeWindows(m_appearance);
            choice = m_session->parameter();
        }
        return reply(
            Message(Kind::Choice).add(choice.call == ModuleCall::Returned).add(choice.chosen));
    }
    case Kind::Run: {
        const std::string parameter = in.text();
        if (!in.complete())
            return false;
        ModuleCall call = ModuleCall::Missing;
        if (loaded) {
            m_beforeWindows(m_appearance);
            call = m_session->run(parameter);
        }
        return reply(Message(Kind::Ran).add(call == ModuleCall::Returned));
    }
    case Kind::Describe: {
        const bool withHelp = in.boolean();
        const std::uint64_t count = in.number();
        std::vector<std::string> paths;
        // Stopping once the reader breaks keeps a huge count in a malformed message from looping.
        // The paths read so far are then dropped when complete fails.
        for (std::uint64_t index = 0; index < count && in.ok(); ++index)
            paths.push_back(in.text());
        if (!in.complete())
            return false;
        // The current module is freed first, so only one module is loaded at a time while
        // describing.
        m_session.reset();
        // Each module is reported as soon as it has been asked, so that the program knows
        // which one to skip when one of them ends this process or never answers.
        for (const std::string &path : paths) {
            const ModuleDescription description = m_modules.describeOne(path, withHelp);
            Message message(Kind::Description);
            message.add(description.loaded)
                .add(description.name.has_value())
                .add(description.name.value_or(std::string()))
                .add(description.help.has_value())
                .add(description.help.value_or(std::string()));
            if (!reply(message))
                return false;
        }
        // One Description per path in order, then DescribeEnd, lets the program match each reply
        // to its path.
        return reply(Message(Kind::DescribeEnd));
    }
    default:
        // Any other kind, including a reply kind sent by mistake, ends serving.
        return false;
    }
}

} // namespace lunor
