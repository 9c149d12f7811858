// The URL launcher: which addresses it opens, the stand-in and "off", and the real spawn path
// through a fake handler script that records its arguments, so that an address full of shell
// syntax is seen to arrive as one argument without anything running it, and the child is seen
// reaped.
#include "UrlLauncher.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace lumo;

namespace {

class UrlLauncherEnv : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* value = std::getenv(UrlLauncher::ProgramVariable);
        // Copied into a string because the pointer from getenv may not survive the unsetenv below.
        // The optional keeps "not set" apart from "set but empty", and TearDown restores either
        // one exactly.
        saved = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        unsetenv(UrlLauncher::ProgramVariable);
        std::string pattern = (std::filesystem::temp_directory_path() / "lumo-url-XXXXXX").string();
        // mkdtemp replaces the six X's in the buffer itself, so the path can be taken from
        // `pattern` after this call and not before.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }

    void TearDown() override
    {
        UrlLauncher::setStandIn({});
        // Comes before the folder is removed: a fake opener still running would be writing its
        // argument file in there.
        UrlLauncher::waitForChildren();
        if (saved)
            setenv(UrlLauncher::ProgramVariable, saved->c_str(), 1);
        else
            unsetenv(UrlLauncher::ProgramVariable);
        std::filesystem::remove_all(folder);
    }

    // A handler that writes its argument count, then each argument ended by a line "--end--".
    std::string writeFakeOpener()
    {
        const std::filesystem::path script = folder / "fake-opener";
        std::ofstream out(script);
        // The quoted "$@" keeps each argument whole, spaces and line feeds included. One argument
        // `u` gives "1", then `u`, then "--end--", each on its own line; an address split at a
        // space would raise the count and add end lines.
        out << "#!/bin/sh\n"
            << "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n--end--\\n' \"$a\"; done; } > '"
            << (folder / "args").string() << "'\n";
        // Closed before anyone runs it: this flushes the text, and Linux refuses to execute a file
        // that is still open for writing.
        out.close();
        // A stream creates files without the execute bit, and the spawn needs it.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        return script.string();
    }

