#pragma once

#include "gui/FixedWindow.h"

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;

namespace lunor {
class IniStore;
} // namespace lunor

namespace lunor::gui {

class QtUserNotices;

// The settings window: the skin, system and time pages beside a group bar of three entries.
// Created hidden at start-up and shown, not modal, from the main window; closing it only hides
// it. It edits the configuration store and tells the main window what concerns it through its
// signals.
class TForm_Config final : public FixedWindow
{
    Q_OBJECT
public:
    // `programFolder` ends with '/'. The store and the notices outlive the window.
    TForm_Config(IniStore &config, std::string programFolder, QtUserNotices &notices,
        QWidget *parent = nullptr);

    // The event handlers, named after their control and event. Run from the controls' signals,
    // a refused write ends them with the error box; called directly (tests), it throws.
    void FormShow();
    void fenleiItems0Click();
    void fenleiItems1Click();
    void fenleiItems2Click();
    void CB_icohideClick();
    void sys_okClick();
    void sys_canClick();
    void pifu_okClick();
    void pifu_canClick();
    void CB_timeClick();
    void time_okClick();
    void time_canClick();

signals:
    // A skin was chosen on the skin page and stored: the main window applies it and shows
    // itself.
    void skinChosen();
    // The system page was saved: the main window's quick-setting boxes take these states.
    void quickSettingsSaved(bool confirmBeforeRun, bool autoSave);
    // The time page was saved: the main window's box "自动同步网络时间" takes this state.
    void timeSettingSaved(bool synchronise);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildGroupBar();
    void buildSkinPage(QWidget *page);
    void buildSystemPage(QWidget *page);
    void buildTimePage(QWidget *page);
    void connectHandlers();
    void bringToFront(QWidget *page);

    IniStore &m_config;
    std::string m_folder;
    QtUserNotices &m_notices;

    // Controls, named as the window's objects.
    QWidget *RzGroupBar1 = nullptr;
    QListWidget *fenlei = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *pifu = nullptr;
    QWidget *sys = nullptr;
    QWidget *time = nullptr;

    QListWidget *pifu_list = nullptr;
    QPushButton *pifu_ok = nullptr;
    QPushButton *pifu_can = nullptr;

    QCheckBox *CB_icohide = nullptr;
    QLabel *hotkey1 = nullptr;
    QComboBox *hotkey2 = nullptr;
    QLabel *Label1 = nullptr;
    QCheckBox *CB_ok = nullptr;
    QCheckBox *CB_save = nullptr;
    QCheckBox *CB_AutoRun = nullptr;
    QCheckBox *CB_hidewindow = nullptr;
    QCheckBox *CB_wnew = nullptr;
    QPushButton *sys_ok = nullptr;
    QPushButton *sys_can = nullptr;

    // The time page.
    QCheckBox *CB_time = nullptr;
    QLabel *timeserver = nullptr;
    QComboBox *CB_timeser = nullptr;
    QPushButton *time_ok = nullptr;
    QPushButton *time_can = nullptr;
};

} // namespace lunor::gui
