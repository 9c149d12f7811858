// Command-line arguments: word forms, conversions, errors and the wrapped usage text.
#include "CArguments.h"
#include "CErrorCodeInfo.h"
#include "CSystem.h"
#include "ErrorCodes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumo {
namespace {

using testsupport::messageOf;
using testsupport::utf8Of;

// Every line of the chain, releasing it.
std::vector<std::string> linesOf(long err)
{
    // The texts are copied out before isError releases the chain, so neither the chain nor its
    // lines may be touched after that call. The handle must be non-zero, as the chain is
    // dereferenced at once.
    std::vector<std::string> lines;
    const CErrorCodeInfo* chain = CErrorCodeInfo::fromHandle(err);
    for (int i = 0; i < chain->lines.getCount(); ++i)
        lines.push_back(utf8Of(chain->lines[i]));
    isError(err);
    return lines;
}

// Arguments whose usage text is kept for the test.
class CapturedArguments : public CArguments {
public:
    // Grows with each print and is not emptied between calls, so a test either clears it or
    // expects the joined text.
    std::string printed;

protected:
    // Stands in for the real output. A piece comes with its length in bytes, so it is appended by
    // length and not as a terminated string, and pieces of one line simply join up.
    void printText(const char* utf8, int bytes) override { printed.append(utf8, static_cast<size_t>(bytes)); }
};

// Sets the program identity the usage text shows, and restores it.
class ArgumentsTest : public testing::Test {
protected:
    // The two names are static members shared by the whole test program. A value left behind would
    // show up in the usage text of later tests, hence the save here and the restore in TearDown.
    void SetUp() override
    {
        savedModule = CSystem::AppModuleName;
        savedAuthor = CSystem::AppAuthor;
        // A full path on purpose: the expected usage texts show just "lumo-tool", so the directory
        // part has to be cut off when the name is printed.
        CSystem::AppModuleName = "/opt/tools/lumo-tool";
        CSystem::AppAuthor = "Quenlor Audio";
    }
    // Runs after a failed ASSERT as well, so the names are put back however a test ends.
    void TearDown() override
    {
        CSystem::AppModuleName = savedModule;
        CSystem::AppAuthor = savedAuthor;
    }

    // Two required arguments and one option of every type.
    static void declare(CArguments& args)
    {
        args.description = "Converts things.";
        args.releaseText = "Release 2026";
        // The order of the two calls decides which positional word belongs to which argument: the
        // first word is checked as a file name, the second as a folder.
        args.addRequired("input", ArgTypeFileName, "<input>: the file to read.");
        args.addRequired("outdir", ArgTypeFolder, "<outdir>: where the results go.");
        // An option has a long name, used with two dashes, and a one-letter key, used with one.
        // findOption accepts either and gives the same option.
        args.addOption("output", "o", ArgTypeFileName, "--output=FILE, -o FILE: the output file.");
        args.addOption("verbose", "v", ArgTypeBool, "--verbose, -v: tells more.");
        args.addOption("level", "l", ArgTypeInt, "--level=N, -l N: the level.");
        args.addOption("gain", "g", ArgTypeDouble, "--gain=X, -g X: the gain.");
        args.addOption("symbol", "s", ArgTypeIdent, "--symbol=NAME, -s NAME: a C name.");
        args.addOption("note", "n", ArgTypeText, "--note=TEXT, -n TEXT: any text.");
    }

    static void setWords(CArguments& args, const std::vector<const char*>& words)
    {
        // Slot 0 is the program's own name, as in main, so the first of the given words stands at
        // position 1.
        std::vector<const char*> argv{"lumo-tool"};
        argv.insert(argv.end(), words.begin(), words.end());
        // The pointer array dies when this helper returns, while checkArgs runs later. CArguments
        // therefore has to take what it needs from argv during this call; the words themselves are
        // string literals and live on.
        args.setWords(static_cast<int>(argv.size()), argv.data());
    }

