// One program per program folder: the claim, the hand-over of a later start and letting go.
// Both sides run in this process; the later start's wait serves the first one's socket.
#include "platform/SingleInstance.h"

#include "HotKeyPresses.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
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

// Another user's program: it got to a name first and answers every start that reaches it as
// if it had shown the window.
struct Squatter
{
    Squatter(const std::string &name, QLocalServer::SocketOptions options)
    {
        server.setSocketOptions(options);
        EXPECT_TRUE(server.listen(QString::fromStdString(name))) << name;
        QObject::connect(&server, &QLocalServer::newConnection, [this] {
            while (QLocalSocket *socket = server.nextPendingConnection()) {
                ++connections;
                socket->write("shown\n");
                socket->flush();
            }
        });
    }

    QLocalServer server;
    int connections = 0;
};

std::set<std::string> namesIn(const std::string &folder)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A runtime folder of the test's own, private as the user's is.
struct PrivateRuntime
{
    PrivateRuntime()
    {
        std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
    }

    TempFolder folder;
    ScopedEnvironment runtime { "XDG_RUNTIME_DIR", folder.path().c_str() };
    TempFolder temporary;
    ScopedEnvironment tmpdir { "TMPDIR", temporary.path().c_str() };
};

// The name a program folder is claimed under: the socket the claim leaves in the runtime
// folder while it holds the folder.
std::string claimedName(const std::string &programFolder, const std::string &runtime)
{
    const Running probe(programFolder);
    for (const std::string &name : namesIn(runtime)) {
        if (std::filesystem::is_socket(runtime + name))
            return name;
    }
    ADD_FAILURE() << "no socket in " << runtime;
    return "lunortime";
}

TEST(SingleInstanceTest, AnotherUsersSocketOfTheSameNameIsNeverAsked)
{
    PrivateRuntime runtime;
    TempFolder folder;
    const std::string name = claimedName(folder.path(), runtime.folder.path());
    // Names that anyone may bind: the abstract namespace.
    Squatter bare(name, QLocalServer::AbstractNamespaceOption);
    Squatter full(runtime.folder.file(name), QLocalServer::AbstractNamespaceOption);

    Running first(folder.path());
    EXPECT_EQ(platform::claimProgramFolder(folder.path()).result, Result::Shown);
    EXPECT_TRUE(waitFor([&] { return first.requests == 1; }));
    EXPECT_EQ(bare.connections + full.connections, 0);
}

TEST(SingleInstanceTest, AFolderThatOthersMayEnterIsNotUsed)
{
    PrivateRuntime runtime;
    TempFolder folder;
    const std::string name = claimedName(folder.path(), runtime.folder.path());
    const auto open = [](const std::string &path) {
        std::filesystem::create_directories(path);
        std::filesystem::permissions(path, std::filesystem::perms::all);
    };

    // The runtime folder open to everyone: another user may have put a socket there first.
    TempFolder others;
    open(others.path());
    Squatter inRuntime(others.file(name), QLocalServer::NoOptions);
    {
        ScopedEnvironment shared("XDG_RUNTIME_DIR", others.path().c_str());
        Running first(folder.path());
        EXPECT_EQ(platform::claimProgramFolder(folder.path()).result, Result::Shown);
        EXPECT_TRUE(waitFor([&] { return first.requests == 1; }));
        EXPECT_EQ(namesIn(others.path()), std::set<std::string> { name });
    }

    // It went to a folder of its own in the temporary folder instead.
    std::string fallback;
    for (const std::string &entry : namesIn(runtime.temporary.path())) {
        if (entry.rfind("lunortime-", 0) == 0)
            fallback = runtime.temporary.file(entry + "/");
    }
    ASSERT_FALSE(fallback.empty());

    // No runtime folder, and that folder made open by someone else: the program runs as if it
    // were alone.
    open(fallback);
    Squatter inFallback(fallback + name, QLocalServer::NoOptions);
    ScopedEnvironment none("XDG_RUNTIME_DIR", nullptr);
    {
        Running first(folder.path());
        Running second(folder.path());
        EXPECT_EQ(namesIn(fallback), std::set<std::string> { name });
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(inRuntime.connections + inFallback.connections, 0);
}

} // namespace
} // namespace lunor::test
