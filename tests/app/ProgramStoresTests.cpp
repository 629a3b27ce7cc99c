// The program's stores at start-up: what killed writes left is cleared away, and a task list
// the rows do not wholly carry is kept in a copy that the user is told about once.
#include "app/Program.h"

#include "FakeKelmu.h"
#include "RecordingNotices.h"
#include "TempFolder.h"
#include "common/SystemTexts.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "plugins/InProcessModules.h"

#include <gtest/gtest.h>

#include <string>

namespace lunor::test {
namespace {

TEST(ProgramStores, AStartClearsLeftoversAndKeepsADamagedTaskListInACopy)
{
    TempFolder folder;
    folder.write("CFG.dll", "[config]\r\nCB_save=1\r\n");
    const std::string damaged = "junk\r\n[1]\r\n1=A\r\nbool=1\r\n";
    folder.write("mission.mss", damaged);
    folder.write("CFG.dll.a1B2c3", "half");
    folder.write("mission.mss.Z9y8X7", "half");

    FakeKelmu kelmu;
    RecordingNotices notices;
    InProcessModules modules;
    Program program(folder.path(), kelmu, platform::systemClock(), notices, modules);
    program.openConfig();
    program.rebuildCatalogue();
    program.openTaskListStore();
    program.loadTaskList();

    EXPECT_FALSE(folder.exists("CFG.dll.a1B2c3"));
    EXPECT_FALSE(folder.exists("mission.mss.Z9y8X7"));
    EXPECT_EQ(program.tasks().size(), 1u);
    EXPECT_EQ(folder.read("mission.mss.bak"), damaged);
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].kind, "information");
    EXPECT_EQ(notices.notices[0].caption, texts::noticeCaption());
    EXPECT_NE(platform::gbkToUtf8(notices.notices[0].text).find(folder.file("mission.mss.bak")),
        std::string::npos);

    // The save replaces the file without a further copy or notice.
    program.saveTaskList();
    EXPECT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(folder.read("mission.mss"),
        "[1]\r\n1=A\r\n2=\r\n3=\r\n4=\r\n5=\r\n6=\r\n7=\r\n8=\r\nbool=1\r\n");
    EXPECT_EQ(folder.read("mission.mss.bak"), damaged);
}

} // namespace
} // namespace lunor::test
