// The main window's controls as it was laid out, and the connecting of their signals to the
// handlers in TForm_Main.cpp.
#include "app/TForm_Main.h"

#include "app/Program.h"

#include "common/SystemTexts.h"
#include "gui/GbkText.h"
#include "gui/HandlerConnector.h"
#include "gui/SpinEdit.h"
#include "gui/WindowBuilding.h"
#include "scheduler/TaskEntry.h"
#include "scheduler/TaskListModel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTimeEdit>
#include <QTreeView>

namespace lunor::gui {

// Runs from the constructor before connectHandlers, so no handler fires while the controls get
// their starting values. Every geometry is a fixed rectangle (x, y, width, height) inside the
// 690×330 window or inside its group box.
void TForm_Main::buildControls()
{
    QGroupBox *timing = groupBox(this, "GB_dingshifangshi", "定时方式", { 8, 8, 209, 65 });
    CB_jishi = place(new QComboBox(timing), "CB_jishi", { 12, 26, 157, 22 });
    for (const std::string &label : modeLabels())
        CB_jishi->addItem(fromGbk(label));
    // The mode handler is not connected yet, so choosing the first mode here leaves the visibility
    // of the two parameter groups unchanged.
    CB_jishi->setCurrentIndex(0);
    jishi_help
        = button(timing, "jishi_help", "", { 174, 25, 25, 24 }, QStyle::SP_MessageBoxQuestion);

    QGroupBox *operation = groupBox(this, "GB_caozuofangshi", "操作方式", { 8, 80, 209, 57 });
    CB_caozuo = place(new QComboBox(operation), "CB_caozuo", { 12, 24, 157, 22 });
    caozuo_help
        = button(operation, "caozuo_help", "", { 174, 23, 25, 24 }, QStyle::SP_MessageBoxQuestion);

    // Group "B" first: at start both are visible, group "A" lying over it.
    GB_canshu_b = groupBox(this, "GB_canshu_b", "计时参数", { 224, 8, 129, 129 });
    DTP_shijian = place(new QTimeEdit(GB_canshu_b), "DTP_shijian", { 6, 24, 117, 22 });
    DTP_shijian->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    CB_riqi = checkBox(GB_canshu_b, "CB_riqi", "指定日期", { 10, 60, 111, 20 });
    DTP_riqi = place(new QDateEdit(GB_canshu_b), "DTP_riqi", { 6, 94, 117, 22 });
    DTP_riqi->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    DTP_riqi->setCalendarPopup(true);
    // Disabled to match the unchecked "指定日期" box; CB_riqiClick keeps the two in step from then on.
    DTP_riqi->setEnabled(false);

    GB_canshu_a = groupBox(this, "GB_canshu_a", "计时参数", { 224, 8, 129, 129 });
    // Opaque, so that lying over group "B" it hides it.
    GB_canshu_a->setAutoFillBackground(true);
    GB_canshu_b->setAutoFillBackground(true);
    // One row per spin box: the pointer member to fill, the object names of the box and its label,
    // and the label's caption.
    const struct
    {
        SpinEdit **box;
        const char *name;
        const char *labelName;
        const char *caption;
    } spins[] = {
        { &SE_xiaoshi, "SE_xiaoshi", "Label_xiaoshi", "小时" },
        { &SE_fenzhong, "SE_fenzhong", "Label_fenzhong", "分钟" },
        { &SE_miaozhong, "SE_miaozhong", "Label_miaozhong", "秒钟" },
    };
    int top = 24;
    for (const auto &spin : spins) {
        SpinEdit *box = place(new SpinEdit(GB_canshu_a), spin.name, { 16, top, 65, 22 });
        // Each of hours, minutes and seconds may be entered from 0 to 999.
        box->setRange(0, 999);
        box->setValue(0);
        *spin.box = box;
        place(new QLabel(QString::fromUtf8(spin.caption), GB_canshu_a), spin.labelName,
            { 88, top, 33, 22 });
        // The rows sit at 24, 59 and 94. The last ends at 116, inside the group's height of 129.
        top += 35;
    }

    QGroupBox *quick = groupBox(this, "GB_shezhi", "快速设置", { 360, 8, 161, 129 });
    CB_ok = checkBox(quick, "CB_ok", "经确认后执行操作", { 16, 26, 137, 20 });
    CB_save = checkBox(quick, "CB_save", "自动保存任务列表", { 16, 60, 137, 20 });
    CB_SyncTime = checkBox(quick, "CB_SyncTime", "自动同步网络时间", { 16, 94, 137, 20 });

    buildButtons(groupBox(this, "GB_caozuo", "操作", { 528, 8, 153, 297 }));
    buildTaskList(groupBox(this, "GB_liebiao", "列表", { 8, 144, 513, 161 }));

    // At y 310 with height 20, the bar fills the bottom of the 330-pixel window.
    StatusBar = place(new QStatusBar(this), "StatusBar", { 0, 310, 690, 20 });
    StatusBar->setSizeGripEnabled(false);
    // TimeTimer writes the clock, the uptime and the idle time into panels 0, 1 and 2, in that
    // order.
    const int panelWidths[3] = { 210, 180, 50 };
    for (int panel = 0; panel < 3; ++panel) {
        auto *label = new QLabel(StatusBar);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(panel));
        label->setMinimumWidth(panelWidths[panel]);
        if (panel < 2) {
            label->setFixedWidth(panelWidths[panel]);
            StatusBar->addWidget(label);
        } else {
            // The last panel reaches to the right edge, as a status bar's last panel does.
            StatusBar->addWidget(label, 1);
        }
        // TimeTimer reads these three labels by index each second, so all three must exist once
        // construction ends.
        m_statusPanels[panel] = label;
    }
}

