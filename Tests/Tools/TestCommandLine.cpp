// The command lines of lumo-xmlc and lumo-xmldump: help, usage text and errors come from the
// framework's argument parser.
#include "Commands.h"
#include "FileIO.h"
#include "XmlcTestSupport.h"

#include "CSystem.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace lumo::xmlc;

namespace {

using Command = int (*)(int, const char* const*, std::ostream&, std::ostream&);

// Each test gets its own temporary folder and calls the tools' entry functions in this process,
// with string streams in place of standard output and standard error. Tests obtain file names
// through path(), which also puts them on the list that TearDown deletes.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The module name is global to the process, so it is kept here and put back in TearDown.
        // It is saved before the assertion below: GoogleTest runs TearDown even when SetUp fails,
        // and the value restored must already be the right one.
        savedModule = lumo::CSystem::AppModuleName;
        // mkdtemp writes the folder's final name over the X's, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/xmlc-args-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }

    void TearDown() override
    {
        // Results are ignored, so a name that was listed but never created does no harm. A file
        // missing from the list does matter: rmdir removes only an empty folder, and the folder
        // would stay behind.
        for (const std::string& name : created)
            ::unlink((dir + "/" + name).c_str());
        ::rmdir(dir.c_str());
        lumo::CSystem::AppModuleName = savedModule;
    }

    // Call this before the file is made, so that it is deleted even if the test ends early.
    std::string path(const std::string& name)
    {
        created.push_back(name);
        return dir + "/" + name;
    }

    int run(Command command, const std::vector<std::string>& args)
    {
        // The pointers refer into the strings of args, which outlive the call.
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        // As for a real main, a null pointer follows the last argument and is not part of the
        // count passed on.
        argv.push_back(nullptr);
        // Both streams are emptied first, so they hold the last run's text alone; a test that
        // needs earlier output must copy it before running again.
        out.str("");
        err.str("");
        return command(static_cast<int>(args.size()), argv.data(), out, err);
    }

    // The author's name with a space before it, or nothing at all when it is empty, so that the
    // banner has no stray space before its full stop.
    static std::string author()
    {
        const lumo::CString& name = lumo::CSystem::AppAuthor;
        return name.isEmpty() ? std::string() : " " + std::string(name.convertToASCII().getASCIIPtr());
    }

    // The opening that the full help and the short usage share; each test appends the part that
    // differs.
    static std::string compilerUsage()
    {
        return "lumo-xmlc (Release 2026) Copyright 2026" + author() + ".\n"
               "\n"
               "Usage: lumo-xmlc <input> <output>\n"
               "\n"
               "Compiles an XML description into the binary form that the program embeds.\n"
               "\n";
    }

    lumo::CString savedModule;
    std::string dir;
    std::vector<std::string> created;
    std::ostringstream out, err;
};

constexpr std::string_view Xml = "<d><core:object name=\"p\">text</core:object></d>";

TEST_F(CommandLine, HelpPrintsTheUsageTextOfTheArgumentParser)
{
    const std::string full = compilerUsage()
        + "* Required arguments (should be defined in a strict left-to-right order):\n"
          "<input>: the XML description to compile.\n"
          "<output>: the file that receives the compiled description; an existing file is\n"
          "  replaced only when the compilation succeeds.\n"
          "\n"
          "* Optional arguments (can be defined anywhere in the command line):\n"
          "--help, -h: prints this usage information.\n";
    // The second case gives the program with its folder, yet the text must still say plain
    // "lumo-xmlc". The third leaves out the required output file, and help still wins over that
    // error.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"lumo-xmlc", "--help"}, {"/usr/local/bin/lumo-xmlc", "-h"},
          {"lumo-xmlc", "in.xml", "--help"}}) {
        EXPECT_EQ(run(runCompiler, args), 0) << args[1];
        EXPECT_EQ(out.str(), full) << args[1];
        EXPECT_EQ(err.str(), "") << args[1];
    }

    EXPECT_EQ(run(runDumper, {"lumo-xmldump", "--help"}), 0);
    const std::string dumper = out.str();
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the text.
    EXPECT_EQ(dumper.rfind("lumo-xmldump (Release 2026)", 0), 0u) << dumper;
    EXPECT_NE(dumper.find("\nUsage: lumo-xmldump <input> [options]\n"), std::string::npos) << dumper;
    // The line break and the two spaces are part of the expectation: they pin how a long
    // description is wrapped and indented.
    EXPECT_NE(dumper.find("\n--output=FILE, -o FILE: writes the XML into FILE instead of the standard\n  output.\n"),
              std::string::npos)
        << dumper;
    EXPECT_NE(dumper.find("\n--stats, -s: prints the figures"), std::string::npos) << dumper;
    std::istringstream lines(dumper);
    // The longest line allowed has 79 characters.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LT(line.size(), 80u) << line;
}

TEST_F(CommandLine, NoArgumentsPrintTheShortUsageAndAHint)
{
    // Giving no arguments counts as misuse by its status 2, but the text goes to standard output
    // and standard error stays empty.
    EXPECT_EQ(run(runCompiler, {"lumo-xmlc"}), 2);
    EXPECT_EQ(out.str(), compilerUsage() + "Please specify --help or -h to get the command line information.\n");
    EXPECT_EQ(err.str(), "");
}

