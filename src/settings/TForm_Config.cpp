/*
 * Builds the settings window: a shaded group bar on the left with three entries, and a stack of
 * three pages for skins, system and time. Clicking an entry runs its fenleiItems handler; the
 * system and time handlers first reload their page from the IniStore, so unsaved edits are
 * dropped. FormShow refills the skin list and opens the skin page at every show the program
 * requests. Each page's OK builds a settings value from its controls, stores it through
 * saveSystemSettings, skins::storeChoice or saveTimeSettings, closes the window and emits a
 * signal, while cancel only closes. Handlers run through HandlerConnector, so a refused store
 * write ends in an error box.
 */
#include "settings/TForm_Config.h"

#include "gui/GbkText.h"
#include "gui/HandlerConnector.h"
#include "gui/QtUserNotices.h"
#include "gui/WindowBuilding.h"

#include "common/SystemTexts.h"
#include "platform/FileSystem.h"
#include "settings/Skins.h"
#include "settings/SystemSettings.h"
#include "settings/TimeSync.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>

#include <utility>

namespace lunor::gui {
namespace {

// The bar to the left of the pages: shaded from the button face to the button shadow, with
// one open group of entries. A skin may paint it over.
class GroupBar final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The gradient runs left to right from the Button colour to the Dark colour. Drawing PE_Widget
    // afterwards lets a style sheet set on the bar, as a skin does, paint over the gradient; a
    // plain QWidget subclass shows no style-sheet background without that call.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient shade(0, 0, width(), 0);
        shade.setColorAt(0, palette().color(QPalette::Button));
        shade.setColorAt(1, palette().color(QPalette::Dark));
        painter.fillRect(rect(), shade);
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
};

// A check box as wide as its text: a click beside the text does not change the box.
QCheckBox *textWideCheckBox(QWidget *page, const char *name, const char *caption, QPoint at)
{
    // The box is placed with an empty size and then sized to its text's hint width and 17 pixels
    // high. Clicks to the right of the caption therefore miss the box.
    QCheckBox *box = checkBox(page, name, caption, { at, QSize() });
    box->resize(box->sizeHint().width(), 17);
    return box;
}

// The name of the program's autostart entry and what the desktop shows of it.
const char AutoRunName[] = "LunorTime";
// These names, with the running executable's path, form the AutoRunTarget that sys_okClick passes
// to saveSystemSettings.
const char AutoRunTitle[] = "Lunor定时系统";
const char AutoRunIcon[] = "lunortime";

} // namespace

TForm_Config::TForm_Config(
    IniStore &config, std::string programFolder, QtUserNotices &notices, QWidget *parent)
    : FixedWindow(QStringLiteral("设置"), QSize(565, 260), parent)
    , m_config(config)
    , m_folder(std::move(programFolder))
    , m_notices(notices)
{
    setObjectName(QStringLiteral("Form_Config"));
    move(346, 284);

    buildGroupBar();
    m_pages = place(new QStackedWidget(this), "pages", { 121, 0, 444, 260 });
    // The table fills the pifu, sys and time members in order, so the stack indices 0, 1 and 2
    // match the group-bar rows that bringToFront selects. Each page is 444 by 260, the space right
    // of the 121-pixel bar.
    const struct
    {
        QWidget **page;
        const char *name;
    } pages[] = { { &pifu, "pifu" }, { &sys, "sys" }, { &time, "time" } };
    for (const auto &entry : pages) {
        *entry.page = new QWidget(m_pages);
        (*entry.page)->setObjectName(QString::fromLatin1(entry.name));
        (*entry.page)->setFixedSize(444, 260);
        m_pages->addWidget(*entry.page);
    }
    buildSkinPage(pifu);
    buildSystemPage(sys);
    buildTimePage(time);
    // Handlers are connected only after all three pages exist, because connectHandlers takes their
    // controls.
    connectHandlers();

    // The boxes start unchecked: what they enable starts disabled.
    CB_icohideClick();
    CB_timeClick();
    bringToFront(pifu);
}

