#pragma once
// The input script of dravel-host's editor run: one command a line, from a file (--events) or
// from the command line (--event), read before anything runs.
//
//   move X Y [MODS]                     the pointer to X, Y (points from the editor's top-left)
//   press L|R|M|4|5 X Y [CLICKS] [MODS] moves there, then presses the button (CLICKS: the
//                                       device's click count, 1 when not given)
//   release L|R|M|4|5 X Y [MODS]        moves there, then releases it
//   wheel DY X Y [MODS]                 moves there, then turns the wheel by DY lines
//   key K [MODS]                        one key: K is one character, typed as given, or a named
//                                       key (return, enter, tab, escape, backspace, delete,
//                                       space, home, end, pageup, pagedown, left, right, up, down)
//   wait MS                       lets MS milliseconds pass
//   frames N                      lets N render periods pass
//   png FILE                      writes the editor's picture (FILE: the rest of the line)
//   choose PATH | cancel          queues the file chooser's next answer
//   await PATH                    prints "Awaiting PATH." and waits, the editor's time standing
//                                 still, until a file is at PATH (at most MaxAwaitMs of real time,
//                                 then the script fails): another program, a second editor on the
//                                 same preferences, can act at that point of the script
//
// MODS: any of the words shift, cmd, alt and ctrl, each at most once: the keys held during that
// command only (the move to the point included), none after it.
// A word that begins with '#' starts a comment; blank lines are skipped. Scripts come from
// users, so every number is bounded and every fault names its line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dravelhost {

struct EditorCommand {
    enum class Kind { Move, Press, Release, Wheel, Key, Wait, Frames, Png, Choose, Cancel, Await };

    Kind kind = Kind::Move;
    int line = 0;            // in its file, or the place of its --event among the others
    double x = 0.0;          // move, press, release, wheel
    double y = 0.0;
    int button = 0;          // 0 left, 1 right, 2 middle, 3 and 4 the side buttons
    int clicks = 1;          // press
    double delta = 0.0;      // wheel
    std::uint16_t keyCode = 0;
    std::u16string characters;
    std::uint32_t modifiers = 0; // NativeModifiers bits
    std::int64_t amount = 0;     // wait: milliseconds; frames: periods
    std::string path;            // png, choose, await

    bool operator==(const EditorCommand&) const = default;
};

class EditorScript {
public:
    static constexpr size_t MaxFileBytes = 16u << 20;
    static constexpr size_t MaxLineBytes = 4096;
    static constexpr size_t MaxCommands = 100000;
    static constexpr double MaxCoordinate = 100000.0;
    static constexpr double MaxWheelLines = 10000.0;
    static constexpr int MaxClicks = 100;
    static constexpr std::int64_t MaxWaitMs = 3600000; // an hour
    static constexpr std::int64_t MaxFrames = 100000;
    // Long enough for another program to open its editor and run a script under a sanitizer.
    static constexpr std::int64_t MaxAwaitMs = 300000;

    // Appends the commands of a file's content; false with error() set ("line N: ...") on the
    // first fault, keeping nothing of the content.
    bool addFile(std::string_view content);
    // Appends one --event line; `place` numbers it in faults and in the command.
    bool addLine(std::string_view line, int place);

    const std::vector<EditorCommand>& commands() const { return added; }
    const std::string& error() const { return lastError; }

    // The command as a script line that reads back to it.
    static std::string written(const EditorCommand& command);

private:
    std::vector<EditorCommand> added;
    std::string lastError;
};

// One line: false with the fault set; isBlank for a line with no command.
bool parseEditorCommand(std::string_view line, EditorCommand& command, bool& isBlank, std::string& fault);

} // namespace dravelhost
