/*
 * Exercises the update helpers: reading the published version line, validating module file names
 * and SHA-256 digests, turning an update list into plug-in rows, refusing rows before any
 * download, finding installed versions, and the program version check. VersionCheckTest wires
 * checkProgramVersion to a fetch callback that records each URL and, when `published` holds text,
 * writes it at the requested path inside the temporary folder. Each check test sets the CB_wnew
 * switch, `published` and the notice answer first, then calls check() and inspects the return
 * value, `fetched` and the recorded notices.
 */
#include "update/UpdateList.h"
#include "update/VersionCheck.h"

#include "FakeKelmu.h"
#include "Gbk.h"
#include "RecordingNotices.h"
#include "TempFolder.h"
#include "settings/IniStore.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lunor::update {
namespace {

using test::gbk;

// Only the first line counts, ended by "\r\n", "\n" or a lone "\r". A file that starts with a
// newline gives an empty version, not nullopt; only an empty file gives nullopt.
TEST(PublishedVersion, IsTheFirstLineUpToCrOrLf)
{
    const struct
    {
        std::string file;
        std::optional<std::string> version;
    } cases[] = {
        { "1.0.0.0", "1.0.0.0" },
        { "1.2.3.4\r\nnotes", "1.2.3.4" },
        { "1.2.3.4\nmore", "1.2.3.4" },
        { "1.2.3.4\rmore", "1.2.3.4" },
        { "1.2.3.4 \n", "1.2.3.4 " }, // a trailing blank stays: it makes the text differ
        { "\n1.2.3.4", "" },
        { "", std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(publishedVersion(c.file), c.version) << c.file;
}

// A name is accepted only as a non-empty stem followed by ".dll" in any case. A forward slash, a
// backslash, a stem made only of dots, an embedded newline or an embedded NUL is refused.
TEST(ModuleFileName, OnlyPlainDllNamesMayBeStored)
{
    const struct
    {
        std::string name;
        bool accepted;
    } cases[] = {
        { "shutdown.dll", true },
        { "Shutdown.DLL", true },
        { gbk("关机.dll"), true },
        { "", false },
        { ".", false },
        { "..", false },
        { ".dll", false },
        { "../evil.dll", false },
        { "sub/evil.dll", false },
        { "..\\evil.dll", false },
        { "evil.so", false },
        { "evil.dll.sh", false },
        { "evil\n.dll", false },
        { std::string("evil\0.dll", 9), false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(isModuleFileName(c.name), c.accepted) << c.name;
}

// The digest is normalised to lower case, so 64 'F' comes back as 64 'f'. A length of 63 or 65, or
// one non-hex character, gives nullopt.
TEST(Sha256Value, SixtyFourHexDigitsInAnyCase)
{
    const std::string digest(64, 'a');
    EXPECT_EQ(parseSha256(digest), digest);
    EXPECT_EQ(parseSha256(std::string(64, 'F')), std::string(64, 'f'));
    EXPECT_EQ(parseSha256(std::string(63, 'a')), std::nullopt);
    EXPECT_EQ(parseSha256(std::string(65, 'a')), std::nullopt);
    EXPECT_EQ(parseSha256(std::string(63, 'a') + "g"), std::nullopt);
    EXPECT_EQ(parseSha256(""), std::nullopt);
}

// The [坏] section uses the lower-case key "sha256" and still yields a digest value, the empty
// string. The upper-case 'B' digest comes back as lower-case 'b'.
TEST(UpdateList, SectionsInFileOrderWithTheirDefaults)
{
    test::TempFolder folder;
    const std::string digest(64, 'b');
    folder.write("NewList.dll",
        gbk("[关机]\r\n下载路径=http://site/p/shutdown.dll\r\n版本号=2.0.0.0\r\n说明=关机插件\r\n"
            "SHA256=")
            + std::string(64, 'B')
            + gbk("\r\n[Beep]\r\n[坏]\r\n下载路径=http://site/p/bad.dll\r\nsha256=xyz\r\n"
                  "[站内]\r\n下载路径=/soft/p/on-site.dll\r\n"));
    const IniStore list(folder.file("NewList.dll"));
    const auto plugins = readUpdateList(list, "http://site");
    ASSERT_EQ(plugins.size(), 4u);
    EXPECT_EQ(plugins[0].name, gbk("关机"));
    EXPECT_EQ(plugins[0].url, "http://site/p/shutdown.dll");
    EXPECT_EQ(plugins[0].version, "2.0.0.0");
    EXPECT_EQ(plugins[0].description, gbk("关机插件"));
    EXPECT_EQ(plugins[0].sha256, digest);
    // Without keys: the site's address, "1.0.0.0", no description, no digest.
    EXPECT_EQ(plugins[1].name, "Beep");
    EXPECT_EQ(plugins[1].url, "http://site");
    EXPECT_EQ(plugins[1].version, "1.0.0.0");
    EXPECT_EQ(plugins[1].description, "");
    EXPECT_EQ(plugins[1].sha256, std::nullopt);
    // A digest that is not one can never match.
    EXPECT_EQ(plugins[2].sha256, std::string());
    // A path on the site follows the site's address, wherever the site is published.
    EXPECT_EQ(plugins[3].url, "http://site/soft/p/on-site.dll");

    // A list file that does not exist yields no rows rather than an error.
    EXPECT_TRUE(readUpdateList(IniStore(folder.file("missing.dll")), "http://site").empty());
}

// The name is checked before the digest: "" with no digest is NotAModuleName. An empty-string
// digest, which readUpdateList produces for malformed input, is MalformedDigest. nullopt passes.
TEST(UpdateList, RowsThatCannotBeInstalledAreRefusedBeforeFetching)
{
    const std::string digest(64, 'a');
    const struct
    {
        const char *file;
        std::optional<std::string> sha256;
        std::optional<Refusal> refusal;
    } cases[] = {
        { "good.dll", std::nullopt, std::nullopt },
        { "good.dll", digest, std::nullopt },
        { "good.dll", std::string(), Refusal::MalformedDigest },
        { "", std::nullopt, Refusal::NotAModuleName },
        { "evil.so", digest, Refusal::NotAModuleName },
        { "..\\evil.dll", std::nullopt, Refusal::NotAModuleName },
    };
    for (const auto &c : cases)
        EXPECT_EQ(refusalBeforeFetch(c.file, c.sha256), c.refusal) << c.file;
}

// "../outside.dll" exists one level above the plug-in folder, yet it reports the same text as an
// absent module.
TEST(UpdateList, InstalledVersionOnlyInsideThePluginFolder)
{
    test::TempFolder folder;
    folder.write("程序功能/present.dll", "module");
    folder.write("outside.dll", "module");
    test::FakeKelmu kelmu;
    const std::string plugins = folder.path() + "程序功能/";
    EXPECT_EQ(installedVersion(kelmu, plugins, "present.dll"), "1.2.3.4");
    EXPECT_EQ(installedVersion(kelmu, plugins, "absent.dll"), gbk("无此插件"));
    EXPECT_EQ(installedVersion(kelmu, plugins, "../outside.dll"), gbk("无此插件"));
}

class VersionCheckTest : public ::testing::Test
{
protected:
    // path.substr strips the folder prefix, so the download path must lie inside the temporary
    // folder. When `published` is empty, no file is written, which acts as a failed download.
    bool check()
    {
        return checkProgramVersion(config, kelmu, notices, folder.path(), "/program/lunortime",
            website, [this](const std::string &url, const std::string &path) {
                fetched.push_back(url);
                if (published)
                    folder.write(path.substr(folder.path().size()), *published);
            });
    }

    test::TempFolder folder;
    IniStore config { folder.file("CFG.dll") };
    test::FakeKelmu kelmu; // the running version is 1.2.3.4
    test::RecordingNotices notices;
    std::optional<std::string> published;
    std::string website = "http://site";
    std::vector<std::string> fetched;
};

TEST_F(VersionCheckTest, SwitchedOffFetchesNothing)
{
    // The config starts without CB_wnew, so the first check shows that the default is off.
    published = "9.9.9.9";
    EXPECT_FALSE(check());
    config.writeBool("config", "CB_wnew", false);
    EXPECT_FALSE(check());
    EXPECT_TRUE(fetched.empty());
    EXPECT_TRUE(notices.notices.empty());
}

TEST_F(VersionCheckTest, AnyDifferenceAsTextOffersTheSite)
{
    // The versions are compared as text: a trailing blank counts as a difference, and so does an
    // older version. "\r\n" is cut off before comparing, and a file with no line never prompts.
    // With answer true, check() returns true whenever it asks.
    config.writeBool("config", "CB_wnew", true);
    const struct
    {
        std::string file;
        bool asks;
    } cases[] = {
        { "1.2.3.4\r\n", false }, { "1.2.3.5", true }, { "0.0.0.1", true }, // older is news too
        { "1.2.3.4 ", true }, { "", false }, // no line at all
    };
    for (const auto &c : cases) {
        published = c.file;
        notices.notices.clear();
        notices.answer = true;
        EXPECT_EQ(check(), c.asks) << c.file;
        ASSERT_EQ(notices.notices.size(), c.asks ? 1u : 0u) << c.file;
        if (c.asks) {
            EXPECT_EQ(notices.notices[0].kind, "confirm");
            EXPECT_EQ(notices.notices[0].caption, gbk("有更新"));
            EXPECT_EQ(
                notices.notices[0].text, gbk("已经有了新的版本，请问是否登陆网站下载最新程序？"));
        }
        // The version file is gone afterwards.
        EXPECT_FALSE(folder.exists("MainNew.dll")) << c.file;
    }
    // The URL is the website plus "/soft/lunortime/MainNew.dll". "lunortime" is also the last
    // component of the program path passed to check().
    EXPECT_EQ(fetched.back(), "http://site/soft/lunortime/MainNew.dll");

    // Declining the prompt makes check() return false even though the versions differ.
    published = "2.0.0.0";
    notices.answer = false;
    EXPECT_FALSE(check());
}

TEST_F(VersionCheckTest, WithoutAWebSiteNothingIsFetchedOrSaid)
{
    config.writeBool("config", "CB_wnew", true);
    published = "9.9.9.9";
    website.clear();
    EXPECT_FALSE(check());
    EXPECT_TRUE(fetched.empty());
    EXPECT_TRUE(notices.notices.empty());
}

// Exactly one fetch is attempted. The missing file ends the check with false and no notice.
TEST_F(VersionCheckTest, AFailedDownloadEndsTheCheckSilently)
{
    config.writeBool("config", "CB_wnew", true);
    published.reset();
    EXPECT_FALSE(check());
    EXPECT_EQ(fetched.size(), 1u);
    EXPECT_TRUE(notices.notices.empty());
}

} // namespace
} // namespace lunor::update
