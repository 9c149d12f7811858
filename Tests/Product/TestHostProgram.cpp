// dravel-host as a user runs it: its exit status says whether the bundle loaded, started up and
// unloaded cleanly.
#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CString.h"
#include "TestAppDataFolders.h"
#include "CWaveFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
    int status = -1; // the exit status, -1 when the program did not exit normally
    std::string output;
};

// Runs the program with the arguments, without a shell, and collects its standard output.
Outcome runProgram(const std::vector<std::string>& args)
{
    Outcome outcome;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return outcome;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        outcome.output.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    if (spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        outcome.status = WEXITSTATUS(status);
    return outcome;
}

TEST(HostProgram, ACleanLoadExitsWithZero)
{
    const Outcome run = runProgram({ DRAVEL_TEST_HOST, "--bundle=" DRAVEL_TEST_BUNDLE });
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Instance root: made and released\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("start-up failed"), std::string::npos) << run.output;
}

// The bundle loads and unloads, but its start-up failed: no instance can be made, and the
// exit status must say so.
TEST(HostProgram, AFailedStartUpExitsWithAnError)
{
    const Outcome run = runProgram({ DRAVEL_TEST_HOST, "--bundle=" DRAVEL_TEST_DUPTAG_BUNDLE });
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("No shared object created."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("The bundle was unloaded.\nThe bundle's start-up failed.\n"), std::string::npos)
        << run.output;
}

