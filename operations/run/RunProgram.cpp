// Running a program or command: the parameter is the program followed by its arguments, each
// one field; when the task falls due the program is started and left running on its own.

#include "support/OperationWindow.h"
#include "support/ParameterText.h"

#include <LunorPlugin.h>

#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

namespace {

using namespace lunor::operations;

QString operationName()
{
    return text(u"运行程序");
}

} // namespace

LUNOR_PLUGIN_EXPORT const char *LUNOR_PLUGIN_CALL GetName(void)
{
    return "运行程序";
}

LUNOR_PLUGIN_EXPORT const char *LUNOR_PLUGIN_CALL Help(void)
{
    return "运行程序：到时启动一个程序或命令，可以带参数。\r\n"
           "程序可以点“浏览…”选择，也可以直接输入（不带路径的命令在 PATH 里查找）。\r\n"
           "参数之间用空格分开；含空格的参数加双引号，如 \"我的 文件.txt\"；"
           "引号本身写作 \\\"，反斜杠写作 \\\\。\r\n"
           "要执行一行命令解释器命令，程序填 /bin/sh，参数填 -c \"命令\"。\r\n"
           "程序启动后自行运行，不等它结束。";
}

LUNOR_PLUGIN_EXPORT bool LUNOR_PLUGIN_CALL Parameter(void)
{
    QDialog dialog(dialogParent());
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    // An empty filter lets the file dialog show every file.
    QLineEdit *program = addFileRow(grid, 0,
        { text(u"程序："), text(u"program"), text(u"浏览…"), text(u"选择要运行的程序"), {} });
    auto *arguments = new QLineEdit;
    arguments->setObjectName(text(u"arguments"));
    auto *hint = new QLabel(text(u"参数用空格分开，含空格的参数加双引号。"));
    grid->addWidget(new QLabel(text(u"参数：")), 1, 0);
    grid->addWidget(arguments, 1, 1, 1, 2);
    grid->addWidget(hint, 2, 1, 1, 2);
    setUpParameterDialog(dialog, operationName(), content);
    dialog.resize(460, dialog.sizeHint().height());

    // Declared outside the check so that the fields of the last accepted parse are still there
    // when the dialog closes.
    DecodedFields split;
    const bool accepted = acceptedWhenValid(dialog, operationName(), [&] {
        split = splitFields(arguments->text());
        if (program->text().trimmed().isEmpty())
            return text(u"请填写要运行的程序。");
        if (!split.fields)
            return text(u"参数写得不对：") + split.error + text(u"。");
        return QString();
    });
    if (!accepted)
        return false;
    // The trimmed program becomes the first field: program /bin/sh with arguments -c "echo hi"
    // gives the fields /bin/sh, -c, echo hi, written back as /bin/sh -c "echo hi".
    return handOver(encodeFields(QStringList { program->text().trimmed() } + *split.fields));
}

LUNOR_PLUGIN_EXPORT void LUNOR_RUN_CALL Run(const char *param)
{
    const DecodedFields command = decodeFields(param ? param : "");
    // A parameter that does not decode, holds no field or starts with an empty program field is
    // reported as damaged, and nothing is started.
    if (!command.fields || command.fields->isEmpty() || command.fields->front().isEmpty()) {
        reportDamagedParameter(operationName(), command.fields ? text(u"没有程序") : command.error);
        return;
    }
    const QString program = command.fields->front();
    const QStringList arguments = command.fields->mid(1);
    // A program given by its path starts in its own folder; a command in the user's home.
    const QFileInfo file(program);
    // Only a program with a slash gets a working folder: /opt/tool/run.sh starts in /opt/tool, and
    // a relative bin/tool is resolved against the current directory; a bare command passes an
    // empty folder.
    const QString folder = program.contains(u'/') ? file.absolutePath() : QString();
    // Detached start: the program is not waited for, and a false result only means it could not be
    // launched.
    if (!QProcess::startDetached(program, arguments, folder))
        reportFailure(operationName(),
            text(u"无法启动“") + program + text(u"”。\n请检查程序是否存在、是否可以执行。"));
}
