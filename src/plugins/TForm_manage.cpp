/*
 * Builds the plug-in manager window and keeps its list in step with the plug-in folder. Each show
 * the program asks for refills the tree from PluginHost::listInstalled. The check boxes in the
 * serial column mark rows, and "全选/全不选" sets every one of them. The delete button asks PluginHost
 * to delete each checked row's file, then drops those rows and renumbers the rest. Both ok and
 * cancel only close the window. Each row's file name travels in a data role of the file column, so
 * the deletion gets the bytes the listing gave, not the displayed text.
 */
#include "plugins/TForm_manage.h"

#include "gui/GbkText.h"
#include "gui/WindowBuilding.h"
#include "plugins/PluginHost.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>

namespace lunor::gui {
namespace {

// Column positions in the tree; SerialColumn also carries each row's check box.
enum Column { SerialColumn, FileColumn, NameColumn, HelpColumn };

// The file name exactly as the listing gave it, for the deletion; the cell shows it as text.
constexpr int FileNameRole = Qt::UserRole;

} // namespace

TForm_manage::TForm_manage(PluginHost &plugins, QWidget *parent)
    : FixedWindow(QStringLiteral("插件管理"), QSize(499, 294), parent)
    , m_plugins(plugins)
{
    setObjectName(QStringLiteral("Form_manage"));

    liebiao = place(new QTreeWidget(this), "liebiao", { 8, 8, 483, 244 });
    liebiao->setColumnCount(4);
    liebiao->setHeaderLabels({ QStringLiteral("序号"), QStringLiteral("文件名"),
        QStringLiteral("插件名称"), QStringLiteral("插件说明") });
    // Several rows may be selected, but deletion goes by the check boxes, not by the selection.
    setUpReportList(liebiao, QAbstractItemView::ExtendedSelection);
    QHeaderView *header = liebiao->header();
    header->setSectionsMovable(true);
    // Only the serial and file columns get fixed widths; the name and help columns are sized to
    // their contents after each fill.
    header->setStretchLastSection(false);
    header->resizeSection(SerialColumn, 70);
    header->resizeSection(FileColumn, 110);

    CB_all = checkBox(this, "CB_all", "全选/全不选", { 10, 262, 150, 22 });
    del = button(this, "del", "删除", { 241, 260, 80, 25 });
    ok = button(this, "ok", "确定", { 326, 260, 80, 25 });
    cancel = button(this, "cancel", "取消", { 411, 260, 80, 25 });

    connect(CB_all, &QCheckBox::clicked, this, [this] { CB_allClick(); });
    connect(del, &QPushButton::clicked, this, [this] { delClick(); });
    connect(ok, &QPushButton::clicked, this, [this] { okClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { cancelClick(); });
}

void TForm_manage::showEvent(QShowEvent *event)
{
    // Shown by the program, not restored by the window system: the list is built afresh.
    if (!event->spontaneous())
        FormShow();
    FixedWindow::showEvent(event);
}

void TForm_manage::FormShow()
{
    liebiao->clear();
    for (const InstalledPlugin &plugin : m_plugins.listInstalled()) {
        auto *row = new QTreeWidgetItem(liebiao);
        // Counted after the row has been added, so the first row reads 1, the second 2, and so on.
        row->setText(SerialColumn, QString::number(liebiao->topLevelItemCount()));
        row->setText(FileColumn, QString::fromUtf8(plugin.fileName));
        // The displayed text is decoded as UTF-8, which replaces invalid bytes; the role keeps the
        // original bytes for deleteInstalled.
        row->setData(FileColumn, FileNameRole, QByteArray::fromStdString(plugin.fileName));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(SerialColumn, Qt::Unchecked);
        // When loaded is false, the name and help cells stay empty and only the file name shows.
        if (plugin.loaded) {
            // A missing name shows as an empty cell.
            row->setText(NameColumn, fromGbk(plugin.name.value_or(std::string())));
            // One line per row; the tooltip has the text as the module gives it.
            const std::string help = plugin.help.value_or(std::string());
            row->setText(HelpColumn, fromGbk(textOnOneLine(help)));
            row->setToolTip(HelpColumn, fromGbk(help));
        }
    }
    liebiao->resizeColumnToContents(NameColumn);
    liebiao->resizeColumnToContents(HelpColumn);
}

void TForm_manage::CB_allClick()
{
    checkEveryRow(liebiao, SerialColumn, CB_all->isChecked());
}

void TForm_manage::delClick()
{
    // Walks from the last row backwards so that deleting a row never shifts the indexes still to
    // be visited; with rows 0 to 3, deleting row 2 leaves rows 0 and 1 where they were.
    for (int index = liebiao->topLevelItemCount(); index-- > 0;) {
        QTreeWidgetItem *row = liebiao->topLevelItem(index);
        if (row->checkState(SerialColumn) != Qt::Checked)
            continue;
        // A file that cannot be deleted leaves the list all the same; it returns at the next
        // showing.
        m_plugins.deleteInstalled(row->data(FileColumn, FileNameRole).toByteArray().toStdString());
        // Deleting the item also takes it out of the tree.
        delete row;
    }
    // The serial numbers then run from 1 without gaps: deleting the second of three rows leaves 1
    // and 2.
    renumber();
}

void TForm_manage::renumber()
{
    for (int index = 0; index < liebiao->topLevelItemCount(); ++index)
        liebiao->topLevelItem(index)->setText(SerialColumn, QString::number(index + 1));
}

void TForm_manage::okClick()
{
    // There is nothing to apply, so ok closes the window just as cancel does.
    cancelClick();
}

void TForm_manage::cancelClick()
{
    close();
}

} // namespace lunor::gui