// ---------------------------------------------------------------------------------------------
// Controls

void TForm_Config::buildGroupBar()
{
    RzGroupBar1 = place(new GroupBar(this), "RzGroupBar1", { 0, 0, 121, 260 });
    // The open group "设置": its caption above its entries, inside the bar's border of 8.
    auto *caption = place(
        new QLabel(QStringLiteral("设置"), RzGroupBar1), "fenleiCaption", { 8, 8, 105, 22 });
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    caption->setIndent(6);
    caption->setFrameShape(QFrame::StyledPanel);
    caption->setAutoFillBackground(true);

    // Rows 0, 1 and 2 of this list stand for the skin, system and time pages, the same order as
    // the stack.
    fenlei = place(new QListWidget(RzGroupBar1), "fenlei", { 8, 30, 105, 82 });
    fenlei->setIconSize(QSize(20, 20));
    fenlei->setSpacing(2);
    fenlei->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fenlei->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const struct
    {
        const char *caption;
        QStyle::StandardPixmap picture;
    } entries[] = {
        { "皮肤设置", QStyle::SP_DesktopIcon },
        { "系统设置", QStyle::SP_ComputerIcon },
        { "时间设置", QStyle::SP_BrowserReload },
    };
    for (const auto &entry : entries)
        fenlei->addItem(new QListWidgetItem(
            style()->standardIcon(entry.picture), QString::fromUtf8(entry.caption)));
}

void TForm_Config::buildSkinPage(QWidget *page)
{
    pifu_list = place(new QListWidget(page), "pifu_list", { 8, 8, 145, 241 });
    pifu_list->setSelectionMode(QAbstractItemView::SingleSelection);
    pifu_ok = button(page, "pifu_ok", "确定", { 208, 216, 105, 25 }, QStyle::SP_DialogOkButton);
    pifu_can
        = button(page, "pifu_can", "取消", { 320, 216, 105, 25 }, QStyle::SP_DialogCancelButton);
}

void TForm_Config::buildSystemPage(QWidget *page)
{
    CB_icohide = textWideCheckBox(page, "CB_icohide", "隐藏托盘中的图标", { 24, 24 });
    hotkey1 = place(
        new QLabel(QStringLiteral("呼出热键  Ctrl +    "), page), "hotkey1", { 56, 56, 96, 13 });
    hotkey2 = place(new QComboBox(page), "hotkey2", { 152, 52, 49, 21 });
    // The combo holds the letters A to Z at indices 0 to 25. Its default of 3 matches
    // SystemSettings' default hotKeyIndex.
    for (int index = 0; index < HotKeyLetters; ++index)
        hotkey2->addItem(QString::fromStdString(hotKeyLetter(index)));
    hotkey2->setCurrentIndex(3);
    Label1 = place(new QLabel(QStringLiteral("更改热键后，需要重新启动本程序。"), page), "Label1",
        { 216, 56, 220, 13 });
    // Red whatever the skin says.
    Label1->setStyleSheet(QStringLiteral("color: #ff0000;"));
    CB_ok = textWideCheckBox(page, "CB_ok", "经确认后执行操作", { 24, 88 });
    CB_save = textWideCheckBox(page, "CB_save", "自动保存任务列表", { 24, 112 });
    CB_AutoRun = textWideCheckBox(page, "CB_AutoRun", "开机自动运行本程序", { 24, 136 });
    CB_hidewindow
        = textWideCheckBox(page, "CB_hidewindow", "开始运行程序时隐藏主窗口", { 24, 160 });
    CB_wnew = textWideCheckBox(page, "CB_wnew", "程序启动时检查主程序是否有更新", { 24, 184 });
    sys_ok = button(page, "sys_ok", "确定", { 216, 216, 105, 25 }, QStyle::SP_DialogOkButton);
    sys_can = button(page, "sys_can", "取消", { 328, 216, 105, 25 }, QStyle::SP_DialogCancelButton);
}

