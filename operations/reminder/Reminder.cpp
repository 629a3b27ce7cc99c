// The reminder: the parameter is a message; when the task falls due the message is shown in a
// window until the user closes it.

#include "support/OperationWindow.h"
#include "support/ParameterText.h"

#include <LunorPlugin.h>

#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

namespace {

using namespace lunor::operations;

// The operation's name as a QString, used as the caption of parameter dialogs and of failure
// messages.
QString operationName()
{
    return text(u"提醒消息");
}

// The message window; returns when the user has closed it. Other tasks keep running meanwhile.
void showReminder(const QString &message)
{
    // The stay-on-top hint keeps the reminder above other windows while it waits.
    QDialog window(dialogParent(), Qt::Dialog | Qt::WindowStaysOnTopHint);
    window.setObjectName(text(u"reminderWindow"));
    window.setWindowTitle(text(u"Lunor定时系统 - 提醒"));
    window.setMinimumWidth(360);
    auto *layout = new QVBoxLayout(&window);
    auto *when = new QLabel(
        text(u"提醒时间：") + QTime::currentTime().toString(text(u"HH:mm:ss")), &window);
    auto *label = new QLabel(&window);
    label->setObjectName(text(u"message"));
    // Plain text so that a message containing tags or entities is shown exactly as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A parameter that decodes to an empty text still gets a visible line, since Parameter only
    // stops empty input at the dialog.
    label->setText(message.isEmpty() ? text(u"（没有消息）") : message);
    // The message larger than the window's other texts, whether its font is set in points or
    // in pixels.
    QFont font = label->font();
    // Qt reports a point size of -1 for a pixel-sized font; for example 10 points become 14, and
    // 15 pixels become 15 * 7 / 5 = 21.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.4);
    else
        font.setPixelSize(font.pixelSize() * 7 / 5);
    label->setFont(font);
    auto *close = new QPushButton(text(u"知道了"), &window);
    close->setObjectName(text(u"close"));
    close->setDefault(true);
    layout->addWidget(when);
    layout->addWidget(label, 1);
    layout->addWidget(close, 0, Qt::AlignRight);
    QObject::connect(close, &QPushButton::clicked, &window, &QDialog::accept);

    QEventLoop loop;
    QObject::connect(&window, &QDialog::finished, &loop, &QEventLoop::quit);
    // Shown modeless rather than run with exec; the local loop below waits for finished, which
    // both accept from the button and reject from closing the title bar emit.
    window.show();
    window.raise();
    window.activateWindow();
    loop.exec();
}

} // namespace

LUNOR_PLUGIN_EXPORT const char *LUNOR_PLUGIN_CALL GetName(void)
{
    return "提醒消息";
}

LUNOR_PLUGIN_EXPORT const char *LUNOR_PLUGIN_CALL Help(void)
{
    return "提醒消息：到时在一个窗口里显示您写下的消息，直到您点“知道了”关闭它。\r\n"
           "消息可以有多行，可以含任何文字、引号和空格。\r\n"
           "窗口打开时，其他任务照常计时和执行。";
}

LUNOR_PLUGIN_EXPORT bool LUNOR_PLUGIN_CALL Parameter(void)
{
    QDialog dialog(dialogParent());
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(text(u"到时显示的消息：")));
    auto *message = new QPlainTextEdit;
    message->setObjectName(text(u"message"));
    message->setTabChangesFocus(true);
    layout->addWidget(message);
    setUpParameterDialog(dialog, operationName(), content);
    dialog.resize(380, 240);
    // The lookup depends on setUpParameterDialog having already named the OK button "ok"; OK
    // starts disabled until the message has text, so no empty message is handed over.
    auto *ok = dialog.findChild<QPushButton *>(text(u"ok"));
    ok->setEnabled(false);
    QObject::connect(message, &QPlainTextEdit::textChanged, ok,
        [message, ok] { ok->setEnabled(!message->toPlainText().isEmpty()); });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return handOver(encodeText(message->toPlainText()));
}

LUNOR_PLUGIN_EXPORT void LUNOR_RUN_CALL Run(const char *param)
{
    // A null parameter decodes as an empty text; a parameter that fails to decode is reported
    // instead of shown.
    const Decoded message = decodeText(param ? param : "");
    if (!message.text) {
        reportDamagedParameter(operationName(), message.error);
        return;
    }
    showReminder(*message.text);
}
