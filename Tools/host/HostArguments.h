#pragma once
// The host program's command line, parsed by the framework's argument parser: its usage text,
// --help and the messages for wrong usage are the framework's. The words the framework's parser
// has no form for are taken out first: the repeatable --set and --text, the two files after
// --process, and the value of a long option given as the next word ("--block 256").
#include "CArguments.h"

#include <string>
#include <vector>

namespace dravelhost {

class HostArguments : public lumo::CArguments {
public:
    struct ParameterOption {
        std::string value; // ID=VALUE[@SECONDS] or ID=TEXT[@SECONDS]
        bool isText = false;
    };

    // A source of editor input: a script file (--events) or one line (--event), in the order
    // given.
    struct ScriptSource {
        std::string text;
        bool isFile = false;
    };

    HostArguments(int argc, const char* const* argv);

    // -1 to go on; otherwise the exit status: 0 after the help, 2 after wrong usage (the message
    // goes to standard error).
    int check();

    // The bundle named on the command line, or empty.
    std::string bundlePath() const;
    bool describe() const { return isSet("describe"); }
    bool listParameters() const { return isSet("params"); }
    bool process() const { return processGiven; }
    const std::string& inputPath() const { return processInput; }
    const std::string& outputPath() const { return processOutput; }
    int blockSize() const;
    // The noise seed set in the bundle before any instance is made.
    int seed() const;
    // Seconds of silence run after the input.
    double tailSeconds() const;
    static constexpr double MaxTailSeconds = 3600.0;
    std::string automationPath() const { return text("automation"); }
    std::string loadStatePath() const { return text("load-state"); }
    std::string saveStatePath() const { return text("save-state"); }
    const std::vector<ParameterOption>& parameterOptions() const { return parameterChanges; }

    bool editor() const { return isSet("editor"); }
    bool realtime() const { return isSet("realtime"); }
    int frames() const;
    const std::vector<ScriptSource>& scriptSources() const { return scripts; }
    std::string pngPath() const { return pngFile; }
    std::string screenPngPath() const { return text("screen-png"); }
    // The main display's size in points, 1920 x 1080 unless --screen gives one.
    int screenWidth() const { return screenW; }
    int screenHeight() const { return screenH; }

private:
    bool isSet(const char* name) const;
    std::string text(const char* name) const;

    std::vector<ParameterOption> parameterChanges;
    std::vector<ScriptSource> scripts;
    int screenW = 1920;
    int screenH = 1080;
    bool processGiven = false;
    bool pngGiven = false;
    std::string pngFile;
    std::string processInput;
    std::string processOutput;
    std::string wordError;
};

} // namespace dravelhost
