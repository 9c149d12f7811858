#include "SoundFontRenderer.h"

#include "BundleRenderer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dravelmeasure {

SoundFontRenderer::SoundFontRenderer(std::string programPath, std::string soundFontPath)
    : program(std::move(programPath)), soundFont(std::move(soundFontPath))
{
}

SoundFontRenderer::~SoundFontRenderer()
{
    if (folder.empty())
        return;
    for (const char* name : {"phrase.mid", "phrase.wav", "fluidsynth.log"})
        std::remove((folder + "/" + name).c_str());
    ::rmdir(folder.c_str());
}

bool SoundFontRenderer::makeFolder()
{
    if (!folder.empty())
        return true;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dravel-sf-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        lastError = "cannot make a temporary folder: " + std::string(std::strerror(errno));
        return false;
    }
    folder = pattern;
    return true;
}

std::vector<float> SoundFontRenderer::render(const std::string& midiFile, double rate)
{
    lastError.clear();
    if (program.empty() || soundFont.empty()) {
        lastError = "no fluidsynth program or General MIDI sound font (Tools/setup-deps installs them)";
        return {};
    }
    // fluidsynth plays its default font when the one named cannot be read: refused here instead,
    // so that a measurement never runs on another instrument than it says.
    if (::access(soundFont.c_str(), R_OK) != 0) {
        lastError = "no sound font at " + soundFont;
        return {};
    }
    if (!makeFolder())
        return {};
    const std::string midiPath = folder + "/phrase.mid";
    const std::string wavePath = folder + "/phrase.wav";
    const std::string logPath = folder + "/fluidsynth.log";
    {
        std::ofstream out(midiPath, std::ios::binary | std::ios::trunc);
        out.write(midiFile.data(), static_cast<std::streamsize>(midiFile.size()));
        if (!out) {
            lastError = "cannot write " + midiPath;
            return {};
        }
    }
    std::remove(wavePath.c_str());

    char rateText[32];
    std::snprintf(rateText, sizeof rateText, "%.0f", rate);
    // No MIDI input, no shell, no reverb or chorus; float samples, so that nothing clips.
    std::vector<std::string> args = {program, "-n", "-i", "-q", "-R", "0", "-C", "0", "-g", "0.5", "-r", rateText,
                                     "-O", "float", "-T", "wav", "-F", wavePath, soundFont, midiPath};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        lastError = "cannot run " + program + ": " + std::strerror(spawned);
        return {};
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::vector<float> samples = readWave(wavePath);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || samples.empty()) {
        std::ifstream log(logPath);
        std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        lastError = program + " rendered nothing readable (" + said.substr(0, 300) + ")";
        return {};
    }
    return samples;
}

} // namespace dravelmeasure
