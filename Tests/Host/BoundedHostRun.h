// Runs the dravel-host program the tests were built with and waits for its end no longer than a
// bound: a program still running then (an editor that waits for ever on a file) is killed and
// reported as hung, so that the test ends by itself whatever the program does.
#pragma once

#include "HostProgramRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace dravelhost::test {

struct BoundedHostRun : HostProgramRun {
    bool hung = false; // still running at the bound, and killed
};

// The program run with the arguments (each one word) in this process's environment; what it prints
// on its standard output and error together. runner: a program (its path, then its words) that runs
// the host program with its arguments in turn (setpriv, to run it as another account).
inline BoundedHostRun runHostProgramBounded(const std::vector<std::string>& arguments, std::chrono::seconds bound,
                                            const std::vector<std::string>& runner = {})
{
    BoundedHostRun result;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return result;
    std::vector<std::string> words = runner;
    words.push_back(DRAVEL_TEST_HOST_PROGRAM);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return result;
    }
    // The output is read as it comes (a full pipe would stop the program), until its end or the
    // bound.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.hung = true;
            break;
        }
        pollfd ready{out[0], POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            continue;
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        result.output.append(buffer, static_cast<size_t>(got));
    }
    ::close(out[0]);
    if (result.hung)
        kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    result.status = !result.hung && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace dravelhost::test
