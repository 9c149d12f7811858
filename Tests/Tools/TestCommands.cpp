/*
 * Runs the compiler and the dumper on real files in a temporary folder and checks exit status,
 * both output streams and what is left on disk. A typical test writes an XML source, compiles it
 * to a binary, dumps that back and compares the results with the expected bytes or text. Success
 * is status 0 and a failure while working is status 1. Other tests call the file functions
 * directly, on pipes, devices, folders and under a size limit. Several end by listing the folder,
 * which shows that no temporary or partial file remains.
 */
#include "Commands.h"
#include "FileIO.h"
#include "XmlcTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sstream>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lumo::xmlc;
using namespace xmlc_test;

namespace {

// Cleaning up goes by what the folder holds, not by a list of names, so a test may create files in
// any way it likes as long as they are directly in the folder.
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
        // unlink also removes the pipes and hard links that tests make. It does not remove a
        // folder, so a test that made one would have to delete it itself. If mkdtemp failed, dir
        // is empty, nothing is listed and rmdir merely fails.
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
        // readdir gives no particular order; sorting lets tests compare with a fixed list, which
        // must then be written in bytewise order.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Inside the tests this name hides the system's write. The assertion ends only this helper
    // when it fails: the failure is recorded, but the calling test goes on.
    void write(const std::string& name, std::string_view data)
    {
        std::string error;
        ASSERT_TRUE(replaceFile(path(name), data, error)) << error;
    }

    std::string contents(const std::string& name)
    {
        std::string data, error;
        // An ASSERT macro would not compile here, as it returns without a value; after a failure
        // the test continues with whatever data holds.
        EXPECT_TRUE(readWholeFile(path(name), data, error)) << error;
        return data;
    }

    // Emptying the streams first means that out and err speak for this run alone, so text needed
    // later has to be copied.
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

constexpr std::string_view CommandXml = "<d><core:object name=\"p\">text</core:object></d>";

} // namespace

