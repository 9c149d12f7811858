// The URL opener: "open-url" hands "url", blanks as "%20" and the text as UTF-8, to the launcher;
// what the launcher refuses, and an opener switched off, leaves one log line naming the address.
#include "Controls/EditorHelpersFixture.h"

#include <cstdlib>
#include <optional>

namespace lumo::helperstest {
namespace {

class URLOpenerTest : public EditorHelpersTest {
protected:
    // Runs "open-url" on a fresh opener with the url; the addresses opened and the log lines.
    std::pair<std::vector<std::string>, Lines> openWith(const CString& url)
    {
        CObject* opener = makeObject(ui, CURLOpener::Tag, "opener", {});
        // EXPECT and a plain return, since gtest's ASSERT macros need a function that returns
        // void.
        EXPECT_NE(opener, nullptr) << ::testing::PrintToString(lastError);
        if (opener == nullptr)
            return {};
        EXPECT_EQ(opener->setAttribute(CString("url"), url, true), 0);
        // Drops whatever creation and the attribute logged, so that the returned lines come from
        // the event alone.
        console.take();
        EXPECT_EQ(opener->runEvent(CString("open-url")), 0);
        Lines lines = console.take();
        opener->release();
        return {takeOpened(), lines};
    }
};

TEST_F(URLOpenerTest, BlanksBecomePercentTwentyAndTheTextGoesOutAsUTF8)
{
    const struct {
        const char* name;
        CString url;
        std::string expected;
    } cases[] = {
        {"blank and ampersand", CString("https://x.test/a b&c"), "https://x.test/a%20b&c"},
        {"every blank", CString(" https://x.test/ a  b "), ""},
        {"Latin-1 character", CString("https://x.test/\xFC"), "https://x.test/\xC3\xBC"},
        {"character above 255", CString(L"https://x.test/\u20AC\u00FC"), "https://x.test/\xE2\x82\xAC\xC3\xBC"},
        {"shell syntax stays text", CString("https://x.test/;$(id)`id`'\"|"), "https://x.test/;$(id)`id`'\"|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [urls, lines] = openWith(c.url);
        if (c.expected.empty()) {
            // A leading blank becomes "%20", which is no scheme: refused.
            EXPECT_EQ(urls, std::vector<std::string>{});
            EXPECT_EQ(lines.size(), 1u);
        } else {
            EXPECT_EQ(urls, std::vector<std::string>{c.expected});
            EXPECT_EQ(lines, Lines{});
        }
    }
    // Adjacent blanks are not merged: the two before "c" give "%20%20".
    EXPECT_EQ(str(CURLOpener::escapeURL(CString("a b  c"))), "a%20b%20%20c");
}

TEST_F(URLOpenerTest, AnythingButHttpAndHttpsIsRefusedWithOneLineNamingIt)
{
    // The shown text includes the quotes, so even the empty address must appear, as ''. The last
    // case has an accepted scheme and is still refused for its line break, which the log spells
    // out as the four characters \x0A.
    const struct {
        const char* url;
        const char* shown;
    } cases[] = {
        {"a b&c", "'a%20b&c'"},
        {"", "''"},
        {"ftp://x.test/", "'ftp://x.test/'"},
        {"javascript:1", "'javascript:1'"},
        {"https://x.test/\n;rm", "'https://x.test/\\x0A;rm'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto [urls, lines] = openWith(CString(c.url));
        EXPECT_EQ(urls, std::vector<std::string>{});
        // ASSERT, because lines[0] is read next and must exist.
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        EXPECT_NE(lines[0].find("Not an http or https address, not opened: "), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.shown), std::string::npos) << lines[0];
    }
}

TEST_F(URLOpenerTest, SwitchedOffItOpensNothingAndLogsTheAddress)
{
    UrlLauncher::setStandIn({});
    const char* before = std::getenv(UrlLauncher::ProgramVariable);
    // Copied into a string, because the pointer from getenv may no longer hold the old value after
    // setenv.
    const std::optional<std::string> saved = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
    setenv(UrlLauncher::ProgramVariable, "off", 1);
    const auto [urls, lines] = openWith(CString("https://x.test/a b"));
    // Restored before the first ASSERT, which could leave the test early with "off" still set for
    // later tests. A variable that was not set is removed again rather than left empty.
    if (saved)
        setenv(UrlLauncher::ProgramVariable, saved->c_str(), 1);
    else
        unsetenv(UrlLauncher::ProgramVariable);
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("LUMO_URL_OPENER=off"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("https://x.test/a%20b"), std::string::npos) << lines[0];
    EXPECT_EQ(UrlLauncher::runningChildren(), 0);
}

TEST_F(URLOpenerTest, TheProductsLinksOpenNothingWhileTheProjectHasNoAddresses)
{
    // The project as the product's shared description has it: no addresses yet.
    ASSERT_NE(makeObject(shared, "core:object", "project", {{"app-name", "Dravel"}}), nullptr)
        << ::testing::PrintToString(lastError);
    CObject* links = nullptr;
    const long error = ui->createChild(links, CString("test:product-links"), CString("links"), true, nullptr, nullptr);
    ASSERT_EQ(error, 0) << ::testing::PrintToString(errorLines(error));
    console.take();
    for (const char* name : {"url-opener-productsurvey", "url-opener-vendor", "url-opener-versioncheck"}) {
        SCOPED_TRACE(name);
        CObject* opener = links->findObject(CString(".") + CString(name));
        ASSERT_NE(opener, nullptr);
        // rfind with position 0 matches only at the start, so npos means that the address does not
        // begin with "http".
        EXPECT_EQ(attr(opener, "url").rfind("http", 0), std::string::npos) << attr(opener, "url");
        EXPECT_EQ(opener->runEvent(CString("open-url")), 0);
        EXPECT_EQ(logged("Not an http or https address, not opened: ").size(), 1u);
    }
    // Asked once after the loop, so it covers all three openers.
    EXPECT_EQ(takeOpened(), std::vector<std::string>{});
}

} // namespace
} // namespace lumo::helperstest