// Fills the nine button members in table order; connectHandlers relies on each of them being set.
void TForm_Main::buildButtons(QGroupBox *group)
{
    const struct
    {
        QPushButton **button;
        const char *name;
        const char *caption;
        QStyle::StandardPixmap picture;
    } buttons[] = {
        { &tianjia, "tianjia", "添加记录", QStyle::SP_FileDialogNewFolder },
        { &shanchu, "shanchu", "删除记录", QStyle::SP_DialogDiscardButton },
        { &yincang, "yincang", "隐藏程序", QStyle::SP_TitleBarMinButton },
        { &shezhi, "shezhi", "程序设置", QStyle::SP_FileDialogDetailedView },
        { &chajian, "chajian", "插件管理", QStyle::SP_DirIcon },
        { &gengxin, "gengxin", "插件更新", QStyle::SP_BrowserReload },
        { &wangzhan, "wangzhan", "我的网站", QStyle::SP_DriveNetIcon },
        { &guanyu, "guanyu", "关于程序", QStyle::SP_MessageBoxInformation },
        { &tuichu, "tuichu", "退出程序", QStyle::SP_DialogCloseButton },
    };
    int top = 24;
    for (const auto &entry : buttons) {
        *entry.button
            = button(group, entry.name, entry.caption, { 16, top, 121, 25 }, entry.picture);
        // Buttons start at 24 and step by 30. The ninth, "退出程序", starts at 264 and ends at 289,
        // inside the group's height of 297.
        top += 30;
    }
    // Without a product web site the button has nowhere to go, and says so.
    if (m_website.empty()) {
        // m_website is set in the constructor's initialiser list, before buildControls runs, so it
        // can be read here.
        wangzhan->setEnabled(false);
        wangzhan->setToolTip(fromGbk(texts::noWebsite()));
    }
}

