// Runs the dravel-host program the tests were built with and collects what it prints.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dravelhost::test {

struct HostProgramRun {
    int status = -1; // the exit status; -1 when it did not start or did not exit
    std::string output; // standard output and error together
};

// What a started run prints from here to its end, and its exit status; the pipe is closed.
inline void finishHostProgram(std::FILE* pipe, HostProgramRun& result)
{
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, got);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program run with the arguments (a shell word list), in the folder when one is given.
inline HostProgramRun runHostProgram(const std::string& arguments, const std::string& folder = std::string())
{
    HostProgramRun result;
    const std::string command = (folder.empty() ? std::string() : "cd '" + folder + "' && ") + "'" +
                                DRAVEL_TEST_HOST_PROGRAM + "' " + arguments + " 2>&1";
    if (std::FILE* pipe = popen(command.c_str(), "r"))
        finishHostProgram(pipe, result);
    return result;
}

// The editor run headless on the lines of an events script, written to scriptFile first, behind
// the shell words given (an `env` or `setpriv` prefix); owner, when set, is given the script (the
// account the run takes may not read root's files).
inline HostProgramRun runHostEditorScript(const std::filesystem::path& scriptFile, const std::vector<std::string>& lines,
                                          const std::string& words = std::string(), int owner = -1)
{
    {
        std::ofstream out(scriptFile);
        for (const std::string& line : lines)
            out << line << "\n";
    }
    if (owner >= 0 && chown(scriptFile.c_str(), static_cast<uid_t>(owner), static_cast<gid_t>(owner)) != 0)
        return HostProgramRun();
    HostProgramRun result;
    const std::string command = words + " '" + DRAVEL_TEST_HOST_PROGRAM + "' --editor --events '" +
                                scriptFile.string() + "' 2>&1";
    if (std::FILE* pipe = popen(command.c_str(), "r"))
        finishHostProgram(pipe, result);
    return result;
}

} // namespace dravelhost::test