    CString savedModule, savedAuthor;
};

// ---- Word forms ----

struct OptionCase {
    const char* name;
    // The words after the program name.
    std::vector<const char*> words;
    const char* option;   // the option looked at
    const char* givenKey; // the key it appeared under
    const char* value;    // its value text after conversion
    // Counts arguments, not words: a key and the separate word with its value share one position.
    // The expected position is that of the key.
    int position;
};

class ArgumentsOptionForms : public ArgumentsTest, public testing::WithParamInterface<OptionCase> {};

// Each case runs the full path: declare, set the words, check. Besides the option itself, the two
// required words must come out in order and free of option words and values, whatever stood
// between them.
TEST_P(ArgumentsOptionForms, GiveTheOptionItsValueAndLeaveThePositionalWordsInOrder)
{
    const OptionCase& c = GetParam();
    CapturedArguments args;
    declare(args);
    setWords(args, c.words);
    // messageOf gives an empty string for success. The ASSERT stops the case here, since the
    // option and word checks below mean nothing after a failed check.
    ASSERT_EQ(messageOf(args.checkArgs()), "") << c.name;
    const CArguments::COptArg* opt = args.findOption(c.option);
    ASSERT_NE(opt, nullptr);
    // The key as typed, not the name the option was looked up by: a lookup of "output" reports "o"
    // when the command line had -o.
    EXPECT_EQ(utf8Of(opt->givenKey), c.givenKey) << c.name;
    EXPECT_EQ(utf8Of(opt->valueText), c.value) << c.name;
    EXPECT_EQ(opt->position, c.position) << c.name;
    ASSERT_EQ(args.words.getCount(), 2) << c.name;
    EXPECT_EQ(utf8Of(args.words[0]), "in.txt") << c.name;
    // The word was "out"; the conversion for a folder argument appends the slash.
    EXPECT_EQ(utf8Of(args.words[1]), "out/") << c.name;
    EXPECT_EQ(args.printed, "") << c.name;
}

// A switch without a value gets the text "true", while --verbose=0 keeps its "0". In the last case
// -n needs a value, so it takes the next word even though that begins with a dash; standing alone,
// -x would be refused as an unknown name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentsOptionForms,
    testing::Values(
        OptionCase{"value joined to the key", {"in.txt", "-ofile.txt", "out"}, "output", "o", "file.txt", 2},
        OptionCase{"value as the next word", {"in.txt", "-o", "file.txt", "out"}, "output", "o", "file.txt", 2},
        OptionCase{"long name with value", {"in.txt", "--output=file.txt", "out"}, "output", "output", "file.txt", 2},
        OptionCase{"blanks around the pieces", {"in.txt", " --output = file.txt ", "out"}, "output", "output",
                   "file.txt", 2},
        OptionCase{"options first", {"-o", "a\\b.txt", "in.txt", "out"}, "o", "o", "a\\b.txt", 1},
        OptionCase{"switch by long name", {"in.txt", "out", "--verbose"}, "verbose", "verbose", "true", 3},
        OptionCase{"switch by key", {"in.txt", "out", "-v"}, "v", "v", "true", 3},
        OptionCase{"switch with explicit value", {"--verbose=0", "in.txt", "out"}, "verbose", "verbose", "0", 1},
        OptionCase{"value word that begins with a dash", {"in.txt", "-n", "-x", "out"}, "note", "n", "-x", 2}));

