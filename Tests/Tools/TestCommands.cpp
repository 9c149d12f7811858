#include "Commands.h"
#include "FileIO.h"
#include "XmlcTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <sstream>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumo::xmlc;
using namespace xmlc_test;

namespace {

class Commands : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/xmlc-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }

    void TearDown() override
    {
        for (const std::string& name : files())
            ::unlink((dir + "/" + name).c_str());
        ::rmdir(dir.c_str());
    }

    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(dir.c_str())) {
            while (const dirent* e = ::readdir(d)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..")
                    names.push_back(name);
            }
            ::closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    void write(const std::string& name, std::string_view data)
    {
        std::string error;
        ASSERT_TRUE(replaceFile(path(name), data, error)) << error;
    }

    std::string contents(const std::string& name)
    {
        std::string data, error;
        EXPECT_TRUE(readWholeFile(path(name), data, error)) << error;
        return data;
    }

    int run(int (*command)(int, const char* const*, std::ostream&, std::ostream&), std::vector<std::string> args)
    {
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        argv.push_back(nullptr);
        out.str("");
        err.str("");
        return command(int(args.size()), argv.data(), out, err);
    }

    std::string dir;
    std::ostringstream out, err;
};

constexpr std::string_view Xml = "<d><core:object name=\"p\">text</core:object></d>";

} // namespace

TEST_F(Commands, CompileThenDumpToFileAndToStandardOutput)
{
    write("in.xml", Xml);
    ASSERT_EQ(run(runCompiler, {"lumo-xmlc", path("in.xml"), path("out.bin")}), 0) << err.str();
    const std::string compiled = contents("out.bin");
    const Bytes expected = compile(Xml);
    EXPECT_EQ(compiled, std::string(expected.begin(), expected.end()));
    struct stat info {};
    ASSERT_EQ(::stat(path("out.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    ASSERT_EQ(run(runDumper, {"lumo-xmldump", path("out.bin")}), 0) << err.str();
    const std::string dumped = out.str();
    EXPECT_NE(dumped.find("<core:object name=\"p\">text</core:object>"), std::string::npos) << dumped;

    ASSERT_EQ(run(runDumper, {"lumo-xmldump", path("out.bin"), "-o", path("out.xml")}), 0) << err.str();
    EXPECT_EQ(contents("out.xml"), dumped);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(files(), (std::vector<std::string>{"in.xml", "out.bin", "out.xml"}));
}

TEST_F(Commands, StatsReportFiguresAndWhetherTheWriterConventionsHold)
{
    write("in.xml", "<d a=\"1\"><x/><template name=\"t\"><y b=\"2\" c=\"3\"/></template></d>");
    ASSERT_EQ(run(runCompiler, {"lumo-xmlc", path("in.xml"), path("out.bin")}), 0) << err.str();
    ASSERT_EQ(run(runDumper, {"lumo-xmldump", "--stats", path("out.bin")}), 0) << err.str();
    const std::string stats = out.str();
    EXPECT_NE(stats.find("texts: 11\n"), std::string::npos) << stats;
    EXPECT_NE(stats.find("element nodes: 3\n"), std::string::npos) << stats;
    EXPECT_NE(stats.find("template records: 1\n"), std::string::npos) << stats;
    EXPECT_NE(stats.find("most attributes of one element: 2\n"), std::string::npos) << stats;
    EXPECT_NE(stats.find("most children of one element: 2\n"), std::string::npos) << stats;
    EXPECT_NE(stats.find("writer conventions: followed\n"), std::string::npos) << stats;

    // The same tree with its texts in index order instead of bytewise order.
    std::string data = contents("out.bin");
    // Swap the offsets of "a" (index 1) and "1" (index 2) and their texts: same tree, other layout.
    const auto offsetAt = [&](int i) { return 8 + 4 * i; };
    const int offA = static_cast<unsigned char>(data[offsetAt(1)]);
    const int off1 = static_cast<unsigned char>(data[offsetAt(2)]);
    ASSERT_EQ(data[8 + offA], 'a');
    ASSERT_EQ(data[8 + off1], '1');
    std::swap(data[8 + offA], data[8 + off1]);
    std::swap(data[offsetAt(1)], data[offsetAt(2)]);
    write("foreign.bin", data);
    ASSERT_EQ(run(runDumper, {"lumo-xmldump", "--stats", path("foreign.bin")}), 0) << err.str();
    EXPECT_NE(out.str().find("writer conventions: not followed\n"), std::string::npos) << out.str();
}

TEST_F(Commands, FailuresLeaveNoOutputBehind)
{
    write("bad.xml", "<d><unclosed></d>");
    EXPECT_EQ(run(runCompiler, {"lumo-xmlc", path("bad.xml"), path("out.bin")}), 1);
    EXPECT_EQ(err.str().rfind("lumo-xmlc: " + path("bad.xml") + ":1:", 0), 0u) << err.str();

    EXPECT_EQ(run(runCompiler, {"lumo-xmlc", path("missing.xml"), path("out.bin")}), 1);
    EXPECT_NE(err.str().find("cannot open"), std::string::npos) << err.str();

    write("damaged.bin", std::string("\x01\0\0\0\x05\0\0\0\x04\0\0\0", 12));
    EXPECT_EQ(run(runDumper, {"lumo-xmldump", path("damaged.bin"), "--output=" + path("out.xml")}), 1);
    EXPECT_NE(err.str().find("damaged description: "), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");

    EXPECT_EQ(files(), (std::vector<std::string>{"bad.xml", "damaged.bin"}));
}

TEST_F(Commands, AFailedCompileKeepsTheEarlierOutput)
{
    write("in.xml", Xml);
    ASSERT_EQ(run(runCompiler, {"lumo-xmlc", path("in.xml"), path("out.bin")}), 0) << err.str();
    const std::string before = contents("out.bin");
    write("in.xml", "<d>");
    EXPECT_EQ(run(runCompiler, {"lumo-xmlc", path("in.xml"), path("out.bin")}), 1);
    EXPECT_EQ(contents("out.bin"), before);
}

// Command-line usage, help and errors: TestCommandLine.cpp.
