#include "app/TForm_Main.h"

#include "app/Program.h"
#include "app/ProgramShutdown.h"

#include "gui/GbkText.h"
#include "gui/HandlerConnector.h"
#include "gui/QtUserNotices.h"
#include "gui/SecondTimer.h"
#include "gui/SpinEdit.h"
#include "plugins/TForm_manage.h"
#include "scheduler/TaskListModel.h"
#include "settings/SntpClient.h"
#include "settings/TForm_About.h"
#include "settings/TForm_Config.h"
#include "settings/TrayIcon.h"
#include "update/Downloader.h"
#include "update/TForm_up.h"

#include "common/SettingKeys.h"
#include "common/SystemTexts.h"
#include "platform/ClockSetter.h"
#include "platform/FileSystem.h"
#include "platform/HotKey.h"
#include "plugins/PluginHost.h"
#include "scheduler/TaskEntry.h"
#include "scheduler/TaskPass.h"
#include "settings/HidingRules.h"
#include "settings/IniStore.h"
#include "settings/SkinEngine.h"
#include "settings/TimeSync.h"
#include "update/VersionCheck.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <utility>

namespace lunor::gui {
namespace {

// Where no clock setter is given, the clock is never touched.
class NoClockSetter final : public platform::ClockSetter
{
public:
    Result shift(std::chrono::microseconds) override { return Result::Refused; }
};

platform::ClockSetter &orNoSetter(platform::ClockSetter *setter)
{
    static NoClockSetter none;
    return setter ? *setter : none;
}

const char CaptionPrefix[] = "Lunor定时系统 v";
const char ProgramName[] = "Lunor定时系统";

// A parameter as far as it fits in a line of a tooltip or a notice.
QString shortened(const QString &text, qsizetype length = 32)
{
    return text.size() <= length ? text : text.left(length - 1) + QChar(0x2026);
}

// "操作（参数）", the parameter shortened; the operation alone when there is none.
QString operationWithParameter(const TaskRow &row)
{
    QString operation = fromGbk(row.text(TaskField::OperationName));
    const QString parameter = fromGbk(row.text(TaskField::ParamText)).simplified();
    if (parameter.isEmpty())
        return operation;
    return operation + QStringLiteral("（") + shortened(parameter) + QStringLiteral("）");
}

DateTime toDateTime(const QDate &date, const QTime &time)
{
    DateTime moment;
    if (date.isValid()) {
        moment.year = date.year();
        moment.month = date.month();
        moment.day = date.day();
    }
    if (time.isValid()) {
        moment.hour = time.hour();
        moment.minute = time.minute();
        moment.second = time.second();
    }
    return moment;
}

} // namespace

TForm_Main::TForm_Main(Program &program, QtUserNotices &notices, QWidget *parent,
    platform::ClockSetter *clockSetter, std::string website)
    : FixedWindow(QString::fromUtf8(CaptionPrefix), QSize(690, 330), parent)
    , m_program(program)
    , m_notices(notices)
    , m_website(std::move(website))
{
    setObjectName(QStringLiteral("Form_Main"));
    m_notices.setOwner(this);

    h = new Downloader(m_notices, this);
    h->setObjectName(QStringLiteral("h"));
    sertime = new SntpClient(orNoSetter(clockSetter), this);
    sertime->setObjectName(QStringLiteral("sertime"));

    buildControls();
    connectHandlers();

    Time = new SecondTimer(this);
    Time->setObjectName(QStringLiteral("Time"));
    const HandlerConnector on(this, m_notices);
    on(Time, &SecondTimer::tick, &TForm_Main::TimeTimer);

    Icon = new TrayIcon(this);
    on(Icon, &TrayIcon::showFormChosen, &TForm_Main::ShowFormClick);
    on(Icon, &TrayIcon::doubleClicked, &TForm_Main::IconLButtonDblClick);

    FormCreate();
}

TForm_Main::~TForm_Main()
{
    // The view and the model read the task list, which goes before the child objects do.
    delete LV_liebiao;
    delete m_model;
}

void TForm_Main::setOtherWindows(
    TForm_Config *config, TForm_About *about, TForm_manage *manage, TForm_up *up)
{
    m_formConfig = config;
    m_formAbout = about;
    m_formManage = manage;
    m_formUp = up;
    if (config) {
        // A chosen skin is applied at once and the main window comes to the front with it; the
        // tray icon stays as it is.
        connect(config, &TForm_Config::skinChosen, this, [this] {
            Skin_Load();
            bringToFront();
        });
        // The settings window's boxes and the quick-setting boxes edit the same keys.
        connect(config, &TForm_Config::quickSettingsSaved, this, [this](bool ok, bool save) {
            CB_ok->setChecked(ok);
            CB_save->setChecked(save);
        });
        connect(config, &TForm_Config::timeSettingSaved, this,
            [this](bool synchronise) { CB_SyncTime->setChecked(synchronise); });
    }
}

// ---------------------------------------------------------------------------------------------
// Creation and close steps

bool TForm_Main::closeStepDone() const
{
    return m_program.closed();
}

TaskList &TForm_Main::tasks()
{
    return m_program.tasks();
}

void TForm_Main::FormCreate()
{
    try {
        m_program.openConfig();
        m_program.rebuildCatalogue();
        Form_Load();
    } catch (const std::exception &error) {
        // The remaining steps are skipped; the window is still created and the program runs on.
        m_notices.error(error);
    }
}

void TForm_Main::Form_Load()
{
    const QString caption = QString::fromUtf8(CaptionPrefix)
        + fromGbk(m_program.kelmu().getFileVer(platform::executablePath()));
    setWindowTitle(caption);
    // The application title captions the plain dialogs and the error boxes. It is kept as the
    // application name: a display name would also be appended to the title of every other
    // window and box on X11.
    QCoreApplication::setApplicationName(caption);

    m_program.openTaskListStore();

    CB_caozuo->clear();
    for (const std::string &name : m_program.operationNames())
        CB_caozuo->addItem(fromGbk(name));
    CB_caozuo->setCurrentIndex(CB_caozuo->count() > 0 ? 0 : -1);

    for (int column = 6; column < TaskListModel::ColumnCount; ++column)
        LV_liebiao->header()->resizeSection(column, 0);

    IniStore &config = m_program.config();
    setQuickSetting(
        CB_ok, config.readBool("config", keys::ConfirmBeforeRun, false), &TForm_Main::CB_okClick);
    setQuickSetting(
        CB_save, config.readBool("config", keys::AutoSave, false), &TForm_Main::CB_saveClick);
    if (CB_save->isChecked()) {
        m_program.loadTaskList();
        m_passedRowsNotice = passedRowsNotice();
    }

    m_showAtStart = !config.readBool("config", "CB_hidewindow", false);
    // Starting hidden, the notice of rows that passed comes as soon as the program runs.
    if (!m_showAtStart && !m_passedRowsNotice.empty())
        QTimer::singleShot(0, this, [this] { announcePassedRows(); });

    if (const std::optional<ShowWindowKey> key = startUpHotKey(config))
        registerShowWindowKey(*key);
    showTrayIcon(trayIconAtStart(config, m_showAtStart));

    resetDateAndTime();

    setQuickSetting(
        CB_SyncTime, config.readBool("config", "CB_time", false), &TForm_Main::CB_SyncTimeClick);

    const bool visitSite = update::checkProgramVersion(config, m_program.kelmu(), m_notices,
        m_program.folder(), platform::executablePath(), m_website,
        [this](const std::string &url, const std::string &path) { DownLoad(url, path); });
    if (visitSite)
        wangzhanClick();
}

std::string TForm_Main::passedRowsNotice() const
{
    const TaskList &list = m_program.tasks();
    const std::vector<std::size_t> passed = passedDatedRows(list, m_program.now());
    if (passed.empty())
        return {};
    QString text = QStringLiteral("以下定时任务的时间在程序没有运行时已经过去，没有执行：\n");
    for (const std::size_t position : passed) {
        const TaskRow &row = list.row(position);
        text += QStringLiteral("\n") + fromGbk(row.text(TaskField::Preset)) + QStringLiteral("　")
            + operationWithParameter(row);
    }
    text += QStringLiteral("\n\n这些任务仍保留在列表中，不会再执行。");
    return toGbk(text);
}

void TForm_Main::announcePassedRows()
{
    if (m_passedRowsNotice.empty())
        return;
    const std::string text = std::exchange(m_passedRowsNotice, {});
    m_notices.announce(gbk("提示"), text);
}

bool TForm_Main::event(QEvent *event)
{
    const bool handled = FixedWindow::event(event);
    // The window has appeared once it paints: the notice comes after it, on top of it.
    if (event->type() == QEvent::Paint && !m_passedRowsNotice.empty())
        QTimer::singleShot(0, this, [this] { announcePassedRows(); });
    return handled;
}

void TForm_Main::DownLoad(const std::string &url, const std::string &fileName)
{
    h->DownLoad(url, fileName);
}

void TForm_Main::syncTimeDaily()
{
    if (m_syncing || !m_program.configOpen())
        return;
    m_syncing = true;
    std::optional<std::string> failure;
    try {
        failure = dailyTimeSync(
            m_program.config(), [this] { return m_program.now(); },
            [this](const std::string &host) {
                sertime->setHost(fromGbk(host));
                sertime->setReceiveTimeout(15000);
                sertime->synchronise();
            },
            [this] { return m_program.configOpen(); });
    } catch (...) {
        m_syncing = false;
        throw;
    }
    m_syncing = false;
    if (failure)
        m_notices.plainMessage(*failure);
}

void TForm_Main::showEvent(QShowEvent *event)
{
    FixedWindow::showEvent(event);
    // A spontaneous show event is the system giving back a window that was never hidden.
    if (!event->spontaneous())
        HandlerConnector(this, m_notices).run(&TForm_Main::FormShow);
}

void TForm_Main::FormShow()
{
    // It runs while the window is being shown, before it appears on the screen: a step that
    // waits (the network) holds the window back for as long.
    // 1. The skin.
    Skin_Load();
    // 2. The daily time synchronisation, after the skin.
    syncTimeDaily();
    emit showStepDone();
}

void TForm_Main::closeEvent(QCloseEvent *event)
{
    if (FormClose(CloseReason::User))
        event->accept();
    else
        event->ignore();
}

void TForm_Main::Skin_Load()
{
    if (m_program.configOpen())
        applyStoredSkin(m_program.config(), m_program.folder());
}

bool TForm_Main::FormClose(CloseReason reason)
{
    if (m_program.closed())
        return true;
    if (reason == CloseReason::System) {
        // Nobody can answer: the rows go to the fallback copy when the file refuses them.
        closeUnattended(m_program, m_notices);
    } else {
        for (;;) {
            try {
                m_program.saveTaskList();
                break;
            } catch (const std::exception &error) {
                // Nothing is lost: the user may free the file and retry, or keep the program.
                const std::string text = gbk("任务列表无法保存，退出程序会丢失这些任务：\n")
                    + gbk(error.what()) + gbk("\n\n请重试，或者让程序继续运行。");
                if (m_notices.retryOrKeepRunning(text))
                    continue;
                // The system may have ended the program while the box was open.
                return m_program.closed();
            }
        }
        // From here on no pass, run or store write starts, also not while a box below is open.
        m_program.finishClose();
        m_notices.silence();
    }
    emit programEnded();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Timer

void TForm_Main::TimeTimer()
{
    if (m_program.closed())
        return;
    // The tick's moment and the system's times are read once: the status bar, the pass and
    // the tray's tooltip see the same second.
    const DateTime now = m_program.now();
    const SystemTimes times = readSystemTimes(m_program.kelmu());
    const StatusTexts texts = makeStatusTexts(m_program.kelmu(), now, times);
    m_statusPanels[0]->setText(fromGbk(texts.clock));
    m_statusPanels[1]->setText(fromGbk(texts.uptime));
    m_statusPanels[2]->setText(fromGbk(texts.idle));
    m_program.tick(now);
    if (Icon->isShown())
        refreshTrayTip(now, times);
}

void TForm_Main::refreshTrayTip(const DateTime &now, const SystemTimes &times)
{
    if (m_program.closed())
        return;
    QString tip = QString::fromUtf8(ProgramName);
    const TaskList &list = m_program.tasks();
    if (const std::optional<NextRun> next = nextArmedRun(list, now, times)) {
        tip += QStringLiteral("\n下一个任务：") + operationWithParameter(list.row(next->position))
            + QStringLiteral("\n剩余时间：") + fromGbk(plainHms(next->secondsLeft));
    } else {
        tip += QStringLiteral("\n没有等待执行的任务");
    }
    Icon->setStatus(tip);
}

void TForm_Main::showTrayIcon(bool shown)
{
    Icon->setShown(shown);
    if (shown)
        refreshTrayTip(m_program.now(), readSystemTimes(m_program.kelmu()));
}

// ---------------------------------------------------------------------------------------------
// Task entry

void TForm_Main::tianjiaClick()
{
    PluginHost *host = m_program.plugins();
    if (!host)
        return;
    TaskEntryValues values;
    values.modePosition = CB_jishi->currentIndex();
    values.modeText = toGbk(CB_jishi->currentText());
    values.operationName = toGbk(CB_caozuo->currentText());
    values.hours = SE_xiaoshi->number();
    values.minutes = SE_fenzhong->number();
    values.seconds = SE_miaozhong->number();
    values.withDate = CB_riqi->isChecked();
    values.date = toDateTime(DTP_riqi->date(), {});
    values.time = toDateTime({}, DTP_shijian->time());

    const std::optional<std::string> parameter = host->obtainParameter(values.operationName);
    // The module's dialog ran an event loop: the program may have been closed meanwhile.
    if (!parameter || m_program.closed())
        return;
    TaskList &list = m_program.tasks();
    list.append(makeTaskRow(values, *parameter, list.size() + 1));
    // The new row is the one selected, and in sight.
    const QModelIndex added = m_model->index(static_cast<int>(list.size()) - 1, 0);
    LV_liebiao->selectionModel()->setCurrentIndex(
        added, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    LV_liebiao->scrollTo(added);

    SE_xiaoshi->setValue(0);
    SE_fenzhong->setValue(0);
    SE_miaozhong->setValue(0);
    resetDateAndTime();
}

void TForm_Main::resetDateAndTime()
{
    const DateTime now = m_program.now();
    DTP_riqi->setDate(QDate(now.year, now.month, now.day));
    DTP_shijian->setTime(QTime(now.hour, now.minute, now.second));
    CB_riqi->setChecked(false);
    // Also when the box was unchecked already, so the picker ends up disabled.
    CB_riqiClick();
}

void TForm_Main::CB_jishiChange()
{
    const QString text = CB_jishi->currentText();
    const QChar group = text.isEmpty() ? QChar() : text.front();
    GB_canshu_b->setVisible(group == QLatin1Char('B'));
    GB_canshu_a->setVisible(group == QLatin1Char('A'));
}

void TForm_Main::CB_riqiClick()
{
    DTP_riqi->setEnabled(CB_riqi->isChecked());
}

void TForm_Main::jishi_helpClick()
{
    m_notices.information(texts::helpCaption(), modeHelpText(CB_jishi->currentIndex()));
}

void TForm_Main::caozuo_helpClick()
{
    if (PluginHost *host = m_program.plugins())
        host->showHelp(toGbk(CB_caozuo->currentText()));
}

// ---------------------------------------------------------------------------------------------
// Quick settings

void TForm_Main::setQuickSetting(QCheckBox *box, bool checked, void (TForm_Main::*handler)())
{
    if (box->isChecked() == checked)
        return;
    {
        const QSignalBlocker blocker(box);
        box->setChecked(checked);
    }
    (this->*handler)();
}

void TForm_Main::writeQuickSetting(const char *key, bool value)
{
    if (m_program.configOpen())
        m_program.config().writeBool("config", key, value);
}

void TForm_Main::CB_okClick()
{
    writeQuickSetting(keys::ConfirmBeforeRun, CB_ok->isChecked());
}

void TForm_Main::CB_saveClick()
{
    writeQuickSetting(keys::AutoSave, CB_save->isChecked());
}

void TForm_Main::CB_SyncTimeClick()
{
    writeQuickSetting("CB_time", CB_SyncTime->isChecked());
}

// ---------------------------------------------------------------------------------------------
// Task list commands

std::optional<std::size_t> TForm_Main::selectedRow() const
{
    const QModelIndexList selected = LV_liebiao->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return std::nullopt;
    const int row = selected.first().row();
    if (row < 0 || static_cast<std::size_t>(row) >= m_program.tasks().size())
        return std::nullopt;
    return static_cast<std::size_t>(row);
}

void TForm_Main::shanchuClick()
{
    const std::optional<std::size_t> row = selectedRow();
    if (!row) {
        m_notices.information(texts::helpCaption(), gbk("请先选择一条记录！"));
        return;
    }
    m_program.tasks().remove(*row);
}

void TForm_Main::forgetSelection()
{
    // The view would select the row that moved up: a second "删除记录" must not delete a task
    // the user never chose.
    LV_liebiao->selectionModel()->clear();
}

void TForm_Main::menu_delClick()
{
    shanchuClick();
}

void TForm_Main::menu_playstopClick()
{
    const std::optional<std::size_t> row = selectedRow();
    if (!row)
        return;
    const bool running = !m_program.tasks().row(*row).Running;
    m_program.tasks().setRunning(*row, running);
    m_program.tasks().setRowImage(*row, running ? 0 : 1);
    m_program.tasks().flushChanges();
}

void TForm_Main::LV_liebiaoDblClick()
{
    if (selectedRow())
        menu_playstopClick();
}

void TForm_Main::menu_edelClick()
{
    if (const std::optional<std::size_t> row = selectedRow()) {
        m_program.tasks().setText(*row, TaskField::AfterRun, texts::deleteAfterRun());
        m_program.tasks().flushChanges();
    }
}

void TForm_Main::menu_enodelClick()
{
    if (const std::optional<std::size_t> row = selectedRow()) {
        m_program.tasks().setText(*row, TaskField::AfterRun, texts::keepAfterRun());
        m_program.tasks().flushChanges();
    }
}

void TForm_Main::liebiaoMenuPopup()
{
    const std::optional<std::size_t> row = selectedRow();
    const std::string afterRun
        = row ? m_program.tasks().row(*row).text(TaskField::AfterRun) : std::string();
    menu_playstop->setEnabled(row.has_value());
    menu_edel->setEnabled(row && afterRun == texts::keepAfterRun());
    menu_enodel->setEnabled(row && afterRun == texts::deleteAfterRun());
    menu_del->setEnabled(row.has_value());
}

// ---------------------------------------------------------------------------------------------
// Buttons to the other windows

void TForm_Main::showWindow(QWidget *window)
{
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

void TForm_Main::shezhiClick()
{
    showWindow(m_formConfig);
}

void TForm_Main::chajianClick()
{
    showWindow(m_formManage);
}

void TForm_Main::gengxinClick()
{
    showWindow(m_formUp);
}

void TForm_Main::guanyuClick()
{
    showWindow(m_formAbout);
}

void TForm_Main::wangzhanClick()
{
    // The result is of no interest: a failure to open the page changes nothing here.
    if (!m_website.empty())
        QDesktopServices::openUrl(QUrl(QString::fromStdString(m_website)));
}

void TForm_Main::tuichuClick()
{
    close();
}

// ---------------------------------------------------------------------------------------------
// Hiding, the tray icon and the hot key

void TForm_Main::yincangClick()
{
    hide();
    // Without the settings (the close step is done) the stored default counts: an icon.
    showTrayIcon(!m_program.configOpen() || trayIconWhenHidden(m_program.config()));
}

void TForm_Main::ShowFormClick()
{
    bringToFront();
    Icon->setShown(false);
}

void TForm_Main::IconLButtonDblClick()
{
    ShowFormClick();
}

bool TForm_Main::WMHotKey(unsigned keyCode, unsigned modifiers)
{
    if (!m_program.configOpen() || !isShowWindowKey(m_program.config(), keyCode, modifiers))
        return false;
    // The tray icon stays as it is.
    bringToFront();
    return true;
}

void TForm_Main::registerShowWindowKey(const ShowWindowKey &key)
{
    m_hotKey = platform::createHotKey([this](unsigned keyCode, unsigned modifiers) {
        m_notices.runReportingErrors([this, keyCode, modifiers] { WMHotKey(keyCode, modifiers); });
    });
    m_hotKey->registerHotKey(key.modifiers, key.keyCode);
}

void TForm_Main::bringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

} // namespace lunor::gui