TEST_F(ArgumentsTest, ValuesAreConvertedByType)
{
    CapturedArguments args;
    declare(args);
    // Positions traced: "-l 42" is 1, --gain is 2, the input file is 3, -v is 4, the folder is 5
    // and -s_x1 is 6. The pair "-l 42" takes two words but one position, which is why the required
    // arguments are expected at 3 and 5.
    setWords(args, {"-l", "42", "--gain=-2.5", "dir\\in.txt", "-v", "data\\tmp", "-s_x1"});
    ASSERT_EQ(messageOf(args.checkArgs()), "");
    EXPECT_EQ(args.findOption("level")->value.i, 42);
    // An exact comparison is fine here, because 2.5 has an exact binary form. The minus sign after
    // the equals sign belongs to the value.
    EXPECT_EQ(args.findOption("gain")->value.d, -2.5);
    EXPECT_TRUE(args.findOption("verbose")->value.b);
    // With a key, the rest of the word after the letter is the value, so "-s_x1" splits into "s"
    // and "_x1".
    EXPECT_EQ(utf8Of(args.findOption("symbol")->valueText), "_x1");
    EXPECT_EQ(utf8Of(args.words[0]), "dir\\in.txt");
    // The backslash is left alone, and the added ending is a forward slash.
    EXPECT_EQ(utf8Of(args.words[1]), "data\\tmp/");
    EXPECT_EQ(args.requiredArgs[0]->position, 3);
    EXPECT_EQ(args.requiredArgs[1]->position, 5);
    // Options that never appeared keep their zero value and position -1.
    EXPECT_EQ(args.findOption("output")->position, -1);
    // Reading raw looks at the whole union, so no member of it may hold leftover bytes.
    EXPECT_EQ(args.findOption("note")->value.raw, 0);
}

// A path is bytes here: a name that is not UTF-8 must reach the system byte for byte, not with
// its stray bytes dropped (which would name another, existing file).
TEST_F(ArgumentsTest, FileNamesKeepEveryByteOfTheCommandLine)
{
    // Stray bytes 0xFF and 0xFE, a lead byte 0xC3 with no continuation, a backslash, the overlong
    // pair 0xC0 0xAF that a lax decoder would turn into a slash, and last a well-formed name with
    // a two-byte letter.
    const std::vector<const char*> names = { "in\xff.xml", "out\xfe\xc3.bin", "a\\b.xml", "\xc0\xafx", "caf\xc3\xa9" };
    for (const char* name : names) {
        CapturedArguments args;
        declare(args);
        // The name goes in twice, as a required word and as the value of -o, because the results
        // are kept in two places: words and the option's valueText. The word "out" fills the
        // second required argument, without which the check would fail.
        setWords(args, { name, "out", "-o", name });
        ASSERT_EQ(messageOf(args.checkArgs()), "") << name;
        for (const CString* value : { &args.words[0], &args.findOption("output")->valueText }) {
            CBuffer<unsigned char, 48, CLumoMemAllocator> path;
            // Converts back to the bytes a file call would receive. Comparing them with the
            // original name proves the round trip through CString loses nothing.
            value->convertToUTF8Path(path);
            EXPECT_STREQ(reinterpret_cast<const char*>(path.getPtr()), name);
        }
    }
}

TEST_F(ArgumentsTest, ADefaultValueTextIsConvertedLikeAGivenOne)
{
    CapturedArguments args;
    declare(args);
    // A default is set by writing valueText before checkArgs. The option does not appear on the
    // command line, yet its text goes through the same conversion, so a bad default is reported
    // too.
    args.findOption("level")->valueText = "7";
    args.findOption("gain")->valueText = "x";
    setWords(args, {"in", "out"});
    // With no key typed, the message names the option by its one-letter key and shows position -1.
    // The level default "7" is valid, so the error comes from the gain.
    EXPECT_EQ(messageOf(args.checkArgs()),
              "Invalid argument \"g\"'s floating point value \"x\" specified at the command line position -1.");
    // A fresh object, so nothing of the failed check can influence the good case.
    CapturedArguments good;
    declare(good);
    good.findOption("level")->valueText = "7";
    setWords(good, {"in", "out"});
    ASSERT_EQ(messageOf(good.checkArgs()), "");
    EXPECT_EQ(good.findOption("l")->value.i, 7);
}

