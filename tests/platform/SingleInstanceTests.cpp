// One program per program folder: the claim, the hand-over of a later start and letting go.
// Both sides run in this process; the later start's wait serves the first one's socket.
#include "platform/SingleInstance.h"

#include "HotKeyPresses.h"
#include "TempFolder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lunor::test {
namespace {

using platform::FolderClaim;
using Result = FolderClaim::Result;

// A program that claimed a folder and counts the requests to show its window.
struct Running
{
    explicit Running(const std::string &folder, bool answering = true)
        : claim(platform::claimProgramFolder(folder))
    {
        EXPECT_EQ(claim.result, Result::Claimed);
        if (answering && claim.instance)
            claim.instance->onShowRequest([this] { ++requests; });
    }

    FolderClaim claim;
    int requests = 0;
};

TEST(SingleInstanceTest, ALaterStartFromTheFolderShowsTheRunningProgram)
{
    TempFolder folder;
    Running first(folder.path());

    for (int start = 1; start <= 2; ++start) {
        const FolderClaim later = platform::claimProgramFolder(folder.path());
        EXPECT_EQ(later.result, Result::Shown);
        EXPECT_EQ(later.instance, nullptr);
        EXPECT_TRUE(waitFor([&] { return first.requests == start; })) << start;
    }
}

TEST(SingleInstanceTest, AnotherFolderIsAnotherProgram)
{
    TempFolder one;
    TempFolder other;
    Running first(one.path());
    Running second(other.path());
    QCoreApplication::processEvents();
    EXPECT_EQ(first.requests, 0);
    EXPECT_EQ(second.requests, 0);
}

TEST(SingleInstanceTest, TheFolderCountsWhateverPathLeadsToIt)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.file("sub"));
    std::filesystem::create_directory_symlink(folder.path(), folder.file("link"));
    Running first(folder.path());

    const std::string spellings[] = { folder.file("sub/.."), folder.file("link"),
        folder.path().substr(0, folder.path().size() - 1) };
    int expected = 0;
    for (const std::string &spelling : spellings) {
        EXPECT_EQ(platform::claimProgramFolder(spelling).result, Result::Shown) << spelling;
        ++expected;
        EXPECT_TRUE(waitFor([&] { return first.requests == expected; })) << spelling;
    }
}

TEST(SingleInstanceTest, ARequestBeforeTheWindowExistsIsAnsweredOnceItDoes)
{
    TempFolder folder;
    Running first(folder.path(), false);
    EXPECT_EQ(platform::claimProgramFolder(folder.path()).result, Result::Shown);
    QCoreApplication::processEvents();

    int requests = 0;
    first.claim.instance->onShowRequest([&] { ++requests; });
    EXPECT_TRUE(waitFor([&] { return requests == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(requests, 1);
}

TEST(SingleInstanceTest, AnEndingProgramLetsGoOfTheFolder)
{
    TempFolder folder;
    {
        Running released(folder.path());
        released.claim.instance->release();
        Running next(folder.path());
        EXPECT_EQ(released.requests, 0);
    }
    // A program that is gone holds nothing either.
    Running last(folder.path());
}

} // namespace
} // namespace lunor::test
