#include "plugins/HelperModules.h"

#include "plugins/ModuleProtocol.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <utility>

namespace lunor {
namespace {

using moduleprotocol::Kind;
using moduleprotocol::Message;
using moduleprotocol::MessageReader;

// How long a helper whose use has ended may take to free its module and end by itself.
constexpr int FreeingMilliseconds = 2000;

// One helper process and the frames it sends back.
class HelperChannel
{
public:
    explicit HelperChannel(const std::string &helper)
        : m_process(std::make_unique<QProcess>())
    {
        // What a module prints goes where the program's own messages go; the replies come
        // on a channel of their own.
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->start(QString::fromStdString(helper), {});
        m_started = m_process->waitForStarted();
    }

    ~HelperChannel()
    {
        if (m_process->state() == QProcess::NotRunning)
            return;
        // The helper frees its module and ends once its input is closed; one that does not
        // is ended. The caller does not wait for either.
        QProcess *process = m_process.release();
        process->closeWriteChannel();
        process->setParent(QCoreApplication::instance());
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        QTimer::singleShot(FreeingMilliseconds, process, [process] { process->kill(); });
    }

    HelperChannel(const HelperChannel &) = delete;
    HelperChannel &operator=(const HelperChannel &) = delete;

    bool started() const { return m_started; }
    // Whether a wait ended because the program is ending: no further wait can be served.
    bool abandoned() const { return m_abandoned; }

    void send(const Message &message)
    {
        const std::string frame = message.frame();
        m_process->write(frame.data(), static_cast<qint64>(frame.size()));
    }

    // Waits for the next reply in a nested event loop. Nothing when the helper ended, sent
    // something that is not a reply, took longer than `limit`, or the program is ending; the
    // helper is then ended for good.
    std::optional<std::string> await(std::optional<std::chrono::milliseconds> limit)
    {
        for (;;) {
            // A reply that came in time counts, also when the wait could end only later (a
            // pass ran inside it meanwhile, and the time limit passed there).
            m_buffer += m_process->readAllStandardOutput().toStdString();
            bool broken = false;
            if (std::optional<std::string> payload = moduleprotocol::takeFrame(m_buffer, broken))
                return payload;
            if (broken || m_process->state() == QProcess::NotRunning)
                return end();

            QEventLoop loop;
            bool woken = false;
            bool late = false;
            const auto wake = [&loop, &woken] {
                woken = true;
                loop.quit();
            };
            const auto connections = {
                QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, &loop, wake),
                QObject::connect(m_process.get(), &QProcess::finished, &loop, wake),
                QObject::connect(m_process.get(), &QProcess::errorOccurred, &loop, wake),
            };
            QTimer timer;
            timer.setSingleShot(true);
            if (limit) {
                QObject::connect(&timer, &QTimer::timeout, &loop, [&loop, &late] {
                    late = true;
                    loop.quit();
                });
                timer.start(*limit);
            }
            loop.exec();
            for (const auto &connection : connections)
                QObject::disconnect(connection);
            if (late || !woken) {
                m_buffer += m_process->readAllStandardOutput().toStdString();
                if (std::optional<std::string> payload
                    = moduleprotocol::takeFrame(m_buffer, broken))
                    return payload;
                // Too late, or neither the helper nor the time limit ended the wait: the
                // program is ending.
                m_abandoned = !late;
                return end();
            }
            if (limit)
                limit = std::chrono::milliseconds(std::max(timer.remainingTime(), 1));
        }
    }

private:
    std::optional<std::string> end()
    {
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(FreeingMilliseconds);
        }
        return std::nullopt;
    }

    std::unique_ptr<QProcess> m_process;
    std::string m_buffer;
    bool m_started = false;
    bool m_abandoned = false;
};

// While a module's parameter dialog is open, the program's windows take no input, as they
// took none while the dialog was modal within the program: a second click on the button that
// opened it, or a close of the window it belongs to, is not taken meanwhile. They still paint,
// the timer's passes go on, and a box that the program opens meanwhile can be answered.
class InputBlocker final : public QObject
{
public:
    InputBlocker()
    {
        if (QCoreApplication *application = QCoreApplication::instance())
            application->installEventFilter(this);
    }
    ~InputBlocker() override
    {
        if (QCoreApplication *application = QCoreApplication::instance())
            application->removeEventFilter(this);
    }
    InputBlocker(const InputBlocker &) = delete;
    InputBlocker &operator=(const InputBlocker &) = delete;

protected:
    static bool blocked(QObject *watched)
    {
        return watched->isWidgetType() && !static_cast<QWidget *>(watched)->window()->isModal();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
            if (blocked(watched)) {
                if (event->type() == QEvent::MouseButtonPress)
                    QApplication::beep();
                return true;
            }
            return false;
        case QEvent::Close:
            if (blocked(watched) && event->spontaneous()) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return false;
        }
    }
};

class HelperSession final : public ModuleSession
{
public:
    HelperSession(const std::string &helper, const std::string &path,
        std::chrono::milliseconds limit, QWidget *owner)
        : m_limit(limit)
        , m_owner(owner)
    {
        if (path.empty())
            return;
        m_channel = std::make_unique<HelperChannel>(helper);
        if (m_channel->started()) {
            m_channel->send(Message(Kind::Open).add(path));
            if (const std::optional<std::string> reply = m_channel->await(m_limit)) {
                MessageReader in(*reply);
                m_loaded = in.kind() == Kind::Opened && in.boolean() && in.complete();
            }
        }
        if (!m_loaded)
            m_channel.reset();
    }

