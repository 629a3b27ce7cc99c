// Qt's own texts in Chinese: its own process, as the program's whole application changes.
#include "gui/QtTranslation.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

namespace lunor::gui {
namespace {

class QtTranslationTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so every test sees the translation already
    // installed on the one application object; the result is kept rather than asserted here, so
    // that a failed install shows up as one plain failure in TheTranslationLoads.
    static void SetUpTestSuite()
    {
        // The file dialog keeps its state in the user's Qt settings: not this user's.
        QStandardPaths::setTestModeEnabled(true);
        installed = installQtChineseTranslation(*qApp);
    }
    // Inline so it needs no definition outside the class; it stays false if setup never ran.
    static inline bool installed = false;
};

TEST_F(QtTranslationTest, TheTranslationLoads)
{
    EXPECT_TRUE(installed);
}

TEST_F(QtTranslationTest, CalendarNamesAreChinese)
{
    // QLocale() is the default locale, so these pass only while a Chinese default is in effect; in
    // Qt, day 1 is Monday.
    EXPECT_EQ(QLocale().monthName(12), QStringLiteral("十二月"));
    EXPECT_EQ(QLocale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
}

TEST_F(QtTranslationTest, StandardButtonsAndTextMenusAreChinese)
{
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));

    QLineEdit field;
    // The caller owns the menu that createStandardContextMenu returns, so unique_ptr frees it.
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList texts;
    // Drops the shortcut after the tab, e.g. "粘贴(&P)\tCtrl+V" becomes "粘贴(&P)".
    for (const QAction *action : menu->actions())
        texts.append(action->text().section(u'\t', 0, 0));
    for (const char *entry : { "粘贴(&P)", "全选" })
        EXPECT_TRUE(texts.contains(QString::fromUtf8(entry))) << texts.join(u',').toStdString();
}

TEST_F(QtTranslationTest, FileDialogIsChinese)
{
    QFileDialog dialog;
    // Only Qt's own widget dialog has the labels found below by object name.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto *lookIn = dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    auto *fileName = dialog.findChild<QLabel *>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(lookIn, nullptr);
    ASSERT_NE(fileName, nullptr);
    // Checks only the start, leaving room for whatever follows the words in the label.
    EXPECT_TRUE(lookIn->text().startsWith(QStringLiteral("查找范围")))
        << lookIn->text().toStdString();
    EXPECT_TRUE(fileName->text().startsWith(QStringLiteral("文件名称")))
        << fileName->text().toStdString();
}

} // namespace
} // namespace lunor::gui
