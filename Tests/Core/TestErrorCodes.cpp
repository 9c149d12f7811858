// Error chains: building, passing on, consuming.
#include "CConsole.h"
#include "CErrorCodeInfo.h"
#include "CSystem.h"
#include "ErrorCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Checks the error chains that functions return as a long handle, where 0 means success.
// createErrorCode() starts a chain when given 0 and adds lines when given a handle; the chain then
// travels up the callers and ends in isError(), a text or print function, or a CSystem form that
// also zeroes the variable. The tests read a chain through linesOf() first, hand it to isError()
// last and do not touch the handle after that. The macro on this line supplies the file name
// expected in the LUMO_ERROR position lines further down.
LUMO_SOURCE_FILE("Tests/Core/TestErrorCodes")

namespace lumo {
namespace {

// Copies the texts out and leaves the chain alive, so the caller still has to end it, as the tests
// do with isError(). The chain is used without a check, so the handle must not be 0.
std::vector<std::string> linesOf(long handle)
{
    std::vector<std::string> lines;
    const CErrorCodeInfo* chain = CErrorCodeInfo::fromHandle(handle);
    for (int i = 0; i < chain->lines.getCount(); ++i)
        lines.push_back(chain->lines[i].convertToASCII().getASCIIPtr());
    return lines;
}

// args holds the values for %1 upwards and may be shorter than five; lines is the whole expected
// chain, message line first, position line after it.
struct CreateCase {
    const char* name;
    int line;
    const char* object;
    const char* message;
    std::vector<const char*> args;
    std::vector<std::string> lines;
};

class ErrorCreate : public testing::TestWithParam<CreateCase> {};

TEST_P(ErrorCreate, BuildsTheMessageAndPositionLines)
{
    const CreateCase& c = GetParam();
    std::vector<CString> args;
    for (const char* a : c.args)
        args.emplace_back(a);
    // All five arguments are passed below, so a shorter list is filled up with empty strings:
    // {"only"} becomes "only" and four empty ones, and "[%1][%2]" gives "[only][]".
    args.resize(5);
    const long handle = createErrorCode(0, "Sources/Core/CSystem", c.line, CString(c.object), CString(c.message), args[0],
                                        args[1], args[2], args[3], args[4]);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(linesOf(handle), c.lines) << c.name;
    EXPECT_TRUE(isError(handle));
}

// An identifier runs from a leading '@' to the first blank, and both are removed: "@a b c" leaves
// "b c", and "@id " leaves an empty line. Without the '@' or without a blank the text stays whole.
// The position line gets " // " and the object only when the object is not empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorCreate,
    testing::Values(
        CreateCase{"identifier stripped, argument filled", 12, "",
                   "@lumostr_CSystem_collectFiles_FolderError Folder '%1' cannot be opened", {"x"},
                   {"Folder 'x' cannot be opened", "Sources/Core/CSystem( 12 )"}},
        CreateCase{"object named", 12, "root.a", "@lumostr_CSystem_collectFiles_FolderError Folder '%1' cannot be opened",
                   {"x"}, {"Folder 'x' cannot be opened", "Sources/Core/CSystem( 12 ) // root.a"}},
        CreateCase{"empty message starts with an empty line", 5, "", "", {}, {"", "Sources/Core/CSystem( 5 )"}},
        CreateCase{"'@' without a blank is kept whole", 1, "", "@nothing-to-strip", {}, {"@nothing-to-strip", "Sources/Core/CSystem( 1 )"}},
        CreateCase{"identifier and blank only", 1, "", "@id ", {}, {"", "Sources/Core/CSystem( 1 )"}},
        CreateCase{"no '@': kept whole", 1, "", "plain text %1", {"A"}, {"plain text A", "Sources/Core/CSystem( 1 )"}},
        CreateCase{"negative line", -3, "", "m", {}, {"m", "Sources/Core/CSystem( -3 )"}},
        CreateCase{"five arguments, %6 to %9 dropped, %% kept once", 7, "",
                   "@id %1%2%3%4%5|%6%7%8%9|100%%", {"A", "B", "C", "D", "E"}, {"ABCDE||100%", "Sources/Core/CSystem( 7 )"}},
        CreateCase{"missing arguments give nothing", 7, "", "@id [%1][%2]", {"only"}, {"[only][]", "Sources/Core/CSystem( 7 )"}},
        CreateCase{"only the first blank ends the identifier", 2, "o", "@a b c", {}, {"b c", "Sources/Core/CSystem( 2 ) // o"}}));

TEST(ErrorChain, PassingOnAddsLines)
{
    // The chain grows from 2 to 3 to 5 lines: a message brings its own line and a position line, a
    // call without a message brings the position line alone.
    long err = createErrorCode(0, "Sources/Core/CFile", 10, "root.file", "@id Cannot open '%1'", "a.txt");
    err = createErrorCode(err, "Sources/Core/CLoader", 20, "root"); // position only
    // Called outside an object, getFullName() gives an empty name here, so the last position line
    // has no " // " part.
    err = createErrorCode(err, "Sources/Core/CApp", 30, getFullName(), "@id Loading failed");
    EXPECT_EQ(linesOf(err), (std::vector<std::string>{"Cannot open 'a.txt'", "Sources/Core/CFile( 10 ) // root.file",
                                                      "Sources/Core/CLoader( 20 ) // root", "Loading failed",
                                                      "Sources/Core/CApp( 30 )"}));
    EXPECT_TRUE(isError(err));
}

TEST(ErrorChain, WideTextsStayWideInTheChain)
{
    CString name("caf");
    name += 0x20AC;
    const long err = createErrorCode(0, "F", 1, name, "@id %1", name);
    const CErrorCodeInfo* chain = CErrorCodeInfo::fromHandle(err);
    EXPECT_TRUE(chain->lines[0].isWideChar());
    EXPECT_EQ(chain->lines[0], name);
    // Compared as CString, not through linesOf(), which would convert the texts to 8 bit first.
    EXPECT_EQ(chain->lines[1], CString("F( 1 ) // ") + name);
    EXPECT_TRUE(isError(err));
}

TEST(ErrorIsError, ZeroIsSuccess)
{
    EXPECT_FALSE(isError(0));
    // Filled beforehand to prove that success clears the text rather than leaving it alone.
    CString text("left over");
    EXPECT_FALSE(isError(0, text, true));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(isError(0, text, false));
    EXPECT_TRUE(text.isEmpty());
}

TEST(ErrorIsError, TextHoldsTheFirstOrEveryLine)
{
    // Builds a new chain at each call, since isError() ends the one it is given.
    const auto threeLines = [] {
        long err = createErrorCode(0, "A", 1, "", "@id first");
        return createErrorCode(err, "B", 2, "x");
    };
    CString text("left over");
    EXPECT_TRUE(isError(threeLines(), text, false));
    EXPECT_EQ(text, "first\n");
    EXPECT_TRUE(isError(threeLines(), text, true));
    EXPECT_EQ(text, "first\nA( 1 )\nB( 2 ) // x\n");
}

TEST(ErrorSinks, GetAndEchoReturnTheLines)
{
    EXPECT_EQ(getErrorChainText(0), "");
    EXPECT_EQ(getErrorChainText(createErrorCode(0, "A", 1, "", "@id m")), "m\nA( 1 )\n");

    testing::internal::CaptureStderr();
    const CString shown = echoErrorChain(createErrorCode(0, "A", 1, "", "@id echoed"));
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown, "echoed\nA( 1 )\n");
    EXPECT_EQ(logged, "echoed\nA( 1 )\n");
    // Without a chain the echo still returns something to show, whereas getErrorChainText(0) gives
    // an empty string.
    EXPECT_EQ(echoErrorChain(0), "<no details>");
}

