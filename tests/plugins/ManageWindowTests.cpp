// The plug-in manager window driven through its controls, by object name, under the offscreen
// platform, over a temporary plug-in folder of real fixture modules.
#include "plugins/TForm_manage.h"

#include "GuiTestSupport.h"
#include "PluginHelper.h"
#include "RecordingNotices.h"
#include "platform/ModuleLoader.h"
#include "plugins/PluginHost.h"
#include "settings/IniStore.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace lunor::test {
namespace {

// One row as the list shows it: number, file name, display name, help text, check mark.
struct Row
{
    QString serial;
    QString file;
    QString name;
    QString help;
    // Set only for Qt::Checked, so a partially checked item reads as unchecked.
    bool checked = false;
    // The defaulted comparison lets EXPECT_EQ compare whole vectors of rows, while PrintTo below
    // prints a mismatch readably.
    bool operator==(const Row &) const = default;
};

// Lets gtest print a mismatching row as its texts and check mark instead of raw bytes.
void PrintTo(const Row &row, std::ostream *out)
{
    *out << '{' << row.serial.toStdString() << ", " << row.file.toStdString() << ", "
         << row.name.toStdString() << ", " << row.help.toStdString() << ", "
         << (row.checked ? "checked" : "-") << '}';
}

// Keeps the CRLF breaks because the item's tooltip must hold the help exactly as the module
// returns it, while the list cell holds RecorderHelpLine.
const QString RecorderHelp = QStringLiteral("记录器的帮助：\r\n把每次调用写进记录文件。\r\nLine 3");
// The help as the list shows it: one line.
const QString RecorderHelpLine = QStringLiteral("记录器的帮助： 把每次调用写进记录文件。 Line 3");

class ManageWindowTest : public ::testing::Test
{
protected:
    // This fixture has no FixtureEnvironment, so the variable is cleared here to let the recorder
    // fixtures give the help that RecorderHelp expects.
    void SetUp() override { qunsetenv("LUNOR_FIXTURE_HELP"); }

    void install(const std::string &fixture, const std::string &asName)
    {
        // The target is "程序功能" under the program folder, the folder that the host lists and the
        // window deletes from.
        copyFixturePlugin(fixture, folder.file("程序功能/" + asName));
    }
    std::string plugin(const std::string &name) const { return folder.file("程序功能/" + name); }

    // Five modules "a.dll" to "e.dll", all the recorder.
    void installFive()
    {
        for (const char *name : { "a.dll", "b.dll", "c.dll", "d.dll", "e.dll" })
            install("recorder.dll", name);
    }

    void show()
    {
        window.show();
        // Geometry and visibility checks need the window laid out and exposed by the offscreen
        // platform first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Looked up by object name at each call, so it always returns the tree the window holds at
    // that moment.
    QTreeWidget *list() { return child<QTreeWidget>(window, "liebiao"); }
    void click(const char *name)
    {
        // A real mouse click through QTest, so the button's clicked signal fires as it would for a
        // user.
        QTest::mouseClick(child<QAbstractButton>(window, name), Qt::LeftButton);
    }

    // Reads the top-level items in display order; the check box sits in column 0.
    std::vector<Row> rows()
    {
        std::vector<Row> result;
        QTreeWidget *view = list();
        for (int i = 0; i < view->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = view->topLevelItem(i);
            result.push_back({ item->text(0), item->text(1), item->text(2), item->text(3),
                item->checkState(0) == Qt::Checked });
        }
        return result;
    }
    QStringList files()
    {
        QStringList names;
        for (const Row &row : rows())
            names.append(row.file);
        return names;
    }
    QStringList serials()
    {
        QStringList numbers;
        for (const Row &row : rows())
            numbers.append(row.serial);
        return numbers;
    }
    // Sets the check on the item directly, without a mouse click, as a user's tick would leave it.
    void check(int row) { list()->topLevelItem(row)->setCheckState(0, Qt::Checked); }

    // Declared in dependency order: the folder first so that config and host point into it, and
    // the window last because it takes the host by reference. They are destroyed in reverse.
    ProgramFolder folder;
    IniStore config { folder.file("CFG.dll") };
    RecordingNotices notices;
    PluginHost host { config, folder.path(), notices, helperModules() };
    gui::TForm_manage window { host };
};

TEST_F(ManageWindowTest, ControlsAreLaidOutInsideTheWindow)
{
    show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("插件管理"));
    // The window size is checked to the pixel.
    EXPECT_EQ(window.size(), QSize(499, 294));
    const QRect client = window.rect();
    QTreeWidget *view = list();
    EXPECT_TRUE(client.contains(view->geometry()));
    EXPECT_EQ(view->headerItem()->text(0), QStringLiteral("序号"));
    EXPECT_EQ(view->headerItem()->text(1), QStringLiteral("文件名"));
    EXPECT_EQ(view->headerItem()->text(2), QStringLiteral("插件名称"));
    EXPECT_EQ(view->headerItem()->text(3), QStringLiteral("插件说明"));
    EXPECT_EQ(view->columnWidth(0), 70);
    EXPECT_EQ(view->columnWidth(1), 110);
    EXPECT_TRUE(view->header()->sectionsMovable());
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);