// The message is the whole of standard error without its final newline, which the test adds.
struct MisuseCase {
    Command command;
    std::vector<std::string> args;
    const char* message;
};

class CommandLineMisuse : public CommandLine, public ::testing::WithParamInterface<MisuseCase> {};

TEST_P(CommandLineMisuse, FailsWithTheParsersMessage)
{
    const MisuseCase& c = GetParam();
    EXPECT_EQ(run(c.command, c.args), 2);
    EXPECT_EQ(err.str(), std::string(c.message) + "\n");
    EXPECT_EQ(out.str(), "");
}

// The named files are never created, so the parser has to refuse the line before any file is
// opened. Positions count from 1 after the program name. In the last case the fourth word is
// reported at position 3, since "-o" and its separate value count as one; the message also uses
// the short name although the repeat was written "--output".
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineMisuse,
    ::testing::Values(
        MisuseCase{runCompiler, {"lumo-xmlc", "in.xml"},
                   "lumo-xmlc: Not enough required arguments specified in the command line."},
        MisuseCase{runCompiler, {"lumo-xmlc", "a", "b", "c"},
                   "lumo-xmlc: Too many arguments specified in the command line at position 3."},
        MisuseCase{runCompiler, {"lumo-xmlc", "--stats", "a", "b"},
                   "lumo-xmlc: Invalid argument name in \"--stats\" specified at command line position 1."},
        MisuseCase{runCompiler, {"lumo-xmlc", "a", "out/"},
                   "lumo-xmlc: File name argument \"output\" specified at the command line position 2 cannot end "
                   "with a slash."},
        MisuseCase{runDumper, {"lumo-xmldump", "-x", "a"},
                   "lumo-xmldump: Invalid argument name in \"-x\" specified at command line position 1."},
        MisuseCase{runDumper, {"lumo-xmldump", "a", "b.xml"},
                   "lumo-xmldump: Too many arguments specified in the command line at position 2."},
        MisuseCase{runDumper, {"lumo-xmldump", "a", "-s0"},
                   "lumo-xmldump: Unexpected argument value specified in \"-s0\" at command line position 2."},
        MisuseCase{runDumper, {"lumo-xmldump", "a", "--output"},
                   "lumo-xmldump: No argument value specified in \"--output\" at command line position 2."},
        MisuseCase{runDumper, {"lumo-xmldump", "-o", "x.xml", "a", "--output=y.xml"},
                   "lumo-xmldump: Redefining argument \"o\"'s value at command line position 3 is not allowed."}));

TEST_F(CommandLine, OptionsWorkInEveryForm)
{
    const std::string in = path("in.xml");
    std::string error;
    ASSERT_TRUE(replaceFile(in, Xml, error)) << error;
    const std::string bin = path("in.bin");
    ASSERT_EQ(run(runCompiler, {"lumo-xmlc", in, bin}), 0) << err.str();

    // An option may stand before the input file as well as after it.
    ASSERT_EQ(run(runDumper, {"lumo-xmldump", "-s", bin}), 0) << err.str();
    EXPECT_NE(out.str().find("writer conventions: followed\n"), std::string::npos) << out.str();

    const std::string xml1 = path("a.xml"), xml2 = path("b.xml");
    ASSERT_EQ(run(runDumper, {"lumo-xmldump", "-o" + xml1, bin}), 0) << err.str();
    // An equals sign standing as a word of its own is refused with status 2; the accepted forms
    // have the value attached, after "=" or as the next word.
    ASSERT_EQ(run(runDumper, {"lumo-xmldump", bin, "--output", "=", xml2}), 2);
    ASSERT_EQ(run(runDumper, {"lumo-xmldump", bin, "--output=" + xml2}), 0) << err.str();
    std::string a, b;
    ASSERT_TRUE(readWholeFile(xml1, a, error)) << error;
    ASSERT_TRUE(readWholeFile(xml2, b, error)) << error;
    // Without this check, two files that were both empty would pass the comparison below.
    EXPECT_NE(a.find("<core:object name=\"p\">text</core:object>"), std::string::npos) << a;
    EXPECT_EQ(a, b);

    // A file name that begins with "-" is reached through its folder.
    const std::string dashed = path("-in.xml");
    ASSERT_TRUE(replaceFile(dashed, Xml, error)) << error;
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    // The working folder belongs to the whole process, so nothing between the two chdir calls may
    // leave the test; the status is kept and checked only after the return.
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    const int status = run(runCompiler, {"lumo-xmlc", "./-in.xml", "dash.bin"});
    // The output was named relative to the working folder and not through path(), so it is listed
    // for deletion by hand.
    created.push_back("dash.bin");
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_EQ(status, 0) << err.str();
    std::string compiled;
    ASSERT_TRUE(readWholeFile(dir + "/dash.bin", compiled, error)) << error;
    EXPECT_EQ(compiled.size(), xmlc_test::compile(Xml).size());
}

} // namespace
