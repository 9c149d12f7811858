/*
 * Turns the command line into the program's settings in two stages. The constructor registers the
 * options, then walks argv itself: parameter changes, script sources, the picture's name and the
 * two wave files go straight into members, and the other words go on to the option parser through
 * setWords(). Faults met on that walk wait in wordError. check() then runs the parser, tests
 * ranges and which options need which, and turns the outcome into a status. The accessors look
 * options up by name, and check() calls them only after checkArgs().
 */
#include "HostArguments.h"

#include "CBuffer.h"
#include "CSystem.h"
#include "ErrorCodes.h"

#include <cstdio>
#include <cstring>

namespace dravelhost {

using namespace lumo;

namespace {

constexpr int MaxScreenSide = 16384;

// The result is copied into a std::string because the converted bytes live in a local buffer that
// goes at the return. The copy ends at the first zero byte.
std::string utf8Path(const CString& text)
{
    CBuffer<unsigned char, 48, CLumoMemAllocator> utf8;
    text.convertToUTF8Path(utf8);
    return reinterpret_cast<const char*>(utf8.getPtr());
}

// Long options with a value that may come as the next word.
constexpr const char* ValuedOptions[] = {"--bundle",     "--block", "--automation", "--load-state", "--save-state",
                                         "--frames", "--png",   "--screen-png", "--screen",
                                         "--seed",       "--tail"};

// "WxH" with both whole numbers from 1 to the window system's largest display side.
bool parseScreenSize(const std::string& text, int& width, int& height)
{
    // The split is at the first 'x', so "1920x1080" gives x = 4 and the parts "1920" and "1080". A
    // second 'x' lands in the right part and fails the digit test.
    const size_t x = text.find('x');
    // Neither side may be empty or longer than five characters. The length limit keeps std::stoi
    // below from throwing: the largest number it can meet is 99999.
    if (x == std::string::npos || x == 0 || x + 1 >= text.size() || x > 5 || text.size() - x - 1 > 5)
        return false;
    int values[2] = {0, 0};
    const std::string parts[2] = {text.substr(0, x), text.substr(x + 1)};
    for (int i = 0; i < 2; ++i) {
        for (const char c : parts[i])
            if (c < '0' || c > '9')
                return false;
        values[i] = std::stoi(parts[i]);
        if (values[i] < 1 || values[i] > MaxScreenSide)
            return false;
    }
    // Written only once both sides have passed, so a refused text leaves the caller's size as it
    // was.
    width = values[0];
    height = values[1];
    return true;
}

// Matches the bare option word only. "--frames" is valued and gets joined to the word after it,
// while "--frames=20" already holds its value and passes through unchanged.
bool isValued(const std::string& word)
{
    for (const char* option : ValuedOptions)
        if (word == option)
            return true;
    return false;
}

} // namespace

HostArguments::HostArguments(int argc, const char* const* argv)
{
    // The usage text names the program after the module.
    if (argc > 0 && argv[0] != nullptr)
        CSystem::AppModuleName.assignUTF8(reinterpret_cast<const unsigned char*>(argv[0]));
    releaseText = "Release 2026";
    description = "Loads the Dravel bundle as a host does. Without a command it reports what the bundle's start-up "
                  "logged and registered and a summary of the shared tree it built, and unloads it again; the exit "
                  "status is 0 when the bundle loaded, started up and unloaded cleanly. The commands describe the "
                  "effect, list its parameters, run a wave file through an instance or open the editor.";
    // The names registered here are the keys the accessors look up, so a renamed option must be
    // renamed there too. For --set, --text, --events, --event, --png and --process the loop below
    // takes the values itself.
    addOption("bundle", "b", ArgTypeFileName,
              "--bundle PATH, -b PATH: the bundle's library to load; by default the Dravel bundle of the build "
              "tree that holds this program.");
    addOption("describe", "", ArgTypeBool,
              "--describe: prints the effect description the bundle gives: package, effects, names, category, "
              "properties and components.");
    addOption("params", "", ArgTypeBool,
              "--params: prints each parameter of a new instance: identifier, name, steps, taper, default and its "
              "text; with --load-state, also the value the state holds and its text.");
    addOption("process", "", ArgTypeBool,
              "--process IN.wav OUT.wav: runs IN.wav through an instance of the component whose input channel "
              "count is the file's and writes OUT.wav as 32-bit float; prints the reported latency and the output "
              "levels.");
    // The default is set as text on the option that addOption() returns. It must agree with the
    // range in check() and with the fallback in blockSize().
    addOption("block", "", ArgTypeInt, "--block N: the block length of --process (1 to 65536).").valueText = "512";
    addOption("set", "", ArgTypeText,
              "--set ID=VALUE[@SECONDS]: sets a parameter to a normalised value (0 to 1) at a time (default 0); "
              "repeatable.");
    addOption("text", "", ArgTypeText,
              "--text ID=TEXT[@SECONDS]: sets a parameter to the value its display text stands for; repeatable.");
    addOption("automation", "", ArgTypeFileName,
              "--automation FILE: parameter changes, one a line: SECONDS ID VALUE or SECONDS ID \"TEXT\"; '#' starts "
              "a comment. Changes take effect at the first block boundary at or after their time.");
    addOption("seed", "", ArgTypeInt,
              "--seed N: the seed of the instance's noise generators, so that a render repeats bit for bit "
              "(default 1).")
        .valueText = "1";
    addOption("tail", "", ArgTypeDouble,
              "--tail SECONDS: with --process, runs silence after the input for that long and keeps it, for the "
              "cabinet's and the reverb's tails (0 to 3600, default 0).")
        .valueText = "0";
    addOption("load-state", "", ArgTypeFileName,
              "--load-state FILE: restores the instance's state chunk first (with --process, --editor or --params; "
              "with --editor, before it opens).");
    addOption("save-state", "", ArgTypeFileName,
              "--save-state FILE: saves the instance's state chunk at the end (with --process or --editor; with "
              "--editor, after its script).");
    addOption("editor", "", ArgTypeBool,
              "--editor: opens an instance's editor in a host window on the main display and runs its input "
              "script; prints every key the editor passes to the host and the windows open at the end. Time is a "
              "manual clock that moves only as the script lets it. With --process, the editor opens on the instance "
              "that runs the file, which is fed as the editor's time passes (each frame's audio before the frame), "
              "the rest after the script.");
    addOption("frames", "", ArgTypeInt,
              "--frames N: with --editor, first lets N render periods pass (1000 / frame rate milliseconds each).")
        .valueText = "0";
    addOption("events", "", ArgTypeText,
              "--events FILE: with --editor, input commands, one a line: move X Y; press L|R|M|4|5 X Y [CLICKS]; "
              "release L|R|M|4|5 X Y; wheel DY X Y; key K [shift] [cmd] [alt] [ctrl]; wait MS; frames N; png FILE; "
              "choose PATH; cancel; await PATH (waits until a file is there). X and Y are points from the editor's "
              "top-left corner; '#' starts a comment. "
              "Repeatable.");
    addOption("event", "", ArgTypeText, "--event LINE: one input command, run in its place among the others; repeatable.");
    addOption("png", "", ArgTypeFileName, "--png FILE: with --editor, writes the editor's picture at the end.");
    addOption("screen-png", "", ArgTypeFileName,
              "--screen-png FILE: with --editor, writes the main display with every visible window at the end.");
    addOption("screen", "", ArgTypeText, "--screen WxH: the main display's size in points (default 1920x1080).");
    addOption("realtime", "", ArgTypeBool, "--realtime: with --editor, time runs on the monotonic clock.");

    // The words left for the option parser, in their order on the command line.
    std::vector<std::string> kept;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i] != nullptr ? argv[i] : "";
        // Takes the following word as a value and moves the loop's own index past it, so that it
        // is not read again as an option. The word is taken whatever it looks like, even with
        // leading dashes. At the end of the line it sets wordError and leaves the value untouched.
        const auto next = [&](std::string& value) {
            if (i + 1 >= argc || argv[i + 1] == nullptr) {
                wordError = "No argument value specified in \"" + word + "\".";
                return false;
            }
            value = argv[++i];
            return true;
        };
        if (word == "--set" || word == "--text") {
            ParameterOption option;
            option.isText = word == "--text";
            // Nothing is added when the value is missing, so each stored entry comes from a word
            // that was there.
            if (next(option.value))
                parameterChanges.push_back(option);
        } else if (word.rfind("--set=", 0) == 0 || word.rfind("--text=", 0) == 0) {
            // The third character tells the two apart: 't' for "--text=", which is 7 characters
            // long, and 's' for "--set=", which is 6. Only this first '=' is cut off, so
            // "--set=4=0.5" keeps "4=0.5".
            const bool isText = word[2] == 't';
            parameterChanges.push_back(ParameterOption{word.substr(isText ? 7 : 6), isText});
        } else if (word == "--events" || word == "--event") {
            // Files and single lines share one list, which keeps the order in which they were
            // mixed on the command line.
            ScriptSource source;
            source.isFile = word == "--events";
            if (next(source.text))
                scripts.push_back(source);
        } else if (word.rfind("--events=", 0) == 0 || word.rfind("--event=", 0) == 0) {
            // Character 7 is the 's' of "--events=" or the '=' of "--event=", and the prefix to
            // cut is 9 or 8 characters long.
            const bool isFile = word[7] == 's';
            scripts.push_back(ScriptSource{word.substr(isFile ? 9 : 8), isFile});
        } else if (word == "--png" || word.rfind("--png=", 0) == 0) {
            // The file name as given: the option parser would split it at an '='.
            if (pngGiven)
                wordError = "--png is given twice.";
            pngGiven = true;
            // "--png" alone is 5 characters, so a longer word here is the "--png=" form and its
            // name starts at character 6. This branch has to stay ahead of isValued(), which
            // matches "--png" too.
            if (word.size() > 5)
                pngFile = word.substr(6);
            else
                next(pngFile);
            // An empty wordError is required so that the message next() set for a missing word is
            // not replaced by this one.
            if (pngFile.empty() && wordError.empty())
                wordError = "No file name given in --png.";
            // The cast matters where char is signed: the bytes of a non-ASCII UTF-8 name would be
            // negative there and count as control characters.
            for (const char c : pngFile)
                if (static_cast<unsigned char>(c) < 0x20)
                    wordError = "The --png file name holds a control character.";
        } else if (word == "--process") {
            if (processGiven)
                wordError = "--process is given twice.";
            processGiven = true;
            // Two words are taken in turn, input then output. If only the first is there, it is
            // cleared again so that no input stands without its output.
            if (next(processInput) && !next(processOutput))
                processInput.clear();
        } else if (isValued(word)) {
            // Joins the option and its value into one word: "--frames" "20" becomes "--frames=20".
            // If the value is missing, the option is left out and wordError carries the fault.
            std::string value;
            if (next(value))
                kept.push_back(word + "=" + value);
        } else {
            kept.push_back(word);
        }
    }
    // Slot 0 stands for the program's name, as in argv. The other pointers lead into the strings
    // of kept, so kept must be complete before the first one is taken: growing it later could move
    // the strings.
    std::vector<const char*> words{argc > 0 ? argv[0] : ""};
    for (const std::string& word : kept)
        words.push_back(word.c_str());
    setWords(static_cast<int>(words.size()), words.data());
}