TEST_F(Commands, CompileThenDumpToFileAndToStandardOutput)
{
    write("in.xml", CommandXml);
    ASSERT_EQ(run(runCompiler, {"lumo-xmlc", path("in.xml"), path("out.bin")}), 0) << err.str();
    const std::string compiled = contents("out.bin");
    // The expected bytes come from the test support's compile, so the command must add nothing to
    // the compiled form and lose nothing of it.
    const Bytes expected = compile(CommandXml);
    EXPECT_EQ(compiled, std::string(expected.begin(), expected.end()));
    struct stat info {};
    ASSERT_EQ(::stat(path("out.bin").c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions, which must be exactly read and
    // write for the owner and read for others.
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    ASSERT_EQ(run(runDumper, {"lumo-xmldump", path("out.bin")}), 0) << err.str();
    const std::string dumped = out.str();
    EXPECT_NE(dumped.find("<core:object name=\"p\">text</core:object>"), std::string::npos) << dumped;

    ASSERT_EQ(run(runDumper, {"lumo-xmldump", path("out.bin"), "-o", path("out.xml")}), 0) << err.str();
    // With -o the file receives precisely what went to standard output before, and standard output
    // now stays empty.
    EXPECT_EQ(contents("out.xml"), dumped);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(files(), (std::vector<std::string>{"in.xml", "out.bin", "out.xml"}));
}

TEST_F(Commands, StatsReportFiguresAndWhetherTheWriterConventionsHold)
{
    // The source has four elements, which the figures report as three nodes and one template
    // record. The most attributes are the two of y.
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
    // The offset table starts at byte 8 with four bytes an entry, so entry 1 is at byte 12 and
    // entry 2 at byte 16; offsets themselves count from byte 8 too. Reading one byte is enough
    // only while offsets stay below 256, as in this small file. The cast keeps values from 128 up
    // from turning negative where char is signed.
    const int offA = static_cast<unsigned char>(data[offsetAt(1)]);
    const int off1 = static_cast<unsigned char>(data[offsetAt(2)]);
    // These two checks stop the test if the texts are numbered differently, before the wrong bytes
    // are exchanged.
    ASSERT_EQ(data[8 + offA], 'a');
    ASSERT_EQ(data[8 + off1], '1');
    // Both texts are one character long, so exchanging the characters and then the offsets leaves
    // each index with its own text: index 1 still leads to "a", now stored where "1" was.
    std::swap(data[8 + offA], data[8 + off1]);
    std::swap(data[offsetAt(1)], data[offsetAt(2)]);
    write("foreign.bin", data);
    // Another layout is still a valid description: the dump succeeds and only the verdict changes.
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

    // The length is given because the data holds zero bytes; without it the string would end after
    // the first one.
    write("damaged.bin", std::string("\x01\0\0\0\x05\0\0\0\x04\0\0\0", 12));
    EXPECT_EQ(run(runDumper, {"lumo-xmldump", path("damaged.bin"), "--output=" + path("out.xml")}), 1);
    EXPECT_NE(err.str().find("damaged description: "), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");

    // Only the two inputs remain, so none of the three runs left an output or a temporary file.
    EXPECT_EQ(files(), (std::vector<std::string>{"bad.xml", "damaged.bin"}));
}

TEST_F(Commands, AFailedCompileKeepsTheEarlierOutput)
{
    write("in.xml", CommandXml);
    ASSERT_EQ(run(runCompiler, {"lumo-xmlc", path("in.xml"), path("out.bin")}), 0) << err.str();
    const std::string before = contents("out.bin");
    // The element is never closed, so the second compile fails with a good output already in
    // place.
    write("in.xml", "<d>");
    EXPECT_EQ(run(runCompiler, {"lumo-xmlc", path("in.xml"), path("out.bin")}), 1);
    EXPECT_EQ(contents("out.bin"), before);
}

// Command-line usage, help and errors: TestCommandLine.cpp.

// ---- Files that are not what they seem ----

TEST_F(Commands, OutputOntoTheInputIsRefusedAndTheSourceKept)
{
    write("in.xml", CommandXml);
    EXPECT_EQ(run(runCompiler, {"lumo-xmlc", path("in.xml"), path("in.xml")}), 1);
    EXPECT_EQ(err.str(), "lumo-xmlc: " + path("in.xml") + " is the input file; it is not overwritten\n");
    EXPECT_EQ(contents("in.xml"), CommandXml);
    // Another name for the same file is the same file.
    ASSERT_EQ(::link(path("in.xml").c_str(), path("alias.xml").c_str()), 0);
    // The two paths differ as text, so the tool has to recognise the file itself and not its name.
    EXPECT_EQ(run(runCompiler, {"lumo-xmlc", path("in.xml"), path("alias.xml")}), 1);
    EXPECT_EQ(contents("alias.xml"), CommandXml);

    ASSERT_EQ(run(runCompiler, {"lumo-xmlc", path("in.xml"), path("out.bin")}), 0) << err.str();
    const std::string compiled = contents("out.bin");
    // The dumper must refuse in the same way, before the binary it is reading is overwritten.
    EXPECT_EQ(run(runDumper, {"lumo-xmldump", path("out.bin"), "-o", path("out.bin")}), 1);
    EXPECT_EQ(err.str(), "lumo-xmldump: " + path("out.bin") + " is the input file; it is not overwritten\n");
    EXPECT_EQ(contents("out.bin"), compiled);
}

TEST_F(Commands, OnlyRegularFilesAreRead)
{
    std::string data, error;
    // This device never reaches an end, so reading it whole would never finish; it has to be
    // refused by its type.
    EXPECT_FALSE(readWholeFile("/dev/zero", data, error));
    EXPECT_EQ(error, "cannot read /dev/zero: not a regular file");
    // A pipe without a writer neither blocks the open nor is read.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(readWholeFile(path("pipe"), data, error));
    EXPECT_EQ(error, "cannot read " + path("pipe") + ": not a regular file");
    EXPECT_EQ(run(runCompiler, {"lumo-xmlc", "/dev/zero", path("out.bin")}), 1);
    EXPECT_EQ(err.str(), "lumo-xmlc: cannot read /dev/zero: not a regular file\n");
}

TEST_F(Commands, ANonRegularTargetIsWrittenInPlaceNotReplaced)
{
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    // Held open for reading and writing, so the tool's open does not wait for a reader.
    const int held = ::open(path("pipe").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(held, 0);
    std::string error;
    // The text waits in the pipe's buffer until it is read below, which works because the held
    // descriptor keeps the pipe open.
    EXPECT_TRUE(replaceFile(path("pipe"), "through the pipe", error)) << error;
    struct stat info {};
    // Had the target been replaced through a temporary file, a regular file would now stand under
    // this name.
    ASSERT_EQ(::lstat(path("pipe").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    char buffer[64] = {};
    // The descriptor does not block, so if nothing was written this returns -1 at once and the
    // comparison sees an empty string.
    const ssize_t n = ::read(held, buffer, sizeof buffer);
    ::close(held);
    EXPECT_EQ(std::string(buffer, n > 0 ? std::size_t(n) : 0), "through the pipe");
    EXPECT_EQ(files(), std::vector<std::string>{"pipe"});
    EXPECT_FALSE(replaceFile(dir, "x", error));
    EXPECT_EQ(error, "cannot replace " + dir + ": it is a folder");
}

// A stream whose every write fails, as standard output on a full device.
class FullDevice : public std::streambuf {
protected:
    // No buffer is ever set up, so single characters arrive here and longer runs in xsputn. Both
    // report failure at once, which sets the stream's error state at the write itself and not at a
    // later flush.
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST_F(Commands, AWriteErrorOnStandardOutputIsReportedAndFails)
{
    write("in.xml", CommandXml);
    ASSERT_EQ(run(runCompiler, {"lumo-xmlc", path("in.xml"), path("out.bin")}), 0) << err.str();
    // The XML and the figures are both tried, since either can be what fails to reach standard
    // output.
    for (const bool stats : {false, true}) {
        FullDevice device;
        std::ostream full(&device);
        std::ostringstream messages;
        std::vector<std::string> args = {"lumo-xmldump", path("out.bin")};
        if (stats)
            args.push_back("--stats");
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        EXPECT_EQ(runDumper(int(argv.size()), argv.data(), full, messages), 1) << stats;
        EXPECT_EQ(messages.str(), "lumo-xmldump: cannot write the standard output\n") << stats;
    }
}

// The figures say "followed" only when the template records follow the conventions too, which
// the bytes alone cannot show.
TEST_F(Commands, StatsCheckTheTemplateRecordsAgainstTheConventions)
{
    // The first template has nothing but a name; each of the others adds one attribute, and that
    // alone must change the verdict.
    const std::pair<const char*, const char*> cases[] = {
        {"<d><template name=\"t\"><y/></template></d>", "followed"},
        {"<d><template name=\"t\" body-name=\"b\"><y/></template></d>", "not followed"},
        {"<d><template name=\"t\" base=\"z\"><y/></template></d>", "not followed"},
        {"<d><template name=\"t\" tag=\"other\"><y/></template></d>", "not followed"},
    };
    for (const auto& [xml, verdict] : cases) {
        write("in.xml", xml);
        ASSERT_EQ(run(runCompiler, {"lumo-xmlc", path("in.xml"), path("out.bin")}), 0) << err.str();
        ASSERT_EQ(run(runDumper, {"lumo-xmldump", "--stats", path("out.bin")}), 0) << err.str();
        // The verdict directly follows the colon and space, so looking for "followed" cannot match
        // a line that says "not followed".
        EXPECT_NE(out.str().find(std::string("writer conventions: ") + verdict + "\n"), std::string::npos)
            << xml << "\n" << out.str();
    }
}

// Past the file size limit the system would kill the tool with SIGXFSZ and leave its temporary
// file behind; ignored, the write fails, the tool says why and removes the temporary.
TEST_F(Commands, AWritePastTheFileSizeLimitFailsCleanly)
{
    // The limit and the signal setting apply to a whole process, and a lowered hard limit cannot
    // be raised again without privileges, so a child process takes them on.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{100, 100};
        ignoreFileSizeSignal();
        std::string error;
        // If the limit cannot be set, nothing is written, error stays empty and the child exits
        // with 3, not with a false success. The expected message goes on after "big.bin." because
        // it names the temporary file and not the target. _exit ends the child at once, so it
        // never reaches TearDown and the folder is left for the parent to inspect.
        const bool wrote = ::setrlimit(RLIMIT_FSIZE, &limit) == 0 && replaceFile(path("big.bin"), std::string(4096, 'x'), error);
        ::_exit(!wrote && error.rfind("cannot write " + path("big.bin."), 0) == 0 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Neither the target nor the partly written temporary may be left.
    EXPECT_TRUE(files().empty()) << ::testing::PrintToString(files());
}