TEST(ErrorSinks, PrintWritesAnEmptyLineThenTheLinesAsUTF8)
{
    // The last characters are appended by their codes, so the text does not depend on the encoding
    // of this source. As UTF-8, 0xFB becomes the two bytes C3 BB and 0x20AC the three bytes E2 82
    // AC.
    CString message("@id co");
    message += 0xFB;
    message += 't';
    message += 0x20AC;
    testing::internal::CaptureStdout();
    printErrorChain(createErrorCode(0, "A", 1, "", message));
    printErrorChain(createErrorCode(0, "B", 2, "")); // an empty first line prints nothing
    // One leading empty line, then the lines of the first chain. The position line of the second
    // chain is absent as well, because its message line is empty.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nco\xC3\xBBt\xE2\x82\xAC\nA( 1 )\n");
}

// The forms later layers call hold the chain in a variable: each releases it and zeroes the
// variable, so that no freed handle stays behind to be released twice.
TEST(ErrorSinks, SystemFormsReleaseTheChainAndZeroTheVariable)
{
    long handle = createErrorCode(0, "A", 1, "", "@id got");
    EXPECT_EQ(CSystem::getErrorCodeInfo(handle), "got\nA( 1 )\n");
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(CSystem::getErrorCodeInfo(handle), "");

    handle = createErrorCode(0, "A", 1, "", "@id echoed");
    testing::internal::CaptureStderr();
    CSystem::echoErrorCodeInfo(handle);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "echoed\nA( 1 )\n");
    EXPECT_EQ(handle, 0);

    handle = createErrorCode(0, "A", 1, "", "@id printed");
    testing::internal::CaptureStdout();
    CSystem::printErrorCodeInfo(handle);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nprinted\nA( 1 )\n");
    EXPECT_EQ(handle, 0);

    // With the error window enabled the echo still logs (the window itself shows nothing here).
    CSystem::IsErrorWindowEnabled = true;
    handle = createErrorCode(0, "B", 2, "", "@id windowed");
    testing::internal::CaptureStderr();
    CSystem::echoErrorCodeInfo(handle);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "windowed\nB( 2 )\n");
    // The flag is static and would otherwise stay set for later tests; the checks above are not
    // fatal, so this line is reached even when one fails.
    CSystem::IsErrorWindowEnabled = false;
    EXPECT_EQ(handle, 0);
}