    std::string readArgs()
    {
        // If the handler never ran there is no file, and the result is an empty string.
        std::ifstream in(folder / "args");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::optional<std::string> saved;
    std::filesystem::path folder;
};

TEST(UrlLauncher, OpensOnlyHttpAndHttpsAddressesWithoutControlCharactersUpToTheLimit)
{
    const std::string longest = "https://x.test/" + std::string(UrlLauncher::MaxUrlBytes - 15, 'a');
    const struct {
        const char* name;
        // A std::string rather than a char pointer, so that the zero byte case keeps its full 17
        // bytes: 15 of address, the zero and an 'a'. As a C string it would end before the zero
        // and pass as openable.
        std::string url;
        bool openable;
    } cases[] = {
        {"https", "https://x.test/a%20b&c", true},
        {"http", "http://x.test/", true},
        {"scheme in any case", "HtTpS://x.test/", true},
        {"UTF-8 above ASCII", "https://x.test/\xC3\xBC\xE2\x82\xAC", true},
        {"at the limit", longest, true},
        {"past the limit", longest + "a", false},
        {"empty", "", false},
        {"no scheme", "a%20b&c", false},
        {"scheme alone", "https://", false},
        {"no slashes", "https:x.test", false},
        {"ftp", "ftp://x.test/", false},
        {"javascript", "javascript:1", false},
        {"file", "file:///etc/passwd", false},
        {"option-like", "-https://x.test/", false},
        {"scheme inside", "xhttps://x.test/", false},
        {"line feed", "https://x.test/\n", false},
        {"tab", "https://x.test/\ta", false},
        {"zero byte", std::string("https://x.test/\0a", 17), false},
        {"delete", "https://x.test/\x7F", false},
        {"C1 control as UTF-8", "https://x.test/\xC2\x85", false},
        {"the character after C1", "https://x.test/\xC2\xA0", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlLauncher::isOpenable(c.url), c.openable) << c.name;
}

TEST(UrlLauncher, PrintableEscapesControlBytesAndCutsLongAddresses)
{
    // The line feed becomes the four characters \x0A, while the two bytes of the UTF-8 letter pass
    // unchanged.
    EXPECT_EQ(UrlLauncher::printable("https://x.test/\n\x7F\xC3\xBC"), "https://x.test/\\x0A\\x7F\xC3\xBC");
    // The limit counts the bytes kept, not the dots: ten bytes cut at 4 give seven characters. An
    // address exactly at the limit gets no dots.
    EXPECT_EQ(UrlLauncher::printable(std::string(10, 'a'), 4), "aaaa...");
    EXPECT_EQ(UrlLauncher::printable("aaaa", 4), "aaaa");
}

TEST_F(UrlLauncherEnv, TheProgramIsXdgOpenUnlessTheVariableNamesAnother)
{
    EXPECT_EQ(UrlLauncher::program(), "xdg-open");
    // An empty value counts as unset, so the default still applies.
    setenv(UrlLauncher::ProgramVariable, "", 1);
    EXPECT_EQ(UrlLauncher::program(), "xdg-open");
    setenv(UrlLauncher::ProgramVariable, "/opt/other", 1);
    EXPECT_EQ(UrlLauncher::program(), "/opt/other");
}

TEST_F(UrlLauncherEnv, TheStandInGetsOpenableAddressesOnlyAndOffOpensNothing)
{
    std::vector<std::string> got;
    UrlLauncher::setStandIn([&](const std::string& url) { got.push_back(url); });
    EXPECT_EQ(UrlLauncher::open("https://x.test/a").outcome, UrlLauncher::Outcome::HandedOver);
    EXPECT_EQ(UrlLauncher::open("ftp://x.test/").outcome, UrlLauncher::Outcome::Refused);
    EXPECT_EQ(got, std::vector<std::string>{"https://x.test/a"});

    UrlLauncher::setStandIn({});
    setenv(UrlLauncher::ProgramVariable, "off", 1);
    const UrlLauncher::Result off = UrlLauncher::open("https://x.test/b");
    EXPECT_EQ(off.outcome, UrlLauncher::Outcome::Off);
    EXPECT_EQ(off.pid, -1);
    EXPECT_EQ(UrlLauncher::runningChildren(), 0);
}

TEST_F(UrlLauncherEnv, AnAddressFullOfShellSyntaxReachesTheProgramAsOneArgumentAndTheChildIsReaped)
{
    setenv(UrlLauncher::ProgramVariable, writeFakeOpener().c_str(), 1);
    const std::string pwned = (folder / "PWNED").string();
    // Were a shell to read this, the semicolon, the pipe, $(...), the backquotes or && could each
    // run a touch and leave the PWNED file behind. The quotes, the spaces, the backslash and the
    // non-ASCII letter show that nothing is escaped or re-encoded on the way.
    const std::string url = "https://x.test/?a=1&b=2;touch " + pwned + "|touch " + pwned + "$(touch " + pwned +
                            ")`touch " + pwned + "`'\"&&touch " + pwned + " \\ ü";

    const UrlLauncher::Result result = UrlLauncher::open(url);
    ASSERT_EQ(result.outcome, UrlLauncher::Outcome::Started) << result.reason;
    ASSERT_GT(result.pid, 0);
    // open returns while the handler may still be running; without this wait the argument file
    // could be absent or half written.
    UrlLauncher::waitForChildren();

    EXPECT_EQ(readArgs(), "1\n" + url + "\n--end--\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "PWNED"));
    EXPECT_FALSE(std::filesystem::exists("PWNED"));
    // Already waited for: the process has no such child any more, zombie or otherwise.
    int status = 0;
    // Cleared so that the ECHILD below can only come from this waitpid call.
    errno = 0;
    // WNOHANG keeps a failure from hanging the test: a running child would give 0 and a zombie its
    // pid, where a reaped one gives -1.
    EXPECT_EQ(waitpid(result.pid, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(UrlLauncher::runningChildren(), 0);
}

TEST_F(UrlLauncherEnv, AProgramThatCannotStartIsReportedAndARefusedAddressStartsNothing)
{
    // The folder is new and nothing creates this name, so the program cannot be found. The failure
    // is reported in the result of open itself, with no child left to wait for.
    setenv(UrlLauncher::ProgramVariable, (folder / "missing-opener").c_str(), 1);
    const UrlLauncher::Result missing = UrlLauncher::open("https://x.test/");
    EXPECT_EQ(missing.outcome, UrlLauncher::Outcome::SpawnFailed);
    EXPECT_FALSE(missing.reason.empty());
    EXPECT_EQ(UrlLauncher::runningChildren(), 0);

    // A working handler is set this time, so the missing argument file proves that the refusal
    // came before any spawn.
    setenv(UrlLauncher::ProgramVariable, writeFakeOpener().c_str(), 1);
    EXPECT_EQ(UrlLauncher::open("javascript:1").outcome, UrlLauncher::Outcome::Refused);
    EXPECT_EQ(UrlLauncher::runningChildren(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "args"));
}

} // namespace