void TForm_Main::buildTaskList(QGroupBox *group)
{
    LV_liebiao = place(new QTreeView(group), "LV_liebiao", { 8, 20, 497, 133 });
    // The model reads the Program's task list directly. The destructor deletes the view and then
    // this model before the child objects go.
    m_model = new TaskListModel(m_program.tasks(), this);
    LV_liebiao->setModel(m_model);
    // rowsRemoved fires whichever path removed the row, whether the button, the Delete key or the
    // menu, so the selection is cleared in every case.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TForm_Main::forgetSelection);
    // With single selection, selectedRow can take the first selected index as the only row.
    setUpReportList(LV_liebiao, QAbstractItemView::SingleSelection);
    // A double-click switches the row between running and stopped through LV_liebiaoDblClick; it
    // must not also expand the row.
    LV_liebiao->setExpandsOnDoubleClick(false);
    LV_liebiao->setUniformRowHeights(true);
    LV_liebiao->setIconSize(QSize(24, 24));
    LV_liebiao->setContextMenuPolicy(Qt::CustomContextMenu);

    QHeaderView *header = LV_liebiao->header();
    header->setSectionsMovable(true);
    header->setStretchLastSection(false);
    // Without a minimum of 0, the header would refuse the width 0 that Form_Load gives columns 6
    // to 8.
    header->setMinimumSectionSize(0);
    header->setDefaultAlignment(Qt::AlignCenter);
    // The designed widths; Form_Load gives the last three columns width 0.
    const int widths[TaskListModel::ColumnCount] = { 50, 80, 50, 80, 90, 120, 80, 80, 80 };
    for (int column = 0; column < TaskListModel::ColumnCount; ++column)
        header->resizeSection(column, widths[column]);

    liebiaoMenu = new QMenu(this);
    liebiaoMenu->setObjectName(QStringLiteral("liebiaoMenu"));
    // Captions are UTF-8 text, while object names are plain Latin-1 identifiers.
    const auto addItem = [this](const char *name, const char *caption) {
        QAction *action = liebiaoMenu->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    const auto addSeparator = [this](const char *name) {
        liebiaoMenu->addSeparator()->setObjectName(QString::fromLatin1(name));
    };
    // The escaped backslash puts a single "\" between "停止" and "继续运行" in the caption.
    menu_playstop = addItem("menu_playstop", "停止\\继续运行该条记录");
    addSeparator("N5");
    menu_edel = addItem("menu_edel", "执行操作后删除该条记录");
    menu_enodel = addItem("menu_enodel", "执行操作后保留该条记录");
    addSeparator("N6");
    menu_del = addItem("menu_del", "删除该条记录");
}

// Must follow buildControls: each control pointer is null until then.
void TForm_Main::connectHandlers()
{
    // A refused store write ends a handler with an error box.
    const HandlerConnector on(this, m_notices);
    on(tianjia, &QPushButton::clicked, &TForm_Main::tianjiaClick);
    on(shanchu, &QPushButton::clicked, &TForm_Main::shanchuClick);
    on(yincang, &QPushButton::clicked, &TForm_Main::yincangClick);
    on(shezhi, &QPushButton::clicked, &TForm_Main::shezhiClick);
    on(chajian, &QPushButton::clicked, &TForm_Main::chajianClick);
    on(gengxin, &QPushButton::clicked, &TForm_Main::gengxinClick);
    on(wangzhan, &QPushButton::clicked, &TForm_Main::wangzhanClick);
    on(guanyu, &QPushButton::clicked, &TForm_Main::guanyuClick);
    on(tuichu, &QPushButton::clicked, &TForm_Main::tuichuClick);
    on(jishi_help, &QPushButton::clicked, &TForm_Main::jishi_helpClick);
    on(caozuo_help, &QPushButton::clicked, &TForm_Main::caozuo_helpClick);
    // The first change of mode hides one of the two parameter groups.
    on(CB_jishi, &QComboBox::currentIndexChanged, &TForm_Main::CB_jishiChange);
    // toggled also fires on a programmatic setChecked, so resetDateAndTime's unchecking reaches
    // this handler. setQuickSetting blocks the signal to avoid this.
    on(CB_riqi, &QCheckBox::toggled, &TForm_Main::CB_riqiClick);
    on(CB_ok, &QCheckBox::toggled, &TForm_Main::CB_okClick);
    on(CB_save, &QCheckBox::toggled, &TForm_Main::CB_saveClick);
    on(CB_SyncTime, &QCheckBox::toggled, &TForm_Main::CB_SyncTimeClick);
    // The entries are enabled or disabled from the current selection just before the menu appears.
    on(liebiaoMenu, &QMenu::aboutToShow, &TForm_Main::liebiaoMenuPopup);
    on(menu_playstop, &QAction::triggered, &TForm_Main::menu_playstopClick);
    on(menu_edel, &QAction::triggered, &TForm_Main::menu_edelClick);
    on(menu_enodel, &QAction::triggered, &TForm_Main::menu_enodelClick);
    on(menu_del, &QAction::triggered, &TForm_Main::menu_delClick);
    on(LV_liebiao, &QAbstractItemView::doubleClicked, &TForm_Main::LV_liebiaoDblClick);
    // The Delete key on the list does what "删除记录" does.
    auto *deleteKey = new QShortcut(QKeySequence::Delete, LV_liebiao);
    deleteKey->setObjectName(QStringLiteral("deleteKey"));
    // The shortcut acts only while the list itself has the focus, so Delete typed in another
    // control deletes no task.
    deleteKey->setContext(Qt::WidgetShortcut);
    on(deleteKey, &QShortcut::activated, &TForm_Main::shanchuClick);
    // This is a plain connect, not a HandlerConnector call. The point arrives in viewport
    // coordinates and is mapped to the screen before the menu pops up there.
    connect(LV_liebiao, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { liebiaoMenu->popup(LV_liebiao->viewport()->mapToGlobal(at)); });
}

} // namespace lunor::gui
