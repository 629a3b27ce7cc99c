/*
 * Shared dialog and message helpers for the operations' Parameter and Run entry points. A
 * Parameter builds its content, possibly with addFileRow, and hands it to setUpParameterDialog. It
 * then runs the dialog itself or through acceptedWhenValid and writes the result with handOver. A
 * Run reports problems through reportFailure, or through reportDamagedParameter, which puts the
 * damaged-parameter wording around the reason.
 */
#include "OperationWindow.h"

#include <LunorPlugin.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace lunor::operations {

QWidget *dialogParent()
{
    // May be null when no window of the program is active; the dialogs then open as top-level
    // windows.
    return QApplication::activeWindow();
}

void setUpParameterDialog(QDialog &dialog, const QString &operation, QWidget *content)
{
    dialog.setWindowTitle(operation + text(u" - 参数"));
    dialog.setObjectName(text(u"parameterDialog"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(content);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(text(u"确定"));
    // Callers find these buttons by object name, so the names must stay "ok" and "cancel".
    buttons->button(QDialogButtonBox::Ok)->setObjectName(text(u"ok"));
    buttons->button(QDialogButtonBox::Cancel)->setText(text(u"取消"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(text(u"cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
}

QLineEdit *addFileRow(QGridLayout *grid, int row, const FileRow &file)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(file.name);
    auto *browse = new QPushButton(file.button);
    browse->setObjectName(text(u"browse"));
    grid->addWidget(new QLabel(file.label), row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(browse, row, 2);
    // The lambda copies the FileRow, since the reference passed in need not outlive this call; a
    // cancelled file dialog returns an empty path and leaves the text unchanged.
    QObject::connect(browse, &QPushButton::clicked, edit, [edit, file] {
        const QString start = edit->text().trimmed();
        const QString chosen = QFileDialog::getOpenFileName(edit->window(), file.chooseTitle,
            start.isEmpty() ? QDir::homePath() : start, file.filter);
        if (!chosen.isEmpty())
            edit->setText(chosen);
    });
    return edit;
}

bool acceptedWhenValid(
    QDialog &dialog, const QString &operation, const std::function<QString()> &problem)
{
    // Each round re-runs the same dialog, so the user's input survives a complaint; problem is
    // only asked after OK.
    while (dialog.exec() == QDialog::Accepted) {
        const QString complaint = problem();
        if (complaint.isEmpty())
            return true;
        QMessageBox box(QMessageBox::Information, operation, complaint, QMessageBox::Ok, &dialog);
        box.setObjectName(text(u"complaint"));
        box.exec();
    }
    return false;
}

bool handOver(const std::string &parameter)
{
    if (lunor_write_parameter(parameter.c_str()))
        return true;
    QMessageBox::warning(dialogParent(), text(u"Lunor定时系统"),
        text(u"无法把参数写入程序文件夹里的“Temp.txt”，任务没有添加。"));
    return false;
}

void reportFailure(const QString &operation, const QString &what)
{
    QMessageBox box(QMessageBox::Warning, operation, what, QMessageBox::Ok, dialogParent());
    box.setObjectName(text(u"operationFailure"));
    // Plain text so that paths and program output are shown literally.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void reportDamagedParameter(const QString &operation, const QString &why)
{
    reportFailure(operation,
        text(u"这个任务的参数已损坏（") + why
            + text(u"），操作没有执行。\n请删除这个任务，再用“添加记录”重新添加。"));
}

} // namespace lunor::operations