struct ErrorCase {
    const char* name;
    std::vector<const char*> words;
    // The exact first line of the error chain.
    const char* message;
};

class ArgumentsErrors : public ArgumentsTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(ArgumentsErrors, FailWithTheirMessage)
{
    const ErrorCase& c = GetParam();
    CapturedArguments args;
    declare(args);
    // Excluding a declared option makes its name count as unknown. The setting holds for all
    // cases, but just the one that uses --symbol depends on it.
    args.excludedNames["symbol"] = true;
    setWords(args, c.words);
    const long err = args.checkArgs();
    // Must stop the case here: linesOf needs a real error handle.
    ASSERT_NE(err, 0) << c.name;
    const std::vector<std::string> lines = linesOf(err);
    // The message comes first and the source position where the error was raised follows, so a
    // chain has at least two lines.
    ASSERT_GE(lines.size(), 2u) << c.name;
    EXPECT_EQ(lines[0], c.message) << c.name;
    // rfind with start 0 can match at the very beginning alone, which makes it a "starts with"
    // test. The rest of the line, with the place in the source, is left open so that edits there
    // do not break the test.
    EXPECT_EQ(lines[1].rfind("Sources/Core/CArguments( ", 0), 0u) << lines[1];
    // A wrong argument reports an error without printing the usage text.
    EXPECT_EQ(args.printed, "") << c.name;
}

// Rules that are easy to miss: a one-letter key is not accepted after two dashes; --output does
// not take the next word as its value, while -o does; a second equals sign counts as no value; -v0
// is refused although --verbose=0 is fine. Positions count "-o x" as one, so in "-o x a -o y b"
// the repeated key is at 3, and the message names the key that was used first.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentsErrors,
    testing::Values(
        ErrorCase{"too many", {"a", "b", "c"}, "Too many arguments specified in the command line at position 3."},
        ErrorCase{"too many after an option", {"a", "-o", "x", "b", "c"},
                  "Too many arguments specified in the command line at position 4."},
        ErrorCase{"not enough", {"a"}, "Not enough required arguments specified in the command line."},
        ErrorCase{"not enough with options", {"-v", "-o", "x"},
                  "Not enough required arguments specified in the command line."},
        ErrorCase{"lone dash", {"a", "-"}, "Invalid argument name in \"-\" specified at command line position 2."},
        ErrorCase{"double dash alone", {"--", "a"}, "Invalid argument name in \"--\" specified at command line position 1."},
        ErrorCase{"key in the long form", {"--o=file.txt", "a", "b"},
                  "Invalid argument name in \"--o=file.txt\" specified at command line position 1."},
        ErrorCase{"unknown long name", {"a", "b", "--outpt=x"},
                  "Invalid argument name in \"--outpt=x\" specified at command line position 3."},
        ErrorCase{"unknown key", {"-x", "a", "b"}, "Invalid argument name in \"-x\" specified at command line position 1."},
        ErrorCase{"excluded long name", {"--symbol=a", "a", "b"},
                  "Invalid argument name in \"--symbol=a\" specified at command line position 1."},
        ErrorCase{"long name without value", {"--output", "a", "b"},
                  "No argument value specified in \"--output\" at command line position 1."},
        ErrorCase{"two equals signs", {"--output=a=b", "a", "b"},
                  "No argument value specified in \"--output=a=b\" at command line position 1."},
        ErrorCase{"key at the end without value", {"a", "b", "-o"},
                  "No argument value specified in \"-o\" at command line position 3."},
        ErrorCase{"switch key with a value", {"-v0", "a", "b"},
                  "Unexpected argument value specified in \"-v0\" at command line position 1."},
        ErrorCase{"redefined by key", {"-o", "x", "a", "-o", "y", "b"},
                  "Redefining argument \"o\"'s value at command line position 3 is not allowed."},
        ErrorCase{"redefined under the other key", {"--output=x", "a", "-oy", "b"},
                  "Redefining argument \"output\"'s value at command line position 3 is not allowed."},
        ErrorCase{"conversion of a required argument", {"a/", "b"},
                  "File name argument \"input\" specified at the command line position 1 cannot end with a slash."},
        ErrorCase{"conversion of an option", {"a", "b", "-l", "4x"},
                  "Invalid argument \"l\"'s integer value \"4x\" specified at the command line position 3."}));

