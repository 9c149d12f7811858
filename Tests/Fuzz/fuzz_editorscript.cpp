// Feeds arbitrary bytes to dravel-host's editor-script reader, as a file and, split at the first
// line feed, as an --event line: lines of any bytes, numbers out of range, overlong lines. What
// it accepts must lie within the reader's limits, and written out again it must read back to
// the same commands.
#include "EditorScript.h"
#include "NativeModifiers.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using dravelhost::EditorCommand;
using dravelhost::EditorScript;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkCommand(const EditorCommand& command)
{
    using Kind = EditorCommand::Kind;
    check(std::isfinite(command.x) && std::fabs(command.x) <= EditorScript::MaxCoordinate);
    check(std::isfinite(command.y) && std::fabs(command.y) <= EditorScript::MaxCoordinate);
    check(command.button >= 0 && command.button <= 4);
    check(command.clicks >= 1 && command.clicks <= EditorScript::MaxClicks);
    check(std::isfinite(command.delta) && std::fabs(command.delta) <= EditorScript::MaxWheelLines);
    if (command.kind == Kind::Wait)
        check(command.amount >= 0 && command.amount <= EditorScript::MaxWaitMs);
    if (command.kind == Kind::Frames)
        check(command.amount >= 0 && command.amount <= EditorScript::MaxFrames);
    if (command.kind == Kind::Key)
        check(!command.characters.empty() && command.characters.size() <= 2);
    // Held keys: only the four the words name, and only on the input commands.
    const std::uint32_t held = lumo::NativeModifiers::Shift | lumo::NativeModifiers::Command |
                               lumo::NativeModifiers::Option | lumo::NativeModifiers::Control;
    check((command.modifiers & ~held) == 0);
    if (command.kind != Kind::Move && command.kind != Kind::Press && command.kind != Kind::Release &&
        command.kind != Kind::Wheel && command.kind != Kind::Key)
        check(command.modifiers == 0);
    if (command.kind == Kind::Png || command.kind == Kind::Choose) {
        check(!command.path.empty());
        for (const char c : command.path)
            check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    }
}

// The commands read back from their written form equal the originals, line numbers aside.
void checkRoundTrip(const EditorScript& script)
{
    std::string again;
    for (const EditorCommand& command : script.commands()) {
        checkCommand(command);
        again += EditorScript::written(command) + "\n";
    }
    EditorScript reread;
    check(reread.addFile(again));
    check(reread.commands().size() == script.commands().size());
    for (size_t i = 0; i < script.commands().size(); ++i) {
        EditorCommand expected = script.commands()[i];
        expected.line = static_cast<int>(i) + 1;
        check(reread.commands()[i] == expected);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    EditorScript script;
    if (script.addFile(bytes))
        checkRoundTrip(script);
    else
        check(script.commands().empty() && script.error().rfind("line ", 0) == 0);

    const size_t feed = bytes.find('\n');
    EditorScript line;
    if (line.addLine(bytes.substr(0, feed), 7)) {
        check(line.commands().size() <= 1);
        if (!line.commands().empty())
            check(line.commands()[0].line == 7);
        checkRoundTrip(line);
    } else {
        check(line.commands().empty() && line.error().rfind("line 7: ", 0) == 0);
    }
    return 0;
}