// Returns -1 when the arguments hold up, 0 when the help was shown and 2 for a fault. The tests
// stop at the first fault, so one message at most is printed here.
int HostArguments::check()
{
    CString message;
    // checkArgs() comes first in the condition so that the parser runs even when wordError is
    // already set; a request for help is then still seen below.
    if (!isError(checkArgs(), message, false) && wordError.empty()) {
        const int block = blockSize();
        if (block < 1 || block > 65536) {
            std::fprintf(stderr, "dravel-host: The block length must be from 1 to 65536.\n");
            return 2;
        }
        // Written as a negated range so that a NaN, which fails both comparisons, is refused as
        // well.
        if (!(tailSeconds() >= 0.0 && tailSeconds() <= MaxTailSeconds)) {
            std::fprintf(stderr, "dravel-host: The tail must be from 0 to %g seconds.\n", MaxTailSeconds);
            return 2;
        }
        if (frames() < 0 || frames() > 100000) {
            std::fprintf(stderr, "dravel-host: The frame count must be from 0 to 100000.\n");
            return 2;
        }
        const std::string screen = text("screen");
        // Without --screen the size members keep the values they had.
        if (!screen.empty() && !parseScreenSize(screen, screenW, screenH)) {
            std::fprintf(stderr, "dravel-host: The screen size must be WxH, each from 1 to %d.\n", MaxScreenSide);
            return 2;
        }
        // These are judged by value, not by presence: "--frames 0" without --editor passes, since
        // it asks for nothing.
        const bool editorOnly = !scripts.empty() || !pngPath().empty() || !screenPngPath().empty() || frames() != 0 ||
                                realtime();
        if (editorOnly && !editor()) {
            std::fprintf(stderr, "dravel-host: --frames, --events, --event, --png, --screen-png and --realtime need "
                                 "--editor.\n");
            return 2;
        }
        if (!loadStatePath().empty() && !process() && !editor() && !listParameters()) {
            std::fprintf(stderr, "dravel-host: --load-state needs --process, --editor or --params.\n");
            return 2;
        }
        // What only a render uses would otherwise be dropped without a word, the run told a success.
        const auto given = [this](const char* name) {
            // A position of 0 or more marks an option that stood on the command line. The value
            // cannot tell, because block, seed and tail have defaults: "--seed 1" without
            // --process is refused although 1 is the default.
            const COptArg* option = findOption(name);
            return option != nullptr && option->position >= 0;
        };
        const bool renderOnly = !parameterChanges.empty() || given("automation") || given("block") || given("tail") ||
                                given("seed");
        if (renderOnly && !process()) {
            std::fprintf(stderr, "dravel-host: --text, --set, --automation, --block, --tail and --seed need "
                                 "--process.\n");
            return 2;
        }
        if (!saveStatePath().empty() && !process() && !editor()) {
            std::fprintf(stderr, "dravel-host: --save-state needs --process or --editor.\n");
            return 2;
        }
        return -1;
    }
    // Help comes before the faults, so a command line that shows it ends with status 0 even if
    // wordError is set.
    if (isHelpShown())
        return 0;
    // A fault from the constructor's walk takes precedence over the parser's message. The parser's
    // text is printed without an added newline, and one that is only a newline is not printed.
    if (!wordError.empty())
        std::fprintf(stderr, "dravel-host: %s\n", wordError.c_str());
    else if (message != "\n")
        std::fprintf(stderr, "dravel-host: %s", utf8Path(message).c_str());
    return 2;
}