// ---- Three levels through the macros ----

// Whether line is "<file>( <line number> )" followed by suffix; the number itself is not ours
// to check.
bool isPositionLine(const std::string& line, const std::string& file, const std::string& suffix)
{
    const std::string head = file + "( ";
    const std::string tail = " )" + suffix;
    // The length check comes first: it leaves at least one character for the number and keeps the
    // subtraction below from wrapping around when head and tail would overlap. For file "F", "F(
    // 12 )" has 7 characters, 3 of head and 2 of tail, which leaves "12".
    if (line.size() <= head.size() + tail.size() || line.compare(0, head.size(), head) != 0 ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string number = line.substr(head.size(), line.size() - head.size() - tail.size());
    size_t i = number[0] == '-' ? 1 : 0;
    if (i >= number.size())
        return false;
    for (; i < number.size(); ++i)
        if (number[i] < '0' || number[i] > '9')
            return false;
    return true;
}

// The innermost of three levels: it starts the chain with 0 and so gives the first message and
// position line.
long openSettings(bool fail)
{
    if (fail)
        return LUMO_ERROR(0, CString("root.store.file"), "@lumostr_CFile_open_Missing File '%1' is missing", "settings");
    return 0;
}

long loadStore(bool fail)
{
    // A non-zero result is the chain from below; passing it on adds a position line but no
    // message.
    if (long err = openSettings(fail))
        return LUMO_ERROR_PASS(err, CString("root.store"));
    return 0;
}

long startApplication(bool fail)
{
    if (long err = loadStore(fail))
        return LUMO_ERROR(err, getFullName(), "@lumostr_App_start_Failed Start-up failed (%1 of %2)", "1", "3");
    return 0;
}

TEST(ErrorChainLevels, ThreeLevelsGiveAMessageAndAPositionLinePerLevel)
{
    EXPECT_EQ(startApplication(false), 0);
    const long err = startApplication(true);
    ASSERT_NE(err, 0);
    const std::vector<std::string> lines = linesOf(err);
    ASSERT_EQ(lines.size(), 5u);
    const std::string file = "Tests/Core/TestErrorCodes";
    EXPECT_EQ(lines[0], "File 'settings' is missing");
    EXPECT_TRUE(isPositionLine(lines[1], file, " // root.store.file")) << lines[1];
    EXPECT_TRUE(isPositionLine(lines[2], file, " // root.store")) << lines[2];
    EXPECT_EQ(lines[3], "Start-up failed (1 of 3)");
    EXPECT_TRUE(isPositionLine(lines[4], file, "")) << lines[4];
    EXPECT_FALSE(isPositionLine(lines[2], file, " // root.store.file"));
    EXPECT_FALSE(isPositionLine("Tests/Core/TestErrorCodes( x )", file, ""));

    // Written to the log, each line stands alone: no " // " is added to chain lines.
    testing::internal::CaptureStderr();
    // echoLines() writes the chain without ending it, so err is still valid for isError() below.
    CErrorCodeInfo::fromHandle(err)->echoLines();
    const std::string logged = testing::internal::GetCapturedStderr();
    std::string expected;
    for (const std::string& line : lines)
        expected += line + "\n";
    EXPECT_EQ(logged, expected);
    EXPECT_TRUE(isError(err));
}

} // namespace
} // namespace lumo
