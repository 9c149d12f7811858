// The editor's input script as dravel-host reads it: every command and its fields, the faults
// with the line they name, and a script that comes back unchanged when written out again.
#include "EditorScript.h"
#include "NativeModifiers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using Kind = EditorCommand::Kind;
namespace Mods = lumo::NativeModifiers;

// Sets the kind and the line; all the other fields keep the defaults of EditorCommand. A test then
// sets just the fields its script line gives, so comparing whole commands also shows that the
// reader left the rest at their defaults.
EditorCommand make(Kind kind, int line)
{
    EditorCommand command;
    command.kind = kind;
    command.line = line;
    return command;
}

TEST(EditorScript, ReadsEveryCommandWithItsFields)
{
    const std::string file = "# a comment line\n"
                             "move 10 20.5\n"
                             "press L 1 2\n"
                             "press R -3 4 2   # a double click\n"
                             "release 5 6 7\n"
                             "\n"
                             "wheel -1.5 8 9\n"
                             "key a\n"
                             "key return shift cmd\n"
                             "key \xC3\xA9 alt ctrl\n"
                             "key \xF0\x9F\x8E\xB8\n"
                             "wait 125\n"
                             "frames 3\r\n"
                             "png shots/with blanks.png\n"
                             "choose /tmp/a#b.wav # a comment after a path\n"
                             "cancel\n"
                             "await /tmp/go on";
    EditorScript script;
    ASSERT_TRUE(script.addFile(file)) << script.error();

    std::vector<EditorCommand> want;
    EditorCommand c = make(Kind::Move, 2);
    c.x = 10;
    c.y = 20.5;
    want.push_back(c);
    // No button is set here: L is expected to read as the default button of a fresh command.
    c = make(Kind::Press, 3);
    c.x = 1;
    c.y = 2;
    want.push_back(c);
    c = make(Kind::Press, 4);
    c.button = 1;
    c.x = -3;
    c.y = 4;
    c.clicks = 2;
    want.push_back(c);
    c = make(Kind::Release, 5);
    // The script's button 5 is stored as 4, one less than the word, just as R is stored as 1.
    c.button = 4;
    c.x = 6;
    c.y = 7;
    want.push_back(c);
    c = make(Kind::Wheel, 7);
    c.delta = -1.5;
    c.x = 8;
    c.y = 9;
    want.push_back(c);
    c = make(Kind::Key, 8);
    c.characters = u"a";
    want.push_back(c);
    c = make(Kind::Key, 9);
    // A named key carries both a key code and the character it types, while the plain characters
    // in the other key lines leave the key code at its default.
    c.keyCode = 36;
    c.characters = u"\r";
    c.modifiers = Mods::Shift | Mods::Command;
    want.push_back(c);
    c = make(Kind::Key, 10);
    // Two UTF-8 bytes in the script become one UTF-16 unit.
    c.characters = u"\u00E9";
    c.modifiers = Mods::Option | Mods::Control;
    want.push_back(c);
    c = make(Kind::Key, 11);
    // Four UTF-8 bytes become a surrogate pair, two UTF-16 units that still count as one
    // character. A limit of one unit per key would wrongly refuse it.
    c.characters = u"\U0001F3B8";
    want.push_back(c);
    c = make(Kind::Wait, 12);
    c.amount = 125;
    want.push_back(c);
    c = make(Kind::Frames, 13);
    // This line ends in CR LF: the carriage return must not end up in the number, or "3" would
    // fail to read as a count.
    c.amount = 3;
    want.push_back(c);
    c = make(Kind::Png, 14);
    // A path runs to the end of its line, so the blanks inside it belong to it.
    c.path = "shots/with blanks.png";
    want.push_back(c);
    c = make(Kind::Choose, 15);
    // A # inside a word is part of the path; the one after a blank starts the comment, and the
    // blank before it is dropped as well.
    c.path = "/tmp/a#b.wav";
    want.push_back(c);
    want.push_back(make(Kind::Cancel, 16));
    c = make(Kind::Await, 17);
    c.path = "/tmp/go on";
    want.push_back(c);
    // Stops here on a different count, because the loop below indexes both lists up to the size of
    // the expected one.
    ASSERT_EQ(script.commands().size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(script.commands()[i], want[i]) << "command " << i << ": " << EditorScript::written(want[i]);

    // Written out, the commands read back the same, line numbers aside.
    std::string again;
    for (const EditorCommand& command : script.commands())
        again += EditorScript::written(command) + "\n";
    EditorScript reread;
    ASSERT_TRUE(reread.addFile(again)) << reread.error();
    ASSERT_EQ(reread.commands().size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EditorCommand expected = want[i];
        expected.line = static_cast<int>(i) + 1;
        EXPECT_EQ(reread.commands()[i], expected) << again;
    }
}

// The pointer commands take the same modifier words as keys, after their other words; a press
// tells its optional click count from a modifier word.
TEST(EditorScript, PointerCommandsTakeModifierWords)
{
    struct Case {
        const char* line;
        Kind kind;
        int clicks;
        std::uint32_t modifiers;
    };
    // Every line uses the point 10 20, which lets the loop check X and Y against constants.
    // Commands that take no click count are expected to hold 1. The modifier words may come in any
    // order, since they are joined as bits.
    const Case cases[] = {
        {"press L 10 20 shift", Kind::Press, 1, Mods::Shift},
        {"press R 10 20 2 ctrl", Kind::Press, 2, Mods::Control},
        {"press L 10 20 2", Kind::Press, 2, 0},
        {"press M 10 20 cmd alt shift ctrl", Kind::Press, 1, Mods::Command | Mods::Option | Mods::Shift | Mods::Control},
        {"release L 10 20 shift alt", Kind::Release, 1, Mods::Shift | Mods::Option},
        {"move 10 20 cmd # a comment", Kind::Move, 1, Mods::Command},
        {"wheel 1 10 20 shift", Kind::Wheel, 1, Mods::Shift},
        {"wheel -2 10 20 ctrl cmd", Kind::Wheel, 1, Mods::Control | Mods::Command},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EditorScript script;
        ASSERT_TRUE(script.addLine(c.line, 1)) << script.error();
        const EditorCommand& command = script.commands().at(0);
        EXPECT_EQ(command.kind, c.kind);
        EXPECT_EQ(command.x, 10.0);
        EXPECT_EQ(command.y, 20.0);
        EXPECT_EQ(command.clicks, c.clicks);
        EXPECT_EQ(command.modifiers, c.modifiers);
        // Written out, the line reads back to the same command.
        EditorScript reread;
        ASSERT_TRUE(reread.addLine(EditorScript::written(command), 1)) << EditorScript::written(command);
        EXPECT_EQ(reread.commands().at(0), command) << EditorScript::written(command);
    }
}

TEST(EditorScript, NamedKeysGiveTheKeyCodesTheEditorTranslates)
{
    struct Case {
        const char* name;
        std::uint16_t keyCode;
    };
    // Keys that are easily confused have codes of their own: return is 36 and enter 76, backspace
    // 51 and delete 117.
    const Case cases[] = {{"return", 36}, {"enter", 76},    {"tab", 48},       {"escape", 53},
                          {"backspace", 51}, {"delete", 117}, {"space", 49},   {"home", 115},
                          {"end", 119},   {"pageup", 116},   {"pagedown", 121}, {"left", 123},
                          {"right", 124}, {"up", 126},       {"down", 125}};
    for (const Case& c : cases) {
        EditorScript script;
        ASSERT_TRUE(script.addLine(std::string("key ") + c.name, 1)) << script.error();
        EXPECT_EQ(script.commands().at(0).keyCode, c.keyCode) << c.name;
        EXPECT_EQ(script.commands().at(0).characters.size(), 1u) << c.name;
        // The name has to be written, not the character: a space written as itself would vanish
        // among the blanks between words, and a carriage return would not survive as a word.
        EXPECT_EQ(EditorScript::written(script.commands()[0]), std::string("key ") + c.name);
    }
}

// Each bad line is refused with the number of its line and what is wrong; nothing of a refused
// file is kept.
TEST(EditorScript, ABadLineNamesItsLineAndKeepsNothing)
{
    // The content is a std::string because one case holds a zero byte, at which a plain C string
    // would end.
    struct Case {
        const char* name;
        std::string content;
        std::string error;
    };
    // One byte over the limit, 4097 in all. The x's are no command either, yet the length is the
    // fault expected, so the length has to be checked before the words are.
    const std::string longLine(EditorScript::MaxLineBytes + 1, 'x');
    // Where a good line comes before the bad one, as "move 1 2" does before "jump 3 4", the good
    // command must be dropped as well. The zero byte case gives its length, 18, so that the bytes
    // from the zero on are kept: 9 for the first line with its break, 9 for the second.
    const std::vector<Case> cases = {
        {"unknown command", "move 1 2\njump 3 4", "line 2: \"jump\" is no command"},
        {"missing point", "move 1", "line 1: X and Y are missing"},
        {"not a number", "move 1 two", "line 1: \"two\" is no coordinate from -100000 to 100000"},
        {"coordinate out of range", "move 100001 0", "line 1: \"100001\" is no coordinate from -100000 to 100000"},
        {"infinite coordinate", "move inf 0", "line 1: \"inf\" is no coordinate from -100000 to 100000"},
        {"nan", "move nan 0", "line 1: \"nan\" is no coordinate from -100000 to 100000"},
        {"unknown button", "press X 1 2", "line 1: \"X\" is no button (L, R, M, 4 or 5)"},
        {"missing button", "release", "line 1: the button is missing"},
        {"click count zero", "press L 1 2 0", "line 1: \"0\" is no click count from 1 to 100"},
        {"fractional clicks", "press L 1 2 1.5", "line 1: \"1.5\" is no click count from 1 to 100"},
        {"clicks on a release", "release L 1 2 2", "line 1: \"2\" is no modifier (shift, cmd, alt or ctrl)"},
        {"clicks after a modifier", "press L 1 2 shift 2", "line 1: \"2\" is no modifier (shift, cmd, alt or ctrl)"},
        {"modifier before the point", "move shift 1 2", "line 1: \"shift\" is no coordinate from -100000 to 100000"},
        {"unknown modifier on a wheel", "wheel 1 0 0 meta", "line 1: \"meta\" is no modifier (shift, cmd, alt or ctrl)"},
        {"modifier twice on a move", "move 1 2 alt cmd alt", "line 1: \"alt\" is given twice"},
        {"modifiers in capitals", "release L 1 2 Shift", "line 1: \"Shift\" is no modifier (shift, cmd, alt or ctrl)"},
        {"wheel too far", "wheel 1e9 0 0", "line 1: \"1e9\" is no wheel turn from -10000 to 10000"},
        {"wheel without delta", "wheel", "line 1: DY is missing"},
        {"two characters", "key ab", "line 1: \"ab\" is neither one character nor a named key"},
        {"broken UTF-8", "key \xC3", "line 1: \"\xC3\" is neither one character nor a named key"},
        {"overlong UTF-8", "key \xC0\xAF", "line 1: \"\xC0\xAF\" is neither one character nor a named key"},
        {"surrogate in UTF-8", "key \xED\xA0\x80", "line 1: \"\xED\xA0\x80\" is neither one character nor a named key"},
        {"control character key", "key \x01", "line 1: \"\x01\" is neither one character nor a named key"},
        {"missing key", "key", "line 1: the key is missing"},
        {"unknown modifier", "key a hyper", "line 1: \"hyper\" is no modifier (shift, cmd, alt or ctrl)"},
        {"modifier twice", "key a shift shift", "line 1: \"shift\" is given twice"},
        {"negative wait", "wait -1", "line 1: \"-1\" is no time in milliseconds from 0 to 3600000"},
        {"wait too long", "wait 3600001", "line 1: \"3600001\" is no time in milliseconds from 0 to 3600000"},
        {"wait without time", "wait", "line 1: MS is missing"},
        {"too many frames", "frames 100001", "line 1: \"100001\" is no frame count from 0 to 100000"},
        {"png without path", "png   # nothing", "line 1: the path is missing"},
        {"path with a control character", "choose a\x1b b", "line 1: the path holds a control character"},
        {"await without a path", "await  # nothing", "line 1: the path is missing"},
        {"cancel with words", "cancel now", "line 1: unexpected \"now\" after the command"},
        {"zero byte", std::string("move 1 2\nmove 1\0 2", 18), "line 2: the line holds a zero byte"},
        {"overlong line", "cancel\n" + longLine, "line 2: the line is longer than 4096 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new script for each case, so that neither an error nor a command from the case before
        // can satisfy the checks.
        EditorScript script;
        EXPECT_FALSE(script.addFile(c.content));
        EXPECT_EQ(script.error(), c.error);
        EXPECT_TRUE(script.commands().empty());
    }
}

// Unlike a file, lines added one at a time stand alone: the caller gives each its number, and a
// refused line leaves the commands added before it in place.
TEST(EditorScript, EventLinesAreNumberedByTheirPlaceAndRefuseLineBreaks)
{
    EditorScript script;
    ASSERT_TRUE(script.addLine("move 1 2", 1));
    ASSERT_TRUE(script.addLine("  # only a comment", 2));
    ASSERT_TRUE(script.addLine("cancel", 3));
    ASSERT_EQ(script.commands().size(), 2u);
    EXPECT_EQ(script.commands()[1].line, 3);
    // Both halves would be good commands by themselves. The text is refused because a single call
    // stands for a single numbered line.
    EXPECT_FALSE(script.addLine("move 1 2\nmove 3 4", 4));
    EXPECT_EQ(script.error(), "line 4: the line holds a line break or a zero byte");
    EXPECT_FALSE(script.addLine("frames x", 5));
    EXPECT_EQ(script.error(), "line 5: \"x\" is no frame count from 0 to 100000");
    EXPECT_EQ(script.commands().size(), 2u);
}

TEST(EditorScript, AFileBeyondTheLimitIsRefusedWhole)
{
    EditorScript script;
    // Nothing but line breaks, so each line is blank and acceptable in itself, and the size alone
    // can cause the refusal. The message therefore names no line.
    EXPECT_FALSE(script.addFile(std::string(EditorScript::MaxFileBytes + 1, '\n')));
    EXPECT_EQ(script.error(), "the file is larger than 16777216 bytes");
    EXPECT_TRUE(script.commands().empty());
}

} // namespace
} // namespace dravelhost::test
