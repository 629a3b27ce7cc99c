#pragma once

#include "gui/FixedWindow.h"
#include "kelmu/DateTime.h"
#include "scheduler/TaskList.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <string>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QTimeEdit;
class QTreeView;

namespace lunor {
class Program;
struct ShowWindowKey;
struct SystemTimes;
} // namespace lunor

namespace lunor::platform {
class ClockSetter;
class HotKey;
} // namespace lunor::platform

namespace lunor::gui {

class Downloader;
class QtUserNotices;
class SecondTimer;
class SntpClient;
class SpinEdit;
class TaskListModel;
class TForm_About;
class TForm_Config;
class TForm_manage;
class TForm_up;
class TrayIcon;

// The main window: task entry, the task list with its commands, the quick settings, the
// buttons to the other windows and the status bar, and the one-second timer. The program's
// state is the Program's; its close step ends the program.
class TForm_Main final : public FixedWindow
{
    Q_OBJECT
public:
    // Why the close step runs: the user closed the window, or the system asked the program
    // to end (a signal, the end of the desktop session), when nobody is there to answer a box.
    enum class CloseReason { User, System };

    // Runs the creation step. The notices' boxes are owned by this window from now on. The
    // daily time synchronisation sets the clock through `clockSetter`; without one it never
    // sets the clock. `website` is the product web site (scheme and host, no trailing '/');
    // without one there is no version check and "我的网站" is disabled.
    TForm_Main(Program &program, QtUserNotices &notices, QWidget *parent = nullptr,
        platform::ClockSetter *clockSetter = nullptr, std::string website = {});
    ~TForm_Main() override;

    // The other windows that the buttons show; created after the main window.
    void setOtherWindows(
        TForm_Config *config, TForm_About *about, TForm_manage *manage, TForm_up *up);

    // Whether the main window is to be shown when the event loop starts.
    bool showAtStart() const { return m_showAtStart; }
    bool closeStepDone() const;
    TaskList &tasks();

    // The close step: saves the task list when auto-save is on and releases the stores. It runs
    // once; afterwards nothing runs an operation or writes a store. When the list cannot be
    // saved, a person at the window may retry or keep the program running (false: the
    // program goes on); when nobody can answer, the rows go to a file of their own.
    bool FormClose(CloseReason reason);

    // The event handlers, named after their control and event. Run from the controls' signals,
    // a refused store write ends them with the error box; called directly (tests), it throws.
    void TimeTimer();
    void tianjiaClick();
    void shanchuClick();
    void CB_jishiChange();
    void CB_riqiClick();
    void jishi_helpClick();
    void caozuo_helpClick();
    void CB_okClick();
    void CB_saveClick();
    void CB_SyncTimeClick();
    void liebiaoMenuPopup();
    void menu_playstopClick();
    void menu_edelClick();
    void menu_enodelClick();
    void menu_delClick();
    void LV_liebiaoDblClick();
    void shezhiClick();
    void chajianClick();
    void gengxinClick();
    void guanyuClick();
    void wangzhanClick();
    void tuichuClick();

    // Applies the stored skin to every window of the program.
    void Skin_Load();

    // Hiding and the ways back: the button "隐藏程序", the tray icon's menu entry "显示窗口"
    // and double-click, and the show-window hot key. A second start of the program from this
    // folder shows the window as "显示窗口" does.
    void yincangClick();
    void ShowFormClick();
    void IconLButtonDblClick();
    // True when the press was the show-window key (and the window is shown).
    bool WMHotKey(unsigned keyCode, unsigned modifiers);

    // Fetches a URL into a file; a failed request shows its message and writes nothing.
    void DownLoad(const std::string &url, const std::string &fileName);

signals:
    // The close step is done: the program ends.
    void programEnded();
    // The show step has run.
    void showStepDone();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The controls and their connections (TForm_MainControls.cpp).
    void buildControls();
    void buildTaskList(QGroupBox *group);
    void buildButtons(QGroupBox *group);
    void connectHandlers();

