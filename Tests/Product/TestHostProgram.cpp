// dravel-host as a user runs it: its exit status says whether the bundle loaded, started up and
// unloaded cleanly.
#include <gtest/gtest.h>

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

} // namespace
