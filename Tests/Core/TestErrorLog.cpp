// The log: standard error by default, a log file when one is named, an attached console.
#include "CConsole.h"
#include "CErrorCodeInfo.h"
#include "CSyncKeeper.h"
#include "ErrorCodes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace lumo {
namespace {

// Records the lines the log hands to an attached console.
class CRecordingConsole : public CConsole {
public:
    // The lock lets several threads add lines; the tests read lines without it, after the logging
    // calls have returned. The text is copied, so the pointer is needed only during the call.
    void echo(const char* line) override
    {
        CSyncKeeper keeper(sync);
        lines.emplace_back(line);
    }
    CSyncObject sync;
    std::vector<std::string> lines;
};

// A temporary folder for log files; the log is back on standard error afterwards.
class ErrorLog : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp() overwrites the six X in place, so the pattern must be a writable string;
        // afterwards it holds the real path.
        std::string pattern = (std::filesystem::temp_directory_path() / "lumo-log-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        // The log settings are static and outlive the test. An attached console is a local of the
        // test body and already destroyed here, so it must be detached, and the log must leave its
        // file before the folder goes.
        CConsole::setLogFileName("");
        CConsole::attachConsole(nullptr);
        std::filesystem::remove_all(folder);
    }

    std::string pathOf(const char* name) const { return (folder / name).string(); }

    // Reads the bytes unchanged, newlines included; a file that cannot be opened gives an empty
    // string.
    static std::string contentOf(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path folder;
};

TEST_F(ErrorLog, GoesToStandardErrorWhenNoFileIsNamed)
{
    testing::internal::CaptureStderr();
    CConsole::writeToLog("plain line");
    CConsole::log(CString::EmptyString, "value %d", 42);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "plain line\nvalue 42\n");
}

TEST_F(ErrorLog, AFileIsTruncatedByItsFirstLineAndAppendedToAfterwards)
{
    const std::string path = pathOf("app.log");
    // The temporary stream closes at the end of this statement, so the old content is written
    // before the log opens the file.
    std::ofstream(path) << "stale content from an earlier run\n";

    ASSERT_TRUE(CConsole::setLogFileName(path.c_str()));
    EXPECT_EQ(contentOf(path), "stale content from an earlier run\n"); // naming alone writes nothing
    testing::internal::CaptureStderr();
    CConsole::writeToLog("first");
    // Read while the log is still in use: a line has to reach the file at once, not when the log
    // moves elsewhere.
    EXPECT_EQ(contentOf(path), "first\n");
    CConsole::writeToLog("second");
    CConsole::logText(CString("root.obj"), "third");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // nothing went to standard error
    EXPECT_EQ(contentOf(path), "first\nsecond\nthird // root.obj\n");

    // Naming a file again starts it afresh at its next line.
    ASSERT_TRUE(CConsole::setLogFileName(path.c_str()));
    CConsole::writeToLog("fresh");
    EXPECT_EQ(contentOf(path), "fresh\n");

    // Back to standard error; the file keeps what it had.
    CConsole::setLogFileName("");
    testing::internal::CaptureStderr();
    CConsole::writeToLog("to stderr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
    EXPECT_EQ(contentOf(path), "fresh\n");
}

TEST_F(ErrorLog, ALogFileThatCannotBeOpenedLeavesTheLogOnStandardError)
{
    const std::string path = pathOf("missing-folder/app.log");
    // Accepted although its folder does not exist, because the file is opened only by the first
    // line; that line must then fall back instead of being lost.
    ASSERT_TRUE(CConsole::setLogFileName(path.c_str()));
    testing::internal::CaptureStderr();
    CConsole::writeToLog("kept");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kept\n");
}

TEST_F(ErrorLog, AnOverlongFileNameIsRefused)
{
    // The name alone already has MaxFileNameBytes characters, and the folder in front makes the
    // path longer still.
    const std::string path = pathOf(std::string(CConsole::MaxFileNameBytes, 'x').c_str());
    EXPECT_FALSE(CConsole::setLogFileName(path.c_str()));
    EXPECT_STREQ(CConsole::LogFileName, "");
    testing::internal::CaptureStderr();
    CConsole::writeToLog("still logged");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "still logged\n");
}

TEST_F(ErrorLog, AnAttachedConsoleSeesEveryLineToo)
{
    CRecordingConsole console;
    CConsole::attachConsole(&console);
    const std::string path = pathOf("app.log");
    ASSERT_TRUE(CConsole::setLogFileName(path.c_str()));
    CConsole::writeToLog("one");
    CConsole::log(CString("root.a"), "two %s", "x");
    EXPECT_EQ(console.lines, (std::vector<std::string>{"one", "two x // root.a"}));
    EXPECT_EQ(contentOf(path), "one\ntwo x // root.a\n");
}