    const struct
    {
        const char *name;
        const char *caption;
    } controls[] = { { "CB_all", "全选/全不选" }, { "del", "删除" }, { "ok", "确定" },
        { "cancel", "取消" } };
    // Each button must lie inside the client area and below the list, and must not overlap the
    // button before it. It must also be at least as wide as its size hint, so its caption is not
    // cut.
    QRect previous;
    for (const auto &control : controls) {
        SCOPED_TRACE(control.name);
        auto *widget = child<QAbstractButton>(window, control.name);
        EXPECT_EQ(widget->text(), QString::fromUtf8(control.caption));
        EXPECT_TRUE(widget->isVisible());
        EXPECT_TRUE(client.contains(widget->geometry()));
        EXPECT_GT(widget->y(), view->geometry().bottom());
        EXPECT_FALSE(widget->geometry().intersects(previous));
        EXPECT_GE(widget->width(), widget->sizeHint().width());
        previous = widget->geometry();
    }
}

TEST_F(ManageWindowTest, EveryEntryIsListedWithItsNumberNamesAndHelp)
{
    // c.dll is a folder and f.dll a text file, yet both get a row with empty name and help. g.txt
    // lacks the .dll ending and gets none. The rows are numbered 1 to 6 in name order.
    install("recorder.dll", "a.dll");
    install("noname.dll", "b.dll");
    fs::create_directories(plugin("c.dll"));
    install("othername.dll", "d.dll");
    install("nohelp.dll", "e.dll");
    std::ofstream(plugin("f.dll")) << "not a module\n";
    install("recorder.dll", "g.txt");
    show();

    EXPECT_EQ(rows(),
        (std::vector<Row> { { "1", "a.dll", "记录器", RecorderHelpLine },
            { "2", "b.dll", "", RecorderHelpLine }, { "3", "c.dll", "", "" },
            { "4", "d.dll", "Other operation", RecorderHelpLine }, { "5", "e.dll", "记录器", "" },
            { "6", "f.dll", "", "" } }));
    // Every row is one line high; the tooltip has the help as the module gives it.
    EXPECT_EQ(list()->topLevelItem(0)->toolTip(3), RecorderHelp);
    for (int i = 1; i < list()->topLevelItemCount(); ++i)
        EXPECT_EQ(list()->visualItemRect(list()->topLevelItem(i)).height(),
            list()->visualItemRect(list()->topLevelItem(0)).height());
    // Reading names and help for the list must leave none of these modules mapped in this process.
    for (const std::string name : { "a.dll", "b.dll", "d.dll", "e.dll" })
        EXPECT_FALSE(platform::systemModuleLoader().isLoaded(plugin(name))) << name;
    for (int i = 0; i < list()->topLevelItemCount(); ++i)
        EXPECT_TRUE(list()->topLevelItem(i)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(notices.notices.empty());
}

TEST_F(ManageWindowTest, AMissingPluginFolderGivesAnEmptyList)
{
    // With nothing installed the list is empty, and delete on the empty list does nothing.
    show();
    EXPECT_TRUE(rows().empty());
    click("del");
    EXPECT_TRUE(rows().empty());
}

TEST_F(ManageWindowTest, SelectAllChecksAndClearsEveryRow)
{
    installFive();
    show();
    // Row 1 is checked first, so select-all must check every row whatever its earlier state; the
    // second click clears them all.
    check(1);
    click("CB_all");
    for (const Row &row : rows())
        EXPECT_TRUE(row.checked) << row.file.toStdString();
    click("CB_all");
    for (const Row &row : rows())
        EXPECT_FALSE(row.checked) << row.file.toStdString();

    // The box keeps its state between showings; the rows start unchecked.
    click("CB_all");
    click("cancel");
    show();
    EXPECT_TRUE(child<QCheckBox>(window, "CB_all")->isChecked());
    for (const Row &row : rows())
        EXPECT_FALSE(row.checked) << row.file.toStdString();
}

TEST_F(ManageWindowTest, CheckedRowsAreDeletedAtOnceAndTheRestRenumbered)
{
    installFive();
    show();
    // Rows 1 and 3 are b.dll and d.dll. Both go in one click, and a, c and e are renumbered 1 to
    // 3.
    check(1);
    check(3);
    click("del");
    EXPECT_EQ(files(), (QStringList { "a.dll", "c.dll", "e.dll" }));
    EXPECT_EQ(serials(), (QStringList { "1", "2", "3" }));
    EXPECT_FALSE(fs::exists(plugin("b.dll")));
    EXPECT_FALSE(fs::exists(plugin("d.dll")));
    for (const char *name : { "a.dll", "c.dll", "e.dll" })
        EXPECT_TRUE(fs::exists(plugin(name))) << name;
    EXPECT_TRUE(notices.notices.empty());

    // Nothing checked: nothing happens.
    click("del");
    EXPECT_EQ(files(), (QStringList { "a.dll", "c.dll", "e.dll" }));

    // Both buttons only close; the deletions stay. The next showing lists what is left.
    click("ok");
    EXPECT_FALSE(window.isVisible());
    show();
    EXPECT_EQ(files(), (QStringList { "a.dll", "c.dll", "e.dll" }));
    EXPECT_EQ(serials(), (QStringList { "1", "2", "3" }));
    click("CB_all");
    click("del");
    EXPECT_TRUE(rows().empty());
    click("cancel");
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(fs::is_empty(folder.file("程序功能")));
}

TEST_F(ManageWindowTest, AnEntryThatCannotBeDeletedLeavesTheListAndReturnsAtTheNextShowing)
{
    install("recorder.dll", "a.dll");
    // b.dll is a folder with something inside, so deleting it fails. Its row still leaves the list
    // at once, and it is listed again at the next showing because it still exists.
    fs::create_directories(plugin("b.dll"));
    fs::create_directories(plugin("b.dll/inside"));
    show();
    click("CB_all");
    click("del");
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(fs::exists(plugin("a.dll")));
    click("cancel");
    show();
    EXPECT_EQ(files(), (QStringList { "b.dll" }));
}

TEST_F(ManageWindowTest, AVisibleWindowIsNotRefreshedByAnotherShow)
{
    install("recorder.dll", "a.dll");
    // A show() on a window that is already visible does not reread the folder: b.dll appears only
    // after the window is closed and shown again.
    show();
    install("recorder.dll", "b.dll");
    window.show();
    EXPECT_EQ(files(), (QStringList { "a.dll" }));
    click("cancel");
    show();
    EXPECT_EQ(files(), (QStringList { "a.dll", "b.dll" }));
}

TEST_F(ManageWindowTest, Screenshot)
{
    install("recorder.dll", "recorder.dll");
    install("othername.dll", "othername.dll");
    install("noname.dll", "noname.dll");
    fs::create_directories(plugin("folder.dll"));
    show();
    check(1);
    // Writes the picture beside the test program; only that the save succeeds is checked.
    const QString path = QCoreApplication::applicationDirPath() + "/manage_window.png";
    EXPECT_TRUE(window.grab().save(path));
}

} // namespace
} // namespace lunor::test
