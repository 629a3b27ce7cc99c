// Locking the screen: the desktop's login manager locks the user's session.

#include "support/DesktopBus.h"
#include "support/OperationWindow.h"
#include "support/ParameterText.h"

#include <LunorPlugin.h>

#include <QDialog>
#include <QLabel>

namespace {

using namespace lunor::operations;

QString operationName()
{
    return text(u"锁定屏幕");
}

} // namespace

LUNOR_PLUGIN_EXPORT const char *LUNOR_PLUGIN_CALL GetName(void)
{
    return "锁定屏幕";
}

LUNOR_PLUGIN_EXPORT const char *LUNOR_PLUGIN_CALL Help(void)
{
    return "锁定屏幕：到时锁定您的桌面会话，回来时要输入密码才能继续使用。\r\n"
           "由系统的登录管理器（systemd-logind）锁屏；锁屏时其他任务照常执行。";
}

LUNOR_PLUGIN_EXPORT bool LUNOR_PLUGIN_CALL Parameter(void)
{
    QDialog dialog(dialogParent());
    auto *label = new QLabel(text(u"到时锁定屏幕。这个操作不需要其他设置。"));
    label->setObjectName(text(u"description"));
    setUpParameterDialog(dialog, operationName(), label);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The parameter only describes the task in the list; Run needs nothing from it.
    return handOver(encodeText(operationName()));
}

LUNOR_PLUGIN_EXPORT void LUNOR_RUN_CALL Run(const char *)
{
    const BusError error = lockSession();
    if (!error.isEmpty())
        reportFailure(operationName(), text(u"无法锁定屏幕：") + error);
}