    void FormCreate();
    void Form_Load();
    // The daily attempt to set the clock from the time server; one at a time.
    void syncTimeDaily();
    // The show step: runs each time the window becomes visible from hidden, the first showing
    // included.
    void FormShow();
    // Step 9 of Form_Load: the hot key that shows the window. A refusal is not reported.
    void registerShowWindowKey(const ShowWindowKey &key);
    // Shows the window from hidden (its show step runs) and brings it to the front.
    void bringToFront();
    // Step 11 of Form_Load and part of the reset after adding a task.
    void resetDateAndTime();
    // Sets a quick-setting box without its signal and runs its handler when the state
    // changed, so that an error of the handler reaches the creation step.
    void setQuickSetting(QCheckBox *box, bool checked, void (TForm_Main::*handler)());
    void writeQuickSetting(const char *key, bool value);
    // The list's selection ends with the deleted row, whoever deleted it.
    void forgetSelection();
    // The tray icon's tooltip names the next armed row to run; brought up to date each second
    // while the icon is shown.
    void refreshTrayTip(const DateTime &now, const SystemTimes &times);
    void showTrayIcon(bool shown);
    // The notice of the armed rows with a date that passed before the start (they never
    // run); empty when there are none.
    std::string passedRowsNotice() const;
    // Shows that notice once, without waiting for it to be closed.
    void announcePassedRows();

    std::optional<std::size_t> selectedRow() const;
    static void showWindow(QWidget *window);

    Program &m_program;
    QtUserNotices &m_notices;
    const std::string m_website;
    TaskListModel *m_model = nullptr;

    bool m_showAtStart = true;
    // The notice of rows that passed, until it has been shown.
    std::string m_passedRowsNotice;

    QPointer<TForm_Config> m_formConfig;
    QPointer<TForm_About> m_formAbout;
    QPointer<TForm_manage> m_formManage;
    QPointer<TForm_up> m_formUp;

    // Controls, named as the window's objects.
    QComboBox *CB_jishi = nullptr;
    QPushButton *jishi_help = nullptr;
    QComboBox *CB_caozuo = nullptr;
    QPushButton *caozuo_help = nullptr;
    QGroupBox *GB_canshu_a = nullptr;
    QGroupBox *GB_canshu_b = nullptr;
    SpinEdit *SE_xiaoshi = nullptr;
    SpinEdit *SE_fenzhong = nullptr;
    SpinEdit *SE_miaozhong = nullptr;
    QTimeEdit *DTP_shijian = nullptr;
    QCheckBox *CB_riqi = nullptr;
    QDateEdit *DTP_riqi = nullptr;
    QCheckBox *CB_ok = nullptr;
    QCheckBox *CB_save = nullptr;
    QCheckBox *CB_SyncTime = nullptr;
    QPushButton *tianjia = nullptr;
    QPushButton *shanchu = nullptr;
    QPushButton *yincang = nullptr;
    QPushButton *shezhi = nullptr;
    QPushButton *chajian = nullptr;
    QPushButton *gengxin = nullptr;
    QPushButton *wangzhan = nullptr;
    QPushButton *guanyu = nullptr;
    QPushButton *tuichu = nullptr;
    QTreeView *LV_liebiao = nullptr;
    QMenu *liebiaoMenu = nullptr;
    QAction *menu_playstop = nullptr;
    QAction *menu_edel = nullptr;
    QAction *menu_enodel = nullptr;
    QAction *menu_del = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *m_statusPanels[3] = {};
    SecondTimer *Time = nullptr;
    TrayIcon *Icon = nullptr;
    // Registered at start-up when the tray icon is switched off; never unregistered.
    std::unique_ptr<platform::HotKey> m_hotKey;
    Downloader *h = nullptr;
    SntpClient *sertime = nullptr;
    bool m_syncing = false;
};

} // namespace lunor::gui