void TForm_Config::buildTimePage(QWidget *page)
{
    CB_time = textWideCheckBox(page, "CB_time", "每天启动时与互联网时间自动同步", { 16, 24 });
    timeserver = place(
        new QLabel(QStringLiteral("同步时间服务器"), page), "timeserver", { 40, 60, 100, 13 });
    CB_timeser = place(new QComboBox(page), "CB_timeser", { 144, 56, 129, 21 });
    // The default time server comes first and is selected when the window is created.
    for (const std::string &server : timeServerList())
        CB_timeser->addItem(fromGbk(server));
    // Index 0 is the default server, which comes first in timeServerList.
    CB_timeser->setCurrentIndex(0);
    time_ok = button(page, "time_ok", "确定", { 248, 216, 83, 25 }, QStyle::SP_DialogOkButton);
    time_can
        = button(page, "time_can", "取消", { 336, 216, 83, 25 }, QStyle::SP_DialogCancelButton);
}

void TForm_Config::connectHandlers()
{
    // A refused store write ends a handler with an error box.
    const HandlerConnector on(this, m_notices);
    // An entry runs its handler at every click, also on the entry already in front.
    connect(fenlei, &QListWidget::itemClicked, this, [this, on](QListWidgetItem *item) {
        // The handlers are indexed by row. The range check drops any row outside 0 to 2, such as
        // -1 for an item not in the list.
        void (TForm_Config::*const handlers[])() = { &TForm_Config::fenleiItems0Click,
            &TForm_Config::fenleiItems1Click, &TForm_Config::fenleiItems2Click };
        const int row = fenlei->row(item);
        if (row >= 0 && row < 3)
            on.run(handlers[row]);
    });
    on(CB_icohide, &QCheckBox::toggled, &TForm_Config::CB_icohideClick);
    on(sys_ok, &QPushButton::clicked, &TForm_Config::sys_okClick);
    on(sys_can, &QPushButton::clicked, &TForm_Config::sys_canClick);
    on(pifu_ok, &QPushButton::clicked, &TForm_Config::pifu_okClick);
    on(pifu_can, &QPushButton::clicked, &TForm_Config::pifu_canClick);
    on(CB_time, &QCheckBox::toggled, &TForm_Config::CB_timeClick);
    on(time_ok, &QPushButton::clicked, &TForm_Config::time_okClick);
    on(time_can, &QPushButton::clicked, &TForm_Config::time_canClick);
}

void TForm_Config::bringToFront(QWidget *page)
{
    m_pages->setCurrentWidget(page);
    // The stack index is also the list row, because pages and entries were added in the same
    // order.
    fenlei->setCurrentRow(m_pages->indexOf(page));
}

// ---------------------------------------------------------------------------------------------
// Showing and the group bar

void TForm_Config::showEvent(QShowEvent *event)
{
    FixedWindow::showEvent(event);
    // FormShow runs through HandlerConnector like the clicked handlers, and only for a show the
    // program asked for.
    if (!event->spontaneous())
        HandlerConnector(this, m_notices).run(&TForm_Config::FormShow);
}

void TForm_Config::FormShow()
{
    // The skin list is read again at every showing, and the window opens on the skin page.
    pifu_list->clear();
    for (const std::string &name : skins::skinNames(m_folder))
        pifu_list->addItem(fromGbk(name));
    // No skin starts selected, so OK without a choice shows a notice.
    pifu_list->clearSelection();
    fenleiItems0Click();
}

void TForm_Config::fenleiItems0Click()
{
    bringToFront(pifu);
}

void TForm_Config::fenleiItems1Click()
{
    // Unsaved changes on the page are discarded.
    const SystemSettings settings = loadSystemSettings(m_config);
    CB_icohide->setChecked(settings.trayIconHidden);
    // A stored index outside the list loads as -1, which leaves the combo with no current letter.
    hotkey2->setCurrentIndex(settings.hotKeyIndex);
    CB_ok->setChecked(settings.confirmBeforeRun);
    CB_save->setChecked(settings.autoSave);
    // setChecked emits toggled only on a change. The direct call makes the hot key controls follow
    // the loaded value in every case.
    CB_icohideClick();
    CB_AutoRun->setChecked(settings.autoRun);
    CB_hidewindow->setChecked(settings.hideAtStart);
    CB_wnew->setChecked(settings.checkForUpdate);
    bringToFront(sys);
}