// True only for an option that was given and whose value is true; an unknown name gives false.
bool HostArguments::isSet(const char* name) const
{
    const COptArg* option = findOption(name);
    return option != nullptr && option->position >= 0 && option->value.b;
}

// An option that was not given reads as an empty string, even if it has a default text. Callers
// therefore cannot tell a missing option from one given an empty value.
std::string HostArguments::text(const char* name) const
{
    const COptArg* option = findOption(name);
    return option != nullptr && option->position >= 0 ? utf8Path(option->valueText) : std::string();
}

// Empty without --bundle; the default path is not worked out here.
std::string HostArguments::bundlePath() const
{
    return text("bundle");
}

int HostArguments::frames() const
{
    const COptArg* option = findOption("frames");
    return option != nullptr && option->position >= 0 ? option->value.i : 0;
}

int HostArguments::seed() const
{
    // There is no position test here, unlike in frames(), so the option's default counts too. The
    // 1 is used only if no such option is found.
    const COptArg* option = findOption("seed");
    return option != nullptr ? option->value.i : 1;
}

double HostArguments::tailSeconds() const
{
    const COptArg* option = findOption("tail");
    return option != nullptr ? option->value.d : 0.0;
}

int HostArguments::blockSize() const
{
    const COptArg* option = findOption("block");
    return option != nullptr ? option->value.i : 512;
}

} // namespace dravelhost
