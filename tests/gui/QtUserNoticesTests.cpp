// The real message boxes, without the test hook: inspected and answered while they are open.
#include "gui/QtUserNotices.h"

#include "Gbk.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lunor::test {
namespace {

using gui::QtUserNotices;

// What the answering timer saw of the modal box; shown stays false when no QMessageBox became the
// active modal widget while the call ran, and every other field then keeps these defaults.
struct SeenBox
{
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QWidget *parent = nullptr;
};

class QtUserNoticesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clearing the hook sends every call to a real QMessageBox, and the application name set
        // next is what the plain and error boxes are expected to show as their title.
        QtUserNotices::setTestHook({});
        QCoreApplication::setApplicationName(QStringLiteral("Lunor定时系统 v9.8.7.6"));
    }

    // Shows a box through `show` and answers it with the button `press`. The search for the
    // box can outlive the call (no box shown at all), so what it uses is its own.
    SeenBox showAndAnswer(const std::function<void()> &show, const QString &press)
    {
        struct Search
        {
            SeenBox seen;
            bool looking = true;
        };
        const auto search = std::make_shared<Search>();
        // The callback refers to itself only through a weak pointer, so once look is destroyed at
        // return a pending retry finds nothing to lock and queues no other; its own copy still
        // keeps search alive until it has run.
        auto look = std::make_shared<std::function<void()>>();
        *look = [search, press, weakLook = std::weak_ptr<std::function<void()>>(look)] {
            // Until a message box is the active modal widget the search retries every 10 ms, as
            // long as looking is still set.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                if (const auto again = weakLook.lock(); again && search->looking)
                    QTimer::singleShot(10, *again);
                return;
            }
            SeenBox &seen = search->seen;
            seen.shown = true;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            seen.parent = box->parentWidget();
            QAbstractButton *target = nullptr;
            for (QAbstractButton *button : box->buttons()) {
                seen.buttons.append(button->text());
                if (button->text() == press)
                    target = button;
            }
            // Clicking the named button closes the box with that answer; with no such button the
            // box is rejected, so show still returns and the test can fail on the recorded buttons
            // instead of waiting.
            if (target)
                target->click();
            else
                box->reject();
        };
        // Queued before show, since a modal box keeps show from returning until it is answered.
        QTimer::singleShot(0, *look);
        show();
        search->looking = false;
        return search->seen;
    }

    QWidget owner;
    // Declared after owner, so it is built after the window it parents its boxes to and destroyed
    // before it.
    QtUserNotices notices { &owner };
};

TEST_F(QtUserNoticesTest, InformationBoxBelongsToTheMainWindow)
{
    const SeenBox seen
        = showAndAnswer([&] { notices.information(gbk("提示帮助"), gbk("请先选择一条记录！")); },
            QStringLiteral("确定"));
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, QStringLiteral("提示帮助"));
    EXPECT_EQ(seen.text, QStringLiteral("请先选择一条记录！"));
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.buttons, QStringList { QStringLiteral("确定") });
    EXPECT_EQ(seen.parent, &owner);
}

struct ConfirmCase
{
    const char *press;
    bool answer;
};

class ConfirmationBoxTest : public QtUserNoticesTest,
                            public ::testing::WithParamInterface<ConfirmCase>
{
};

TEST_P(ConfirmationBoxTest, AsksWithYesAndNo)
{
    // Starting from the opposite answer means the check below passes only if confirm itself
    // returned the expected value.
    bool answer = !GetParam().answer;
    const SeenBox seen = showAndAnswer(
        [&] { answer = notices.confirm(gbk("确认执行"), gbk("您确认执行“记录器”的任务吗？")); },
        QString::fromUtf8(GetParam().press));
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(answer, GetParam().answer);
    EXPECT_EQ(seen.title, QStringLiteral("确认执行"));
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.buttons.size(), 2);
    EXPECT_TRUE(seen.buttons.contains(QStringLiteral("是(&Y)")));
    EXPECT_TRUE(seen.buttons.contains(QStringLiteral("否(&N)")));
}

// Each case presses one of the two buttons by its label; Yes must give true and No false.
INSTANTIATE_TEST_SUITE_P(Answers, ConfirmationBoxTest,
    ::testing::Values(ConfirmCase { "是(&Y)", true }, ConfirmCase { "否(&N)", false }));

TEST_F(QtUserNoticesTest, PlainAndErrorBoxesCarryTheApplicationTitle)
{
    const SeenBox plain = showAndAnswer(
        [&] { notices.plainMessage(gbk("程序错误，请重新安装程序！")); }, QStringLiteral("确定"));
    ASSERT_TRUE(plain.shown);
    // The title comes from the application name set in SetUp, since these two calls take no title
    // argument.
    EXPECT_EQ(plain.title, QStringLiteral("Lunor定时系统 v9.8.7.6"));
    EXPECT_EQ(plain.icon, QMessageBox::NoIcon);
    EXPECT_EQ(plain.text, QStringLiteral("程序错误，请重新安装程序！"));

    const SeenBox error = showAndAnswer(
        [&] { notices.error(gbk("Unable to write to /x/CFG.dll")); }, QStringLiteral("确定"));
    ASSERT_TRUE(error.shown);
    EXPECT_EQ(error.title, QStringLiteral("Lunor定时系统 v9.8.7.6"));
    EXPECT_EQ(error.icon, QMessageBox::Critical);
    EXPECT_EQ(error.text, QStringLiteral("Unable to write to /x/CFG.dll"));
}

TEST_F(QtUserNoticesTest, SilencedNoticesShowNothingAndDeclineConfirmations)
{
    notices.silence();
    bool answer = true;
    const SeenBox seen = showAndAnswer(
        [&] {
            notices.information(gbk("提示帮助"), gbk("x"));
            answer = notices.confirm(gbk("确认执行"), gbk("y"));
            notices.error(gbk("z"));
        },
        QStringLiteral("是(&Y)"));
    // With silence in effect no box becomes the active modal widget, so the search retries until
    // show returns and seen keeps its defaults; confirm returning false shows it declined without
    // asking.
    EXPECT_FALSE(seen.shown);
    EXPECT_FALSE(answer);
}

} // namespace
} // namespace lunor::test
