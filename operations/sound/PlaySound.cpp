// Playing a sound file: the parameter is the file; when the task falls due the file is played
// through the desktop's sound server, with a window that can stop it. Run returns when the
// sound has ended or was stopped.

#include "support/OperationWindow.h"
#include "support/ParameterText.h"

#include <LunorPlugin.h>

#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

using namespace lunor::operations;

QString operationName()
{
    return text(u"播放声音");
}

// The players of PipeWire, PulseAudio and ALSA, in that order; empty when none is installed.
QString soundPlayer()
{
    // QStandardPaths::findExecutable searches PATH; the first player found wins, so pw-play is
    // used whenever it is installed.
    for (const char16_t *name : { u"pw-play", u"paplay", u"aplay" }) {
        QString path = QStandardPaths::findExecutable(text(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// Plays the file; returns when it has ended or the user stopped it. Nothing of the player
// outlives the call.
void play(const QString &player, const QString &file)
{
    QDialog window(dialogParent(), Qt::Dialog | Qt::WindowStaysOnTopHint);
    window.setObjectName(text(u"playingWindow"));
    window.setWindowTitle(text(u"Lunor定时系统 - 播放声音"));
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(text(u"正在播放：") + QFileInfo(file).fileName(), &window);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto *stop = new QPushButton(text(u"停止"), &window);
    stop->setObjectName(text(u"stop"));
    layout->addWidget(stop, 0, Qt::AlignRight);
    // Stop rejects the dialog, which emits finished just as closing the window does, and so ends
    // the wait below.
    QObject::connect(stop, &QPushButton::clicked, &window, &QDialog::reject);

    QProcess process;
    QEventLoop loop;
    // Whichever comes first, the player exiting or the window closing, quits the loop.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&window, &QDialog::finished, &loop, &QEventLoop::quit);
    // The file is passed as one argument with no shell in between, so spaces or quotes in its path
    // need no escaping.
    process.start(player, { file });
    // The window is shown only once the player has started; a player that cannot start is reported
    // and the window never appears.
    if (!process.waitForStarted()) {
        reportFailure(operationName(), text(u"无法启动播放程序“") + player + text(u"”。"));
        return;
    }
    window.show();
    loop.exec();
    // Still running means the window was closed first; the player is killed and waited for so that
    // it has ended before the QProcess is destroyed.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString output = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        reportFailure(operationName(),
            text(u"无法播放“") + file + text(u"”。")
                + (output.isEmpty() ? QString() : u'\n' + output));
    }
}

} // namespace

LUNOR_PLUGIN_EXPORT const char *LUNOR_PLUGIN_CALL GetName(void)
{
    return "播放声音";
}

LUNOR_PLUGIN_EXPORT const char *LUNOR_PLUGIN_CALL Help(void)
{
    return "播放声音：到时播放一个声音文件（如 WAV、OGG、FLAC），可以当闹钟用。\r\n"
           "播放时显示一个小窗口，点“停止”可以提前停下。\r\n"
           "声音由桌面的声音服务播放（pw-play、paplay 或 aplay）。";
}

LUNOR_PLUGIN_EXPORT bool LUNOR_PLUGIN_CALL Parameter(void)
{
    QDialog dialog(dialogParent());
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    QLineEdit *file = addFileRow(grid, 0,
        { text(u"声音文件："), text(u"file"), text(u"选择文件…"), text(u"选择声音文件"),
            text(u"声音文件 (*.wav *.ogg *.oga *.flac *.mp3);;所有文件 (*)") });
    setUpParameterDialog(dialog, operationName(), content);
    dialog.resize(460, dialog.sizeHint().height());
    const bool accepted = acceptedWhenValid(dialog, operationName(), [file] {
        const QString chosen = file->text().trimmed();
        if (chosen.isEmpty())
            return text(u"请选择要播放的声音文件。");
        // The file is checked in the dialog so that a typing mistake is caught before the task is
        // added.
        if (!QFileInfo(chosen).isFile())
            return text(u"找不到文件“") + chosen + text(u"”。");
        return QString();
    });
    if (!accepted)
        return false;
    // The absolute path is stored, so Run does not depend on the program's working directory.
    return handOver(encodeText(QFileInfo(file->text().trimmed()).absoluteFilePath()));
}

LUNOR_PLUGIN_EXPORT void LUNOR_RUN_CALL Run(const char *param)
{
    const Decoded file = decodeText(param ? param : "");
    if (!file.text || file.text->isEmpty()) {
        reportDamagedParameter(operationName(), file.text ? text(u"没有声音文件") : file.error);
        return;
    }
    // Checked again at run time because the file may have been moved or deleted since the task was
    // added.
    if (!QFileInfo(*file.text).isFile()) {
        reportFailure(operationName(), text(u"找不到声音文件“") + *file.text + text(u"”。"));
        return;
    }
    // The player is looked up on every run, not when the task is added.
    const QString player = soundPlayer();
    if (player.isEmpty()) {
        reportFailure(operationName(),
            text(u"找不到播放声音的程序（pw-play、paplay 或 aplay），请先安装其中一个。"));
        return;
    }
    play(player, *file.text);
}
