// A dravel-host process run up to the point where its script waits ("await PATH"), so that a
// test can run another editor on the same preferences then (whole, or up to its own wait), and
// then let it go on by making the file at PATH.
#pragma once

#include "HostProgramRun.h"

#include <cstdio>
#include <string>
#include <utility>

namespace dravelhost::test {

class AwaitingHostRun {
public:
    AwaitingHostRun() = default;
    AwaitingHostRun(const AwaitingHostRun&) = delete;
    AwaitingHostRun& operator=(const AwaitingHostRun&) = delete;
    ~AwaitingHostRun() { finish(); }

    // Starts the program with the arguments (a shell word list) and collects what it prints until
    // it says that it awaits `go`. False when it ended, or never said so, first. prefix: shell
    // words before the program (a variable set for it, a command that runs it as another account).
    bool startUntilAwaiting(const std::string& arguments, const std::string& go, const std::string& prefix = "")
    {
        const std::string command = prefix + " '" + DRAVEL_TEST_HOST_PROGRAM + "' " + arguments + " 2>&1";
        pipe = popen(command.c_str(), "r");
        return untilAwaiting(go);
    }

    // Collects what it prints until it says that it awaits `go` (a later wait of its script).
    bool untilAwaiting(const std::string& go)
    {
        if (pipe == nullptr)
            return false;
        const std::string awaiting = "Awaiting " + go + ".\n";
        char line[4096];
        while (std::fgets(line, sizeof line, pipe) != nullptr) {
            run.output += line;
            if (run.output.size() >= awaiting.size() &&
                run.output.compare(run.output.size() - awaiting.size(), awaiting.size(), awaiting) == 0)
                return true;
        }
        return false;
    }

    // Collects the rest of what it prints and its exit status (once the file it awaits is made).
    const HostProgramRun& finish()
    {
        if (pipe != nullptr)
            finishHostProgram(std::exchange(pipe, nullptr), run);
        return run;
    }

    const HostProgramRun& result() const { return run; }

private:
    std::FILE* pipe = nullptr;
    HostProgramRun run;
};

} // namespace dravelhost::test
