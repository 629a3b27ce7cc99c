// Opening a file, folder or web address with the desktop's default application for it.

#include "support/OperationWindow.h"
#include "support/ParameterText.h"

#include <LunorPlugin.h>

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

namespace {

using namespace lunor::operations;

// Gives the name as a QString, for the dialog title and for the reports Run makes; it is the same
// text that GetName returns.
QString operationName()
{
    return text(u"打开文件或网址");
}

// What the user wrote as a URL: a path (also "~/..."), an address with its scheme, or an
// address without one ("www.example.com").
QUrl targetUrl(const QString &target)
{
    // An absolute path such as "/tmp/a.txt" becomes a file URL directly, without going through URL
    // parsing.
    if (target.startsWith(u'/'))
        return QUrl::fromLocalFile(target);
    // mid(1) drops only the tilde: with a home of "/home/u", "~/a.txt" becomes "/home/u/a.txt".
    // "~user" does not match this test and falls through to the cases below.
    if (target == u"~" || target.startsWith(text(u"~/")))
        return QUrl::fromLocalFile(QDir::homePath() + target.mid(1));
    QUrl url(target, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty())
        return url;
    return QUrl::fromUserInput(target);
}

} // namespace

LUNOR_PLUGIN_EXPORT const char *LUNOR_PLUGIN_CALL GetName(void)
{
    return "打开文件或网址";
}

LUNOR_PLUGIN_EXPORT const char *LUNOR_PLUGIN_CALL Help(void)
{
    return "打开文件或网址：到时用桌面为它设定的默认程序打开一个文件、文件夹或网址。\r\n"
           "可以点“选择文件…”，也可以直接输入路径或网址，如 https://www.example.com。";
}

// Offers a single row for a path or an address, with a file-choosing button. The dialog is 460
// wide and takes its height from its size hint.
LUNOR_PLUGIN_EXPORT bool LUNOR_PLUGIN_CALL Parameter(void)
{
    QDialog dialog(dialogParent());
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    QLineEdit *target = addFileRow(grid, 0,
        { text(u"文件或网址："), text(u"target"), text(u"选择文件…"), text(u"选择要打开的文件"),
            {} });
    setUpParameterDialog(dialog, operationName(), content);
    dialog.resize(460, dialog.sizeHint().height());
    // The check returns a message for a blank target and an empty string otherwise, and the dialog
    // is accepted only in that second case.
    const bool accepted = acceptedWhenValid(dialog, operationName(), [target] {
        return target->text().trimmed().isEmpty() ? text(u"请填写要打开的文件或网址。") : QString();
    });
    if (!accepted)
        return false;
    // The text is trimmed here, so leading and trailing spaces never reach Run, which does not
    // trim again.
    return handOver(encodeText(target->text().trimmed()));
}

LUNOR_PLUGIN_EXPORT void LUNOR_RUN_CALL Run(const char *param)
{
    // A missing or empty target is reported as a damaged parameter. The message is the decoder's
    // error, or "没有目标" when decoding worked but the text is empty.
    const Decoded target = decodeText(param ? param : "");
    if (!target.text || target.text->isEmpty()) {
        reportDamagedParameter(operationName(), target.text ? text(u"没有目标") : target.error);
        return;
    }
    const QUrl url = targetUrl(*target.text);
    // A local file is checked for existence first, so a missing file gets its own message with the
    // expanded path; for example, "~/gone.txt" is reported under the home folder's full path.
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) {
        reportFailure(operationName(), text(u"找不到“") + url.toLocalFile() + text(u"”。"));
        return;
    }
    // Any other failure quotes the target as the user wrote it, not the resolved URL.
    if (!url.isValid() || !QDesktopServices::openUrl(url))
        reportFailure(operationName(), text(u"无法打开“") + *target.text + text(u"”。"));
}
