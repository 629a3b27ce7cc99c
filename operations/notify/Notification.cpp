// A desktop notification: the parameter holds a title and a message; when the task falls due
// the desktop's notification service shows them.

#include "support/DesktopBus.h"
#include "support/OperationWindow.h"
#include "support/ParameterText.h"

#include <LunorPlugin.h>

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using namespace lunor::operations;

// Gives the name as a QString, for the dialog title and for error reports; it is the same text
// that GetName returns.
QString operationName()
{
    return text(u"桌面通知");
}

} // namespace

// Returns a string literal, so the pointer stays valid as long as the module is loaded.
LUNOR_PLUGIN_EXPORT const char *LUNOR_PLUGIN_CALL GetName(void)
{
    return "桌面通知";
}

LUNOR_PLUGIN_EXPORT const char *LUNOR_PLUGIN_CALL Help(void)
{
    return "桌面通知：到时在桌面的通知区域弹出一条通知，不打断手头的工作。\r\n"
           "填写标题和内容；内容可以有多行。\r\n"
           "桌面没有通知服务时，改用一个消息框显示。";
}

// Asks for a title and a message. OK stays enabled only while at least one of them has content;
// Cancel returns false, and acceptance hands over both fields encoded together.
LUNOR_PLUGIN_EXPORT bool LUNOR_PLUGIN_CALL Parameter(void)
{
    QDialog dialog(dialogParent());
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    // The title starts out filled in, so the rule below holds from the start. update runs only
    // when a text changes, not when the dialog opens.
    auto *title = new QLineEdit(text(u"Lunor定时系统"));
    title->setObjectName(text(u"title"));
    auto *body = new QPlainTextEdit;
    body->setObjectName(text(u"body"));
    // With this set, Tab moves to the next widget instead of typing a tab character into the
    // message.
    body->setTabChangesFocus(true);
    grid->addWidget(new QLabel(text(u"标题：")), 0, 0);
    grid->addWidget(title, 0, 1);
    grid->addWidget(new QLabel(text(u"内容：")), 1, 0, Qt::AlignTop);
    grid->addWidget(body, 1, 1);
    setUpParameterDialog(dialog, operationName(), content);
    dialog.resize(400, 240);
    // This is the OK button that setUpParameterDialog put into the dialog, found by its object
    // name.
    auto *ok = dialog.findChild<QPushButton *>(text(u"ok"));
    // The title is trimmed but the body is not. A title of only spaces with an empty body disables
    // OK, while a body of a single space enables it.
    const auto update = [title, body, ok] {
        ok->setEnabled(!title->text().trimmed().isEmpty() || !body->toPlainText().isEmpty());
    };
    QObject::connect(title, &QLineEdit::textChanged, ok, update);
    QObject::connect(body, &QPlainTextEdit::textChanged, ok, update);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The order is title, then body, which is the order Run reads them back in. Run accepts
    // exactly two fields.
    return handOver(encodeFields({ title->text(), body->toPlainText() }));
}

LUNOR_PLUGIN_EXPORT void LUNOR_RUN_CALL Run(const char *param)
{
    // A null parameter is decoded as an empty string. A decoding error is reported with the
    // decoder's own message, and a wrong field count with a fixed message.
    const DecodedFields fields = decodeFields(param ? param : "");
    if (!fields.fields || fields.fields->size() != 2) {
        reportDamagedParameter(
            operationName(), fields.fields ? text(u"应有标题和内容两项") : fields.error);
        return;
    }
    const QString &title = fields.fields->at(0);
    const QString &body = fields.fields->at(1);
    const BusError error = showNotification(title, body);
    // When the notification service fails, the report still carries the notification's text. Its
    // title is the notification's own title, or the operation name when that title is empty.
    if (!error.isEmpty()) {
        reportFailure(title.isEmpty() ? operationName() : title,
            body + text(u"\n\n（桌面通知服务不可用：") + error + text(u"）"));
    }
}
