#pragma once

#include <QString>

#include <functional>
#include <string>

class QDialog;
class QGridLayout;
class QLineEdit;
class QWidget;

// What the shipped operations' windows share. Modules live for one call only: every window
// here is created and destroyed within the call, and texts handed to Qt are copies on the heap
// (a literal's text would live in the module, which the program frees after the call).
namespace lunor::operations {

// A text of the source as a QString of its own: the program's texts are written as u"..."
// literals, which -fexec-charset leaves alone.
inline QString text(const char16_t *utf16)
{
    return QString::fromUtf16(utf16);
}

// The window a dialog of the module belongs to: the program's active window, if any.
QWidget *dialogParent();

// Prepares a parameter dialog: caption "<operation> - 参数", the program's icon, OK and Cancel
// buttons at the bottom (object names "ok" and "cancel") under the given content. The dialog
// takes the content.
void setUpParameterDialog(QDialog &dialog, const QString &operation, QWidget *content);

// A row of a parameter dialog's grid: a label, a line edit named `name` and a button named
// "browse" that fills it from a file dialog (titled `chooseTitle`, showing `filter`).
struct FileRow
{
    QString label;
    QString name;
    QString button;
    QString chooseTitle;
    QString filter;
};
QLineEdit *addFileRow(QGridLayout *grid, int row, const FileRow &file);

// Runs the dialog until the user cancels it or `problem` finds nothing to complain about
// (an empty text); each complaint is shown over the dialog, which stays open. True when the
// dialog was accepted.
bool acceptedWhenValid(
    QDialog &dialog, const QString &operation, const std::function<QString()> &problem);

// Hands the parameter to the program ("Temp.txt" in the program folder); shows a message and
// returns false when the file cannot be written.
bool handOver(const std::string &parameter);

// Tells the user that the operation could not be done; waits until the message is closed.
void reportFailure(const QString &operation, const QString &what);

// The message for a parameter that cannot be read (a task list edited by hand).
void reportDamagedParameter(const QString &operation, const QString &why);

} // namespace lunor::operations