// The first channel of a wave file; empty when it does not read.
std::vector<double> waveSamples(const std::string& path)
{
    std::vector<double> samples;
    lumo::CWaveFile file;
    if (file.loadFile(lumo::CString(path.c_str())) != 0)
        return samples;
    std::vector<double> block(4096);
    double* channels[] = {block.data()};
    for (int delivered = 0; file.readData(channels, 4096, delivered) == 0 && delivered > 0;)
        samples.insert(samples.end(), block.begin(), block.begin() + delivered);
    return samples;
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The render make run makes: the same command twice gives the same file byte for byte (the
// host sets the noise seed before it makes the instance), and the report names the latency and
// the levels. Another seed changes the noise and so the file.
TEST(HostProgram, TwoRendersOfTheGuitarAreTheSame)
{
    char pattern[] = "/tmp/dravel-render-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    std::vector<std::string> files;
    for (const char* name : {"/first.wav", "/second.wav", "/seeded.wav"}) {
        const std::string out = folder + name;
        std::vector<std::string> args = {DRAVEL_TEST_HOST, "--bundle=" DRAVEL_TEST_BUNDLE, "--process",
                                         DRAVEL_TEST_GUITAR_DI, out, "--text", "Mode=Type 2", "--text",
                                         "Drive=12@1.5", "--text", "CabEnab=On"};
        if (std::string(name) == "/seeded.wav") {
            args.push_back("--seed");
            args.push_back("7");
        }
        const Outcome run = runProgram(args);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("Latency: 0 samples\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Output 1: peak "), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("-inf"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(", 0 non-finite samples\n"), std::string::npos) << run.output;
        files.push_back(fileBytes(out));
    }
    const std::vector<double> samples = waveSamples(folder + "/first.wav");
    std::filesystem::remove_all(folder);
    ASSERT_GT(samples.size(), 48000u);
    EXPECT_TRUE(files[0] == files[1]) << "the two renders differ";
    EXPECT_TRUE(files[0] != files[2]) << "the seed changed nothing";
    EXPECT_EQ(files[0].size(), files[2].size());
}

// A change from an automation file at 0.5 s leaves the first 0.5 s as it was and changes what
// follows.
TEST(HostProgram, AnAutomationFileChangesNothingBeforeItsTime)
{
    char pattern[] = "/tmp/dravel-automation-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string script = folder + "/changes.txt";
    {
        std::ofstream out(script);
        out << "# lowered output, then the saturation stage\n0.5 OGain \"-6\"\n0.75 Mode \"Type 2\"\n";
    }
    std::vector<std::vector<double>> renders;
    for (bool automated : {false, true}) {
        const std::string out = folder + (automated ? "/automated.wav" : "/plain.wav");
        std::vector<std::string> args = {DRAVEL_TEST_HOST, "--bundle=" DRAVEL_TEST_BUNDLE, "--process",
                                         DRAVEL_TEST_GUITAR_DI, out, "--text", "CabEnab=On"};
        if (automated) {
            args.push_back("--automation");
            args.push_back(script);
        }
        const Outcome run = runProgram(args);
        EXPECT_EQ(run.status, 0) << run.output;
        renders.push_back(waveSamples(out));
    }
    std::filesystem::remove_all(folder);
    ASSERT_EQ(renders[0].size(), renders[1].size());
    ASSERT_GT(renders[0].size(), 48000u);
    double before = 0.0, after = 0.0, peak = 0.0;
    for (size_t i = 0; i < renders[0].size(); ++i) {
        double& largest = i < 24000 ? before : after;
        largest = std::max(largest, std::fabs(renders[0][i] - renders[1][i]));
        peak = std::max(peak, std::fabs(renders[0][i]));
    }
    EXPECT_LE(before, 1e-6);
    EXPECT_GT(20.0 * std::log10(after / peak), -60.0);
}

// Settings another program may have stored: the editor opens at the nearest offered scale (the
// host's window shows its size), lowered to the largest offered scale that fits the 1920 x 1080
// display (150 %), and the sanitised rate,
// the editor's windows fit their pixels, and the host exits cleanly. A scale of 40 or 1e300 once
// ended the host in the allocator.
TEST(HostProgram, TheEditorOpensUnderWildStoredSettingsAndTheHostExitsCleanly)
{
    lumo::apptest::SavedEnv savedUser{"LUMO_PREFS_USER"};
    lumo::apptest::SavedEnv savedLocal{"LUMO_PREFS_LOCAL"};
    struct Case {
        const char* scale;    // stored "ui-scale"; null: none
        const char* fps;      // stored "frames-per-second"; null: none
        const char* window;   // the host's window as printed
    };
    const Case cases[] = {
        {nullptr, "0", "480 x 646"},    {"text", nullptr, "480 x 646"},  {"0", nullptr, "480 x 646"},
        {"-2", "text", "480 x 646"},    {"0.001", nullptr, "384 x 517"}, {"4", nullptr, "720 x 969"},
        {"40", nullptr, "720 x 969"},   {"1e300", "0", "720 x 969"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.scale ? c.scale : "-") << " / " << (c.fps ? c.fps : "-"));
        const std::filesystem::path prefs = lumo::apptest::makePrefsFolders("dravel-host-stored");
        ASSERT_FALSE(prefs.empty());
        lumo::AppDataGlobal.reset();
        lumo::AppDataLocal.reset();
        if (c.scale != nullptr)
            lumo::AppDataLocal.setString(lumo::CString("ui-scale"), lumo::CString(c.scale), nullptr);
        if (c.fps != nullptr)
            lumo::AppDataGlobal.setString(lumo::CString("frames-per-second"), lumo::CString(c.fps), nullptr);
        // The picture's name holds '=' and is taken as given, in both spellings of the option.
        const std::string png = (prefs / "scale=stored.png").string();
        const std::vector<std::string> pngWords =
            c.fps != nullptr ? std::vector<std::string>{"--png=" + png} : std::vector<std::string>{"--png", png};
        std::vector<std::string> args = {DRAVEL_TEST_HOST, "--bundle=" DRAVEL_TEST_BUNDLE, "--editor", "--frames", "3"};
        args.insert(args.end(), pngWords.begin(), pngWords.end());
        const Outcome run = runProgram(args);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(std::string("Open windows, front to back (1):\n  ") + c.window + " at "),
                  std::string::npos)
            << run.output;
        EXPECT_TRUE(std::filesystem::exists(png));
        lumo::AppDataGlobal.reset();
        lumo::AppDataLocal.reset();
        std::filesystem::remove_all(prefs);
    }
}

} // namespace
