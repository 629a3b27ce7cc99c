// Report lists show the whole text of a cut cell as its tooltip.
#include "gui/GridLineDelegate.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace lunor::gui {
namespace {

class CutCellTest : public ::testing::Test
{
protected:
    CutCellTest()
    {
        list.setItemDelegate(new GridLineDelegate(&list));
        list.setRootIsDecorated(false);
        list.setColumnCount(3);
        list.header()->setStretchLastSection(false);
        list.header()->resizeSection(0, 60);
        list.header()->resizeSection(1, 300);
        list.header()->resizeSection(2, 300);
        list.resize(400, 150);
    }

    // The tooltip a pause of the mouse over the cell brings up; empty for none.
    QString tipOver(QTreeWidgetItem *row, int column)
    {
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
        const QRect cell = list.visualItemRect(row).intersected(
            QRect(list.header()->sectionViewportPosition(column), 0,
                list.header()->sectionSize(column), list.viewport()->height()));
        const QPoint at = QPoint(cell.left() + 5, cell.center().y());
        QHelpEvent event(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(list.viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    QTreeWidget list;
};

TEST_F(CutCellTest, OnlyACutCellOrOneWithATextOfItsOwnShowsATooltip)
{
    const QString longText = QStringLiteral("touch ~/notes/每天的备份记录.txt");
    auto *row = new QTreeWidgetItem(&list, { longText, QStringLiteral("短"), longText });
    auto *help
        = new QTreeWidgetItem(&list, { QStringLiteral("1"), QStringLiteral("第一行 第二行") });
    help->setToolTip(1, QStringLiteral("第一行\n第二行"));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    EXPECT_EQ(tipOver(row, 0), longText); // narrower than its text
    EXPECT_EQ(tipOver(row, 1), QString()); // fits
    EXPECT_EQ(tipOver(row, 2), longText); // runs past the visible part of the list
    EXPECT_EQ(tipOver(help, 1), QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(tipOver(help, 0), QString());
}

} // namespace
} // namespace lunor::gui