    bool loaded() const override { return m_loaded; }

    Text getName() override { return askText(Kind::GetName); }
    Text help() override { return askText(Kind::Help); }

    Choice parameter() override
    {
        sendAppearance();
        std::optional<MessageReader> reply;
        {
            const InputBlocker blocker;
            reply = ask(Message(Kind::Parameter), std::nullopt);
        }
        // Focus goes back to the window the dialog belonged to, as it would within one process.
        if (m_owner && m_owner->isVisible())
            m_owner->activateWindow();
        if (!reply || reply->kind() != Kind::Choice)
            return { fault(), false };
        MessageReader in = *reply;
        const bool found = in.boolean();
        const bool chosen = in.boolean();
        if (!in.complete())
            return { fault(), false };
        return { found ? ModuleCall::Returned : ModuleCall::Missing, chosen };
    }

    ModuleCall run(const std::string &parameter) override
    {
        sendAppearance();
        const std::optional<MessageReader> reply
            = ask(Message(Kind::Run).add(parameter), std::nullopt);
        if (!reply || reply->kind() != Kind::Ran)
            return fault();
        MessageReader in = *reply;
        const bool found = in.boolean();
        if (!in.complete())
            return fault();
        return found ? ModuleCall::Returned : ModuleCall::Missing;
    }

private:
    std::optional<MessageReader> ask(
        const Message &request, std::optional<std::chrono::milliseconds> limit)
    {
        if (!m_channel)
            return std::nullopt;
        m_channel->send(request);
        std::optional<std::string> reply = m_channel->await(limit);
        if (!reply)
            return std::nullopt;
        return MessageReader(std::move(*reply));
    }

    Text askText(Kind kind)
    {
        const std::optional<MessageReader> reply = ask(Message(kind), m_limit);
        if (!reply || reply->kind() != Kind::Text)
            return { fault(), {} };
        MessageReader in = *reply;
        const bool found = in.boolean();
        std::string text = in.text();
        if (!in.complete())
            return { fault(), {} };
        return { found ? ModuleCall::Returned : ModuleCall::Missing, std::move(text) };
    }

    // The module's windows belong to the owner's window while it is on screen, and wear the
    // program's skin. Only an X11 window can be named to another process.
    void sendAppearance()
    {
        if (!m_channel)
            return;
        std::uint64_t window = 0;
        QRect place;
        if (m_owner && m_owner->isVisible() && QGuiApplication::platformName() == u"xcb") {
            window = static_cast<std::uint64_t>(m_owner->window()->winId());
            place = m_owner->window()->geometry();
        }
        const auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
        const QString styleSheet = application ? application->styleSheet() : QString();
        m_channel->send(Message(Kind::Appearance)
                            .add(window)
                            .add(static_cast<std::uint64_t>(place.x()))
                            .add(static_cast<std::uint64_t>(place.y()))
                            .add(static_cast<std::uint64_t>(place.width()))
                            .add(static_cast<std::uint64_t>(place.height()))
                            .add(styleSheet.toStdString()));
    }

    ModuleCall fault()
    {
        m_channel.reset();
        return ModuleCall::Faulted;
    }

    std::chrono::milliseconds m_limit;
    QWidget *m_owner;
    std::unique_ptr<HelperChannel> m_channel;
    bool m_loaded = false;
};

std::optional<ModuleDescription> readDescription(const std::string &payload)
{
    MessageReader in(payload);
    if (in.kind() != Kind::Description)
        return std::nullopt;
    ModuleDescription description;
    description.loaded = in.boolean();
    const bool named = in.boolean();
    std::string name = in.text();
    const bool helped = in.boolean();
    std::string help = in.text();
    if (!in.complete())
        return std::nullopt;
    if (named)
        description.name = std::move(name);
    if (helped)
        description.help = std::move(help);
    return description;
}

} // namespace

HelperModules::HelperModules(
    std::string helper, std::function<QWidget *()> owner, std::chrono::milliseconds limit)
    : m_helper(std::move(helper))
    , m_owner(std::move(owner))
    , m_limit(limit)
{ }

std::unique_ptr<ModuleSession> HelperModules::open(const std::string &path)
{
    return std::make_unique<HelperSession>(m_helper, path, m_limit, m_owner ? m_owner() : nullptr);
}

std::vector<ModuleDescription> HelperModules::describe(
    const std::vector<std::string> &paths, bool withHelp)
{
    std::vector<ModuleDescription> descriptions(paths.size());
    std::size_t next = 0;
    while (next < paths.size()) {
        HelperChannel channel(m_helper);
        if (!channel.started())
            break; // no helper at all: none of the rest loads
        Message request(Kind::Describe);
        request.add(withHelp).add(static_cast<std::uint64_t>(paths.size() - next));
        for (std::size_t index = next; index < paths.size(); ++index)
            request.add(paths[index]);
        channel.send(request);
        for (;;) {
            const std::optional<std::string> reply = channel.await(m_limit);
            if (reply && MessageReader(*reply).kind() == Kind::DescribeEnd) {
                next = paths.size();
                break;
            }
            // The program is ending: the rest stays undescribed, without a helper each.
            if (channel.abandoned())
                return descriptions;
            const std::optional<ModuleDescription> description
                = reply ? readDescription(*reply) : std::nullopt;
            if (!description) {
                // The module being asked ended the helper or did not answer in time: it is
                // skipped, and a fresh helper goes on with the next one.
                ++next;
                break;
            }
            descriptions[next++] = *description;
        }
    }
    return descriptions;
}

} // namespace lunor