struct LineCase {
    const char* name;
    std::string fullName;
    std::string text;
    std::string expected;
};

// ErrorLog already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ErrorLogLines : public ErrorLog, public testing::WithParamInterface<LineCase> {};

TEST_P(ErrorLogLines, AddsTheFullNameAndCutsAt1023Bytes)
{
    const LineCase& c = GetParam();
    CRecordingConsole console;
    CConsole::attachConsole(&console);
    // Captured only to keep the test output quiet; the lines are checked on the console.
    testing::internal::CaptureStderr();
    CConsole::logText(CString(c.fullName.c_str()), c.text.c_str());
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0], c.expected) << c.name;
    EXPECT_LE(console.lines[0].size(), 1023u);
}

// In the last case 1000 bytes of text and 4 of " // " leave 1023 - 1004 = 19 bytes for the name,
// so 31 of its 50 are cut. A text of 1023 bytes or more leaves no room for a name at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorLogLines,
    testing::Values(LineCase{"no name", "", "text", "text"}, LineCase{"name", "root.a", "text", "text // root.a"},
                    LineCase{"data is not a format", "root.%s", "100% %s %n %d", "100% %s %n %d // root.%s"},
                    LineCase{"long text cut", "", std::string(2000, 't'), std::string(1023, 't')},
                    LineCase{"long text, name dropped", "root", std::string(1023, 't'), std::string(1023, 't')},
                    LineCase{"name cut at the limit", std::string(50, 'n'), std::string(1000, 't'),
                             std::string(1000, 't') + " // " + std::string(19, 'n')}));

TEST_F(ErrorLog, AWideFullNameIsCutTo8Bit)
{
    CRecordingConsole console;
    CConsole::attachConsole(&console);
    CString name("root.");
    name += 0x141; // low byte 'A'
    testing::internal::CaptureStderr();
    CConsole::logText(name, "t");
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0], "t // root.A");
}

TEST_F(ErrorLog, EchoedChainLinesAreDataNotFormats)
{
    const std::string path = pathOf("chain.log");
    ASSERT_TRUE(CConsole::setLogFileName(path.c_str()));
    CString message("@id 50%% of '%1'");
    // The only formatting is the one that builds the message, where %% becomes % and %1 the
    // argument. The "%s" and "%n" in the finished lines must reach the file as plain characters.
    long err = createErrorCode(0, "Sources/Core/CThing", 3, "root.%n", message, "%s%s%s");
    CString wideLine("@id ");
    wideLine += 0x142; // cut to its low byte 'B' in the log
    err = createErrorCode(err, "Sources/Core/CUser", 4, "", wideLine);
    const CString text = echoErrorChain(err);
    EXPECT_EQ(contentOf(path), "50% of '%s%s%s'\nSources/Core/CThing( 3 ) // root.%n\nB\nSources/Core/CUser( 4 )\n");
    EXPECT_TRUE(text.isWideChar()); // the text for a window keeps the wide character
}

TEST_F(ErrorLog, LinesFromManyThreadsStayWhole)
{
    const std::string path = pathOf("threads.log");
    ASSERT_TRUE(CConsole::setLogFileName(path.c_str()));
    constexpr int Threads = 4;
    constexpr int Lines = 200;
    std::vector<std::thread> writers;
    // t is captured by value, as the loop changes it while the threads run.
    for (int t = 0; t < Threads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < Lines; ++i)
                CConsole::log(CString::EmptyString, "thread %d line %d with some padding text", t, i);
        });
    for (std::thread& w : writers)
        w.join();
    // Read only after the threads have been joined, so the file is complete: 4 * 200 = 800 lines.
    std::istringstream in(contentOf(path));
    std::string line;
    std::vector<int> perThread(Threads, 0);
    while (std::getline(in, line)) {
        int t = -1;
        int i = -1;
        char tail[64] = {};
        // Mixed lines fail to give three values or the exact tail. The width 63 leaves room for
        // the terminator in tail.
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d %63[a-z ]", &t, &i, tail), 3) << line;
        ASSERT_STREQ(tail, "with some padding text");
        ASSERT_GE(t, 0);
        ASSERT_LT(t, Threads);
        // perThread holds the next expected number, so a lost, repeated or swapped line shows up;
        // at the end each count must be 200.
        EXPECT_EQ(i, perThread[t]++); // each thread's lines in its own order
    }
    EXPECT_EQ(perThread, std::vector<int>(Threads, Lines));
}

} // namespace
} // namespace lumo
