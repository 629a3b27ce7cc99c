// Shutting down, restarting, suspending or logging off through the desktop's login manager;
// a warning with a countdown first lets the user stop it.

#include "support/DesktopBus.h"
#include "support/OperationWindow.h"
#include "support/ParameterText.h"

#include <LunorPlugin.h>

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <optional>

namespace {

using namespace lunor::operations;

// Ties one login-manager action to the word that serves both as the radio button label and as the
// parameter's first field, plus the button's object name.
struct Action
{
    PowerAction action;
    const char16_t *word; // the parameter's first field, and the label in the dialog
    const char16_t *objectName;
};

// The first entry, PowerOff, is the choice Parameter checks by default.
const std::array<Action, 4> Actions { {
    { PowerAction::PowerOff, u"关机", u"poweroff" },
    { PowerAction::Reboot, u"重启", u"reboot" },
    { PowerAction::Suspend, u"待机", u"suspend" },
    { PowerAction::LogOff, u"注销", u"logoff" },
} };

constexpr int DefaultWarningSeconds = 30;
// Run enforces this limit as well as the spin box, because a parameter can reach Run without going
// through the dialog.
constexpr int MaximumWarningSeconds = 3600;

QString operationName()
{
    return text(u"关机、重启、待机或注销");
}

// A linear search over the four words. For example, "重启" gives Reboot, while an unknown word or a
// translated label gives nullopt.
std::optional<Action> actionNamed(const QString &word)
{
    for (const Action &action : Actions) {
        if (word == text(action.word))
            return action;
    }
    return std::nullopt;
}

// The countdown before the action; true when it ran out or the user chose to go ahead now.
bool warnBefore(const Action &action, int seconds)
{
    QDialog window(dialogParent(), Qt::Dialog | Qt::WindowStaysOnTopHint);
    window.setObjectName(text(u"powerWarning"));
    window.setWindowTitle(text(u"Lunor定时系统 - ") + text(action.word));
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(&window);
    label->setObjectName(text(u"countdown"));
    layout->addWidget(label);
    auto *buttons = new QDialogButtonBox(&window);
    auto *now = buttons->addButton(text(u"立即") + text(action.word), QDialogButtonBox::AcceptRole);
    now->setObjectName(text(u"now"));
    auto *cancel = buttons->addButton(text(u"取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(text(u"cancel"));
    // Cancel is the default button, so pressing Enter during the warning stops the action instead
    // of starting it.
    cancel->setDefault(true);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);

    // left is shared by reference with both lambdas. With seconds = 3, the label shows 3, then 2,
    // then 1, and the third tick reaches 0 and accepts, about three seconds after the dialog
    // opens.
    int left = seconds;
    const auto show = [&] {
        label->setText(text(u"计算机将在 ") + QString::number(left) + text(u" 秒后")
            + text(action.word) + text(u"。\n请保存您的工作；点“取消”可以停止。"));
    };
    show();
    // The timer is a local connected with the window as its context, so it fires only inside
    // exec() below and is gone once the function returns.
    QTimer timer;
    timer.setInterval(1000);
    QObject::connect(&timer, &QTimer::timeout, &window, [&] {
        if (--left <= 0)
            window.accept();
        else
            show();
    });
    timer.start();
    return window.exec() == QDialog::Accepted;
}

} // namespace

LUNOR_PLUGIN_EXPORT const char *LUNOR_PLUGIN_CALL GetName(void)
{
    return "关机、重启、待机或注销";
}

LUNOR_PLUGIN_EXPORT const char *LUNOR_PLUGIN_CALL Help(void)
{
    return "关机、重启、待机或注销：到时让计算机关机、重启、待机（挂起到内存），"
           "或者注销当前用户。\r\n"
           "执行前先倒计时提示（默认 30 秒），其间可以取消；提示时间设为 0 则直接执行。\r\n"
           "由系统的登录管理器（systemd-logind）执行，系统可能要求输入密码。";
}

// Builds radio buttons from Actions with the first one checked, plus a warning time of 0 to 3600
// seconds that starts at 30. Acceptance hands over two fields: the chosen word and the seconds.
LUNOR_PLUGIN_EXPORT bool LUNOR_PLUGIN_CALL Parameter(void)
{
    QDialog dialog(dialogParent());
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(text(u"到时：")));
    // The group lives on the stack for the whole exec() and keeps the radio buttons exclusive, so
    // exactly one choice is checked at the end.
    QButtonGroup group;
    auto *choices = new QHBoxLayout;
    for (const Action &action : Actions) {
        auto *button = new QRadioButton(text(action.word));
        button->setObjectName(text(action.objectName));
        group.addButton(button);
        choices->addWidget(button);
    }
    group.buttons().front()->setChecked(true);
    layout->addLayout(choices);
    auto *warningRow = new QHBoxLayout;
    auto *warning = new QSpinBox;
    warning->setObjectName(text(u"warning"));
    warning->setRange(0, MaximumWarningSeconds);
    warning->setValue(DefaultWarningSeconds);
    warning->setSuffix(text(u" 秒"));
    warningRow->addWidget(new QLabel(text(u"执行前提示：")));
    warningRow->addWidget(warning);
    warningRow->addStretch();
    layout->addLayout(warningRow);
    setUpParameterDialog(dialog, operationName(), content);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The button's text is the word itself, which actionNamed matches in Run. A label that
    // differed from the word would make the saved parameter unrecognisable.
    const QString word = group.checkedButton()->text();
    return handOver(encodeFields({ word, QString::number(warning->value()) }));
}

LUNOR_PLUGIN_EXPORT void LUNOR_RUN_CALL Run(const char *param)
{
    const DecodedFields fields = decodeFields(param ? param : "");
    // One field or two are accepted. With one field the seconds default to 0, so the action
    // happens without a warning.
    if (!fields.fields || fields.fields->isEmpty() || fields.fields->size() > 2) {
        reportDamagedParameter(operationName(),
            fields.fields ? text(u"应是“关机”“重启”“待机”或“注销”，后跟提示秒数") : fields.error);
        return;
    }
    const std::optional<Action> action = actionNamed(fields.fields->at(0));
    bool secondsOk = true;
    // A second field that is not a number clears secondsOk. For example, "abc" is reported as
    // damaged, and "30" gives a 30-second warning.
    const int seconds = fields.fields->size() == 2 ? fields.fields->at(1).toInt(&secondsOk) : 0;
    if (!action || !secondsOk || seconds < 0 || seconds > MaximumWarningSeconds) {
        reportDamagedParameter(operationName(),
            !action ? text(u"不认识的操作“") + fields.fields->at(0) + text(u"”")
                    : text(u"提示秒数应是 0 到 3600 的整数"));
        return;
    }
    // Cancelling the warning ends the run with no action and no report. With zero seconds the
    // action is requested directly, as Help describes.
    if (seconds > 0 && !warnBefore(*action, seconds))
        return;
    const BusError error = requestPowerAction(action->action);
    if (!error.isEmpty())
        reportFailure(operationName(), text(u"无法") + text(action->word) + text(u"：") + error);
}