void TForm_Config::fenleiItems2Click()
{
    // Unsaved changes on the page are discarded.
    const TimeSettings settings = loadTimeSettings(m_config);
    CB_time->setChecked(settings.enabled);
    CB_timeClick();
    // A server that is not in the list (a hand-edited file) is shown as an entry of its own,
    // so that saving the page keeps it.
    const QString server = fromGbk(settings.server);
    // An exact-text search is used. A hand-edited server is appended once and becomes the last
    // index; later reloads find it, so it is never duplicated.
    int index = CB_timeser->findText(server, Qt::MatchExactly);
    if (index < 0) {
        CB_timeser->addItem(server);
        index = CB_timeser->count() - 1;
    }
    CB_timeser->setCurrentIndex(index);
    bringToFront(time);
}

// ---------------------------------------------------------------------------------------------
// The system page

void TForm_Config::CB_icohideClick()
{
    hotkey1->setEnabled(CB_icohide->isChecked());
    hotkey2->setEnabled(CB_icohide->isChecked());
}

void TForm_Config::sys_okClick()
{
    SystemSettings page;
    page.trayIconHidden = CB_icohide->isChecked();
    // With no current letter this is -1, which hotKeyLetter turns into empty text.
    page.hotKeyIndex = hotkey2->currentIndex();
    page.confirmBeforeRun = CB_ok->isChecked();
    page.autoSave = CB_save->isChecked();
    page.autoRun = CB_AutoRun->isChecked();
    page.hideAtStart = CB_hidewindow->isChecked();
    page.checkForUpdate = CB_wnew->isChecked();
    const AutoRunTarget target { AutoRunName, AutoRunTitle, platform::executablePath(),
        AutoRunIcon };
    // This notice runs only when saveSystemSettings decides a restart is needed. It is owned by
    // this window.
    saveSystemSettings(m_config, page, target, [this] {
        m_notices.informationOwnedBy(
            this, texts::noticeCaption(), gbk("请重新启动程序，以便设置生效"));
    });
    // If saving throws, neither close nor the signal is reached, and the window stays open with
    // the page's values.
    close();
    emit quickSettingsSaved(page.confirmBeforeRun, page.autoSave);
}

void TForm_Config::sys_canClick()
{
    close();
}

// ---------------------------------------------------------------------------------------------
// The skin page

void TForm_Config::pifu_okClick()
{
    // The list allows a single selection, so front() is the chosen skin.
    const QList<QListWidgetItem *> selected = pifu_list->selectedItems();
    if (selected.isEmpty()) {
        m_notices.information(texts::noticeCaption(), gbk("请先选择一个皮肤"));
        return;
    }
    // Names were converted from GBK for display, so the text is converted back before it is
    // stored.
    skins::storeChoice(m_config, toGbk(selected.front()->text()));
    emit skinChosen();
    close();
}

void TForm_Config::pifu_canClick()
{
    close();
}

// ---------------------------------------------------------------------------------------------
// The time page

void TForm_Config::CB_timeClick()
{
    timeserver->setEnabled(CB_time->isChecked());
    CB_timeser->setEnabled(CB_time->isChecked());
}

void TForm_Config::time_okClick()
{
    // currentText may be an appended hand-edited server, which is how such an entry survives a
    // save.
    const TimeSettings page { CB_time->isChecked(), toGbk(CB_timeser->currentText()) };
    saveTimeSettings(m_config, page);
    close();
    // The signal carries only the enabled flag. It is emitted after the window has closed, as on
    // the other pages.
    emit timeSettingSaved(page.enabled);
}

void TForm_Config::time_canClick()
{
    close();
}

} // namespace lunor::gui