TEST_F(ArgumentsTest, AConversionFailureIsPassedUpWithAPositionLine)
{
    CapturedArguments args;
    declare(args);
    setWords(args, {"a", "b", "--level=x"});
    const std::vector<std::string> lines = linesOf(args.checkArgs());
    // The message, the place where the conversion failed, and the place in checkArgs that passed
    // the error on.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Invalid argument \"level\"'s integer value \"x\" specified at the command line position 3.");
    EXPECT_EQ(lines[1].rfind("Sources/Core/CArguments( ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("Sources/Core/CArguments( ", 0), 0u);
    // Two different source places prove that the caller added a line of its own rather than
    // repeating the first.
    EXPECT_NE(lines[1], lines[2]);
}

TEST_F(ArgumentsTest, WithoutRequiredArgumentsNoWordsIsFine)
{
    // No words are set at all. Since nothing is required, this counts as success and prints
    // nothing; with a required argument declared, the same call prints the short usage and returns
    // an error.
    CapturedArguments args;
    args.addOption("verbose", "v", ArgTypeBool, "--verbose: more.");
    EXPECT_EQ(messageOf(args.checkArgs()), "");
    EXPECT_EQ(args.printed, "");
}

// ---- Value conversion ----

struct ValueCase {
    CArgType type;
    const char* text;
    // Compared on success only; failing cases leave it empty.
    const char* converted; // the text afterwards
    // Covers all eight bytes, so it also shows whether the part a smaller member does not use was
    // cleared.
    long long raw;         // the value's bytes
    const char* message;   // "" for success
};

class ArgumentsParseValue : public ArgumentsTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(ArgumentsParseValue, ChecksAndConvertsByType)
{
    const ValueCase& c = GetParam();
    CapturedArguments args;
    CArgValueUnion value;
    // Fills the union with one bits beforehand. If the conversion wrote just its own member, the
    // untouched bytes would remain and the comparison of raw would fail.
    value.raw = -1;
    CString text(c.text);
    const std::string message = messageOf(args.parseArgValue(value, text, c.type, "arg", 4));
    EXPECT_EQ(message, c.message) << c.type << " '" << c.text << "'";
    // After a failure the text and the value are not looked at, so no promise is made about them.
    if (*c.message == 0) {
        EXPECT_EQ(utf8Of(text), c.converted) << c.type << " '" << c.text << "'";
        EXPECT_EQ(value.raw, c.raw) << c.type << " '" << c.text << "'";
    }
}

long long rawOf(double d)
{
    CArgValueUnion v;
    // Cleared first so that the result depends on the double alone; the bits of the double are
    // then read back as an integer for the table.
    v.raw = 0;
    v.d = d;
    return v.raw;
}

// For -7 the low four bytes are 0xFFFFFFF9 and the high four zero, so the sign is not extended
// over the union. A file name may end with a backslash but not a slash, and an empty folder stays
// empty instead of becoming "/". A decimal comma is read as a point with the text left as typed.
// "a\x1f" is split from "b" because b is a hex digit and would join the escape. An unknown type
// passes with a zero value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentsParseValue,
    testing::Values(
        ValueCase{ArgTypeFileName, "a\\b\\c.txt", "a\\b\\c.txt", 0, ""},
        ValueCase{ArgTypeFileName, "a\x1f" "b", "a\x1f" "b", 0, ""},
        ValueCase{ArgTypeFileName, "a\x01" "b", "", 0,
                  "Argument \"arg\" specified at the command line position 4 contains unallowed characters."},
        ValueCase{ArgTypeFileName, "", "", 0,
                  "File name argument \"arg\" specified at the command line position 4 cannot be empty."},
        ValueCase{ArgTypeFileName, "dir\\", "dir\\", 0, ""},
        ValueCase{ArgTypeFileName, "dir/", "", 0,
                  "File name argument \"arg\" specified at the command line position 4 cannot end with a slash."},
        ValueCase{ArgTypeFileNameOrNone, "", "", 0, ""},
        ValueCase{ArgTypeFileNameOrNone, "x/", "", 0,
                  "File name argument \"arg\" specified at the command line position 4 cannot end with a slash."},
        ValueCase{ArgTypeFolder, "data\\tmp", "data\\tmp/", 0, ""},
        ValueCase{ArgTypeFolder, "data/", "data/", 0, ""},
        ValueCase{ArgTypeFolder, "", "", 0, ""},
        ValueCase{ArgTypeFolder, "a\tb", "", 0,
                  "Argument \"arg\" specified at the command line position 4 contains unallowed characters."},
        ValueCase{ArgTypeIdent, "_a1", "_a1", 0, ""},
        ValueCase{ArgTypeIdent, "", "", 0,
                  "Argument \"arg\" specified at the command line position 4 contains an empty C identifier."},
        ValueCase{ArgTypeIdent, "1abc", "", 0,
                  "C identifier \"1abc\" specified in the \"arg\" argument at the command line position 4 cannot begin "
                  "with a non-alpha character."},
        ValueCase{ArgTypeIdent, "a-b", "", 0,
                  "C identifier \"a-b\" specified in the \"arg\" argument at the command line position 4 contains "
                  "unallowed character(s)."},
        ValueCase{ArgTypeBool, "TRUE", "TRUE", 1, ""},
        ValueCase{ArgTypeBool, "1", "1", 1, ""},
        ValueCase{ArgTypeBool, "False", "False", 0, ""},
        ValueCase{ArgTypeBool, "0", "0", 0, ""},
        ValueCase{ArgTypeBool, "yes", "", 0,
                  "Invalid argument \"arg\"'s boolean value \"yes\" specified at the command line position 4."},
        ValueCase{ArgTypeInt, "-7", "-7", 0xFFFFFFF9LL, ""},
        ValueCase{ArgTypeInt, "0x10", "0x10", 16, ""},
        ValueCase{ArgTypeInt, "4x", "", 0,
                  "Invalid argument \"arg\"'s integer value \"4x\" specified at the command line position 4."},
        ValueCase{ArgTypeInt, "", "", 0,
                  "Invalid argument \"arg\"'s integer value \"\" specified at the command line position 4."},
        ValueCase{ArgTypeDouble, "2,5", "2,5", rawOf(2.5), ""},
        ValueCase{ArgTypeDouble, "x", "", 0,
                  "Invalid argument \"arg\"'s floating point value \"x\" specified at the command line position 4."},
        ValueCase{ArgTypeText, "a\\b\x01", "a\\b\x01", 0, ""},
        ValueCase{static_cast<CArgType>(99), "", "", 0, ""}));

// ---- Usage text ----

TEST_F(ArgumentsTest, ASentenceEndIsFollowedByTwoBlanks)
{
    CapturedArguments args;
    // The two flags are the indent of continuation lines and the empty line after the paragraph.
    args.printParagraph("Hello world. Next", false, false);
    EXPECT_EQ(args.printed, "Hello world.  Next\n");
    args.printed.clear();
    // Blanks at both ends are dropped and runs between words shrink to one, but a tab does not
    // separate words. The sentence end at the close of the text gets no trailing blanks.
    args.printParagraph("  Spaces   between\twords.  ", false, true);
    EXPECT_EQ(args.printed, "Spaces between\twords.\n\n");
}

TEST_F(ArgumentsTest, ParagraphsWrapBelowEightyColumns)
{
    // Eight words of 9 characters fill 79 columns; the ninth starts a new line.
    std::string text;
    // Ten words, each followed by a blank, so the text also ends with one that must not be
    // printed.
    for (int i = 0; i < 10; ++i)
        text += "abcdefgh" + std::to_string(i) + " ";
    const std::string first = "abcdefgh0 abcdefgh1 abcdefgh2 abcdefgh3 abcdefgh4 abcdefgh5 abcdefgh6 abcdefgh7";
    // 8 words of 9 characters and 7 blanks make 72 + 7 = 79. One more word would need 79 + 1 + 9 =
    // 89 columns.
    ASSERT_EQ(first.size(), 79u);

    CapturedArguments plain;
    plain.printParagraph(text.c_str(), false, false);
    EXPECT_EQ(plain.printed, first + "\nabcdefgh8 abcdefgh9\n");

    CapturedArguments indented;
    indented.printParagraph(text.c_str(), true, false);
    // The two-blank indent applies to the continuation line and not to the first.
    EXPECT_EQ(indented.printed, first + "\n  abcdefgh8 abcdefgh9\n");

    // A sentence end counts its two blanks when the next word is placed.
    CapturedArguments sentence;
    // The seven words and the full stop take 70 columns. Two blanks and the 8 characters of the
    // last word bring that to 80, one too many; counted with a single blank it would be 79 and
    // would wrongly stay on the line.
    sentence.printParagraph("abcdefgh0 abcdefgh1 abcdefgh2 abcdefgh3 abcdefgh4 abcdefgh5 abcdefgh6. abcdefg7", false,
                            false);
    EXPECT_EQ(sentence.printed, "abcdefgh0 abcdefgh1 abcdefgh2 abcdefgh3 abcdefgh4 abcdefgh5 abcdefgh6.\nabcdefg7\n");
}

TEST_F(ArgumentsTest, WordColumnsFollowTheRules)
{
    CapturedArguments args;
    // The column is passed by reference and carries the state from word to word. Zero is a fresh
    // line, and a negative number means that the last word ended a sentence at that column, so two
    // blanks are due.
    int column = 0;
    args.printWord("", column, false);
    EXPECT_EQ(column, 0);
    args.printWord("End.", column, false);
    EXPECT_EQ(column, -4);
    args.printWord("x", column, false);
    // 4 columns of "End.", 2 blanks and 1 for the word.
    EXPECT_EQ(column, 7);
    EXPECT_EQ(args.printed, "End.  x");
    // Set by hand to stand near the line's end: 75 + 1 + 4 = 80 does not fit, so the word moves to
    // a new line, where the indent of 2 and its 4 letters give 6.
    column = 75;
    args.printWord("long", column, true);
    EXPECT_EQ(column, 6);
    column = 75;
    args.printWord("long.", column, false);
    // The new line is not indented this time, so the column is the word's length, negative because
    // of the full stop.
    EXPECT_EQ(column, -5);
    EXPECT_EQ(args.printed, "End.  x\n  long\nlong.");
    // Wide characters count once and go out as UTF-8.
    args.printed.clear();
    column = 0;
    CString wide;
    // Two characters in five bytes, three for the first and two for the second. Counting bytes
    // would give column 5 and wrap lines too early.
    wide.assignUTF8(reinterpret_cast<const unsigned char*>("\xE2\x82\xAC\xC3\xA9"));
    args.printWord(wide, column, false);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(args.printed, "\xE2\x82\xAC\xC3\xA9");
}

TEST_F(ArgumentsTest, HelpPrintsTheFullUsageText)
{
    CapturedArguments args;
    declare(args);
    // One of the two required words is absent, which would normally be an error; the request for
    // help takes precedence.
    setWords(args, {"a", "--help"});
    const long err = args.checkArgs();
    // Checked apart from the message, because messageOf is empty for success too. A non-zero
    // result with no message tells the caller to stop without anything further to report.
    ASSERT_NE(err, 0);
    EXPECT_EQ(messageOf(err), "");
    EXPECT_TRUE(args.isHelpShown());
    // The line for --help comes from the class itself and stands before the declared options,
    // which follow in the order of declaration.
    EXPECT_EQ(args.printed, "lumo-tool (Release 2026) Copyright 2026 Quenlor Audio.\n"
                            "\n"
                            "Usage: lumo-tool <input> <outdir> [options]\n"
                            "\n"
                            "Converts things.\n"
                            "\n"
                            "* Required arguments (should be defined in a strict left-to-right order):\n"
                            "<input>: the file to read.\n"
                            "<outdir>: where the results go.\n"
                            "\n"
                            "* Optional arguments (can be defined anywhere in the command line):\n"
                            "--help, -h: prints this usage information.\n"
                            "--output=FILE, -o FILE: the output file.\n"
                            "--verbose, -v: tells more.\n"
                            "--level=N, -l N: the level.\n"
                            "--gain=X, -g X: the gain.\n"
                            "--symbol=NAME, -s NAME: a C name.\n"
                            "--note=TEXT, -n TEXT: any text.\n");

    // The smallest setup: no description, no release text, one required argument, no options. The
    // heading for required arguments turns singular and "[options]" disappears from the usage
    // line, yet --help is still listed.
    CapturedArguments byKey;
    byKey.addRequired("input", ArgTypeFileName, "<input>: the file to read.");
    setWords(byKey, {"-h"});
    EXPECT_EQ(messageOf(byKey.checkArgs()), "");
    EXPECT_TRUE(byKey.isHelpShown());
    EXPECT_EQ(byKey.printed, "lumo-tool Copyright Quenlor Audio.\n"
                             "\n"
                             "Usage: lumo-tool <input>\n"
                             "\n"
                             "* Required argument:\n"
                             "<input>: the file to read.\n"
                             "\n"
                             "* Optional arguments (can be defined anywhere in the command line):\n"
                             "--help, -h: prints this usage information.\n");
}

TEST_F(ArgumentsTest, NoWordsPrintsTheShortUsageAndAHint)
{
    CapturedArguments args;
    declare(args);
    // setWords was not called, so there is not even a program name. The required arguments make
    // this an error, again with an empty message.
    const long err = args.checkArgs();
    ASSERT_NE(err, 0);
    EXPECT_EQ(messageOf(err), "");
    // The short form does not count as help, which lets a caller tell the two apart.
    EXPECT_FALSE(args.isHelpShown());
    EXPECT_EQ(args.printed, "lumo-tool (Release 2026) Copyright 2026 Quenlor Audio.\n"
                            "\n"
                            "Usage: lumo-tool <input> <outdir> [options]\n"
                            "\n"
                            "Converts things.\n"
                            "\n"
                            "Please specify --help or -h to get the command line information.\n");
}

TEST_F(ArgumentsTest, TheUsageLineWrapsWithIndentedContinuations)
{
    CSystem::AppModuleName = "lumo-tool";
    CapturedArguments args;
    // The names are temporaries that end with each statement, so addRequired has to keep its own
    // copy.
    for (int i = 0; i < 8; ++i)
        args.addRequired(("argument" + std::to_string(i)).c_str(), ArgTypeText, "");
    // "Usage: lumo-tool" takes 16 columns and each argument 12 with its blank, so five arguments
    // reach 76 and the sixth would reach 88.
    args.printUsageInfo(false);
    EXPECT_NE(args.printed.find("Usage: lumo-tool <argument0> <argument1> <argument2> <argument3> <argument4>\n"
                                "  <argument5> <argument6> <argument7>\n\n"),
              std::string::npos)
        << args.printed;
}

} // namespace
} // namespace lumo
