/*
 * Reads editor scripts, one command a line, and writes commands back as such lines.
 * parseEditorCommand cuts the comment, picks the command by its first word and hands a shrinking
 * view of the rest to small parsers, each taking its words from the front and setting a fault on
 * failure. addFile and addLine wrap it with limits and line numbers and append to one list. The
 * tables of keys, modifiers and buttons serve both directions, so a change to one alters what is
 * read and what is written.
 */
#include "EditorScript.h"

#include "NativeModifiers.h"
#include "ScriptWords.h"

#include <cmath>
#include <cstdio>

namespace dravelhost {

namespace {

using Kind = EditorCommand::Kind;

// The named keys: the physical key the editor's key translation knows, and the character a
// keyboard gives with it (the private-use codes of the function keys).
struct NamedKey {
    const char* name;
    std::uint16_t keyCode;
    char16_t character;
};

// Names and key codes are each unique and no code is 0. The lookups below scan on without a break
// and rely on at most one match, and written takes code 0 to mean that no named key applies.
constexpr NamedKey NamedKeys[] = {
    {"return", 36, u'\r'},    {"enter", 76, u'\x03'},    {"tab", 48, u'\t'},        {"escape", 53, u'\x1b'},
    {"backspace", 51, u'\x7f'}, {"delete", 117, u'\xF728'}, {"space", 49, u' '},     {"home", 115, u'\xF729'},
    {"end", 119, u'\xF72B'},  {"pageup", 116, u'\xF72C'}, {"pagedown", 121, u'\xF72D'}, {"left", 123, u'\xF702'},
    {"right", 124, u'\xF703'}, {"up", 126, u'\xF700'},   {"down", 125, u'\xF701'},
    {"f1", 122, u'\xF704'},    {"f2", 120, u'\xF705'},    {"f3", 99, u'\xF706'},    {"f4", 118, u'\xF707'},
    {"f5", 96, u'\xF708'},     {"f6", 97, u'\xF709'},     {"f7", 98, u'\xF70A'},    {"f8", 100, u'\xF70B'},
    {"f9", 101, u'\xF70C'},    {"f10", 109, u'\xF70D'},   {"f11", 103, u'\xF70E'},  {"f12", 111, u'\xF70F'},
    {"help", 114, u'\xF746'},
};

struct Modifier {
    const char* name;
    std::uint32_t bit;
};

// The order here is the order in which modifierWords writes them.
constexpr Modifier Modifiers[] = {
    {"shift", lumo::NativeModifiers::Shift},
    {"cmd", lumo::NativeModifiers::Command},
    {"alt", lumo::NativeModifiers::Option},
    {"ctrl", lumo::NativeModifiers::Control},
};

// The index is the button number kept in the command. parseButton loops over exactly five entries,
// so its limit must change together with this table.
constexpr const char* ButtonNames[] = {"L", "R", "M", "4", "5"};

std::string quoted(std::string_view text)
{
    // Fault texts show at most 48 bytes of the input, with dots only if something was cut.
    return "\"" + std::string(text.substr(0, 48)) + (text.size() > 48 ? "...\"" : "\"");
}

const Modifier* findModifier(std::string_view word)
{
    for (const Modifier& modifier : Modifiers)
        if (word == modifier.name)
            return &modifier;
    return nullptr;
}

// The modifier words that end a line: each at most once, in any order.
bool parseModifiers(std::string_view& rest, EditorCommand& command, std::string& fault)
{
    // Runs until no word is left, so on success nothing but blanks can remain for the caller. The
    // bits are added to those already in the command, which must start without modifiers for the
    // check on repeats to hold.
    for (std::string_view word = nextScriptWord(rest); !word.empty(); word = nextScriptWord(rest)) {
        const Modifier* modifier = findModifier(word);
        if (modifier == nullptr) {
            fault = quoted(word) + " is no modifier (shift, cmd, alt or ctrl)";
            return false;
        }
        if ((command.modifiers & modifier->bit) != 0) {
            fault = quoted(word) + " is given twice";
            return false;
        }
        command.modifiers |= modifier->bit;
    }
    return true;
}

std::string modifierWords(std::uint32_t modifiers)
{
    // Each word brings its own leading blank, so the result can be appended directly and is empty
    // when no bit is set.
    std::string words;
    for (const Modifier& modifier : Modifiers)
        if ((modifiers & modifier.bit) != 0)
            words += std::string(" ") + modifier.name;
    return words;
}

// The line up to the first word that begins with '#'.
std::string_view withoutComment(std::string_view line)
{
    // A '#' inside a word stays: png a#1.png keeps its whole path, while png a.png #1 loses the
    // last word.
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || isScriptBlank(line[i - 1])))
            return line.substr(0, i);
    return line;
}

bool parseCoordinate(std::string_view text, double& value, std::string& fault)
{
    // The limit applies to the size of the number, so both signs have the same range.
    if (!parseScriptNumber(text, value) || std::fabs(value) > EditorScript::MaxCoordinate) {
        fault = quoted(text) + " is no coordinate from -100000 to 100000";
        return false;
    }
    return true;
}

bool parseWhole(std::string_view text, std::int64_t low, std::int64_t high, const char* what, std::int64_t& value,
                std::string& fault)
{
    double number = 0.0;
    // A number such as 2.5 differs from its floor and is refused. The range is tested on the
    // double before the cast below, because converting a double that does not fit the integer type
    // is undefined.
    if (!parseScriptNumber(text, number) || number != std::floor(number) || number < static_cast<double>(low) ||
        number > static_cast<double>(high)) {
        fault = quoted(text) + " is no " + what + " from " + std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    value = static_cast<std::int64_t>(number);
    return true;
}

bool parsePoint(std::string_view& rest, EditorCommand& command, std::string& fault)
{
    // Both words are taken before the test: if X is missing then Y is empty too, so one check
    // covers both cases.
    const std::string_view x = nextScriptWord(rest);
    const std::string_view y = nextScriptWord(rest);
    if (y.empty()) {
        fault = "X and Y are missing";
        return false;
    }
    return parseCoordinate(x, command.x, fault) && parseCoordinate(y, command.y, fault);
}

bool parseButton(std::string_view word, int& button, std::string& fault)
{
    for (int i = 0; i < 5; ++i)
        if (word == ButtonNames[i]) {
            button = i;
            return true;
        }
    fault = word.empty() ? "the button is missing" : quoted(word) + " is no button (L, R, M, 4 or 5)";
    return false;
}

// One UTF-8 character of at most four bytes, not a control character; false for anything else.
bool decodeCharacter(std::string_view word, char32_t& character)
{
    // Read as unsigned, since a signed char would make bytes from 0x80 up negative and break the
    // comparisons below.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(word[i]); };
    if (word.empty())
        return false;
    size_t length = 1;
    char32_t value = byte(0);
    if (value >= 0xF0 && value <= 0xF4) {
        length = 4;
        value &= 0x07;
    } else if (value >= 0xE0) {
        length = 3;
        value &= 0x0F;
    } else if (value >= 0xC2 && value < 0xE0) {
        length = 2;
        value &= 0x1F;
    } else if (value >= 0x80) {
        // These are 0x80 to 0xC1: continuation bytes, or lead bytes that could only begin an
        // overlong form.
        return false;
    }
    // The word must be exactly one character long, which also keeps the reads below within it.
    if (word.size() != length)
        return false;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return false;
        // Each continuation byte adds six bits: C3 A9 starts as 3, and 3 << 6 | 0x29 gives 0xE9.
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // Indexed by the byte length; entry 0 is unused. A value below its entry was written with more
    // bytes than it needs, as E0 80 80 for 0, and is refused, as are surrogates and values past
    // 0x10FFFF.
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000))
        return false;
    // Refuses the control characters below 0x20 and from 0x7F to 0x9F. Keys such as return or tab
    // are given by name instead.
    if (value < 0x20 || (value >= 0x7F && value < 0xA0))
        return false;
    character = value;
    return true;
}

// Names are tried first. Each has at least two letters or digits, so none can hide a single
// character. For a plain character only characters is set and keyCode keeps the value it came
// with.
bool parseKey(std::string_view& rest, EditorCommand& command, std::string& fault)
{
    const std::string_view key = nextScriptWord(rest);
    if (key.empty()) {
        fault = "the key is missing";
        return false;
    }
    bool named = false;
    for (const NamedKey& entry : NamedKeys)
        if (key == entry.name) {
            command.keyCode = entry.keyCode;
            command.characters = std::u16string(1, entry.character);
            named = true;
        }
    if (!named) {
        char32_t character = 0;
        if (!decodeCharacter(key, character)) {
            fault = quoted(key) + " is neither one character nor a named key";
            return false;
        }
        // Characters past 0xFFFF need two UTF-16 units. For 0x1F600, v is 0xF600; its upper part
        // 0x3D gives 0xD83D and its lower ten bits 0x200 give 0xDE00.
        if (character >= 0x10000) {
            const char32_t v = character - 0x10000;
            command.characters = {static_cast<char16_t>(0xD800 + (v >> 10)), static_cast<char16_t>(0xDC00 + (v & 0x3FF))};
        } else {
            command.characters = std::u16string(1, static_cast<char16_t>(character));
        }
    }
    return true;
}

// The rest of the line as a path: not empty, no control characters.
bool parsePath(std::string_view rest, std::string& path, std::string& fault)
{
    // Blanks inside the path are kept, so it needs no quotes; only those at its ends are dropped.
    rest = trimScriptBlanks(rest);
    if (rest.empty()) {
        fault = "the path is missing";
        return false;
    }
    for (const char c : rest)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            fault = "the path holds a control character";
            return false;
        }
    path = rest;
    return true;
}

std::string number(double value)
{
    // Seventeen significant digits are enough to read any double back exactly, though 0.1 is
    // written as 0.10000000000000001. The longest result has 24 characters and fits the buffer.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

} // namespace

// A true result with isBlank set means there is no command to keep. On false the command may be
// partly filled, so both callers add it only after success. The command should come in fresh, as
// optional parts that are not given keep their values.
bool parseEditorCommand(std::string_view line, EditorCommand& command, bool& isBlank, std::string& fault)
{
    isBlank = false;
    std::string_view rest = withoutComment(line);
    const std::string_view name = nextScriptWord(rest);
    if (name.empty()) {
        isBlank = true;
        return true;
    }
    std::int64_t whole = 0;
    bool parsed = false;
    if (name == "move") {
        command.kind = Kind::Move;
        parsed = parsePoint(rest, command, fault) && parseModifiers(rest, command, fault);
    } else if (name == "press" || name == "release") {
        command.kind = name == "press" ? Kind::Press : Kind::Release;
        parsed = parseButton(nextScriptWord(rest), command.button, fault) && parsePoint(rest, command, fault);
        if (parsed && command.kind == Kind::Press) {
            // CLICKS is optional: a modifier word in its place begins the modifiers.
            std::string_view after = rest;
            // The word is read from a copy, so rest moves on only if it was a click count. In
            // press L 10 20 2 shift the 2 is taken; in press L 10 20 shift the word stays for
            // parseModifiers. Any other word is reported as a bad click count.
            const std::string_view clicks = nextScriptWord(after);
            if (!clicks.empty() && findModifier(clicks) == nullptr) {
                parsed = parseWhole(clicks, 1, EditorScript::MaxClicks, "click count", whole, fault);
                command.clicks = static_cast<int>(whole);
                rest = after;
            }
        }
        parsed = parsed && parseModifiers(rest, command, fault);
    } else if (name == "wheel") {
        command.kind = Kind::Wheel;
        const std::string_view delta = nextScriptWord(rest);
        // The sign is kept, so turns in both directions are accepted up to the same limit.
        parsed = parseScriptNumber(delta, command.delta) && std::fabs(command.delta) <= EditorScript::MaxWheelLines;
        if (!parsed)
            fault = delta.empty() ? "DY is missing" : quoted(delta) + " is no wheel turn from -10000 to 10000";
        else
            parsed = parsePoint(rest, command, fault) && parseModifiers(rest, command, fault);
    } else if (name == "key") {
        command.kind = Kind::Key;
        parsed = parseKey(rest, command, fault) && parseModifiers(rest, command, fault);
    } else if (name == "wait" || name == "frames") {
        const bool wait = name == "wait";
        command.kind = wait ? Kind::Wait : Kind::Frames;
        const std::string_view amount = nextScriptWord(rest);
        // With no amount, parsed stays false and the fault set here is returned below.
        if (amount.empty())
            fault = wait ? "MS is missing" : "N is missing";
        else
            parsed = parseWhole(amount, 0, wait ? EditorScript::MaxWaitMs : EditorScript::MaxFrames,
                                wait ? "time in milliseconds" : "frame count", command.amount, fault);
    } else if (name == "png" || name == "choose" || name == "await") {
        command.kind = name == "png" ? Kind::Png : name == "choose" ? Kind::Choose : Kind::Await;
        // Returns at once because the path is the whole remainder. parsePath works on its own copy
        // of rest, so the check at the end would otherwise report the path as unexpected text.
        return parsePath(rest, command.path, fault);
    } else if (name == "cancel") {
        command.kind = Kind::Cancel;
        parsed = true;
    } else {
        fault = quoted(name) + " is no command";
        return false;
    }
    if (!parsed)
        return false;
    // Matters for wait, frames and cancel, which read no modifiers: wait 100 shift fails here. The
    // other commands that get this far have used up their words in parseModifiers.
    rest = trimScriptBlanks(rest);
    if (!rest.empty()) {
        fault = "unexpected " + quoted(rest) + " after the command";
        return false;
    }
    return true;
}

bool EditorScript::addFile(std::string_view content)
{
    if (content.size() > MaxFileBytes) {
        lastError = "the file is larger than " + std::to_string(MaxFileBytes) + " bytes";
        return false;
    }
    // Commands are collected apart, so a fault anywhere in the file leaves the script as it was
    // before the call.
    std::vector<EditorCommand> found;
    int lineNumber = 0;
    while (!content.empty()) {
        ++lineNumber;
        const std::string_view line = nextScriptLine(content);
        std::string fault = scriptLineFault(line, MaxLineBytes);
        // A new command for each line, so that modifiers, clicks or a key code do not carry over
        // from the line before.
        EditorCommand command;
        bool blank = false;
        if (fault.empty() && parseEditorCommand(line, command, blank, fault) && !blank) {
            // The limit covers commands from earlier calls as well as those found in this content.
            if (added.size() + found.size() >= MaxCommands) {
                fault = "more than " + std::to_string(MaxCommands) + " commands";
            } else {
                // Blank and comment lines are counted too, so this is the line's place in the
                // content, not the command's index.
                command.line = lineNumber;
                found.push_back(std::move(command));
            }
        }
        if (!fault.empty()) {
            lastError = "line " + std::to_string(lineNumber) + ": " + fault;
            return false;
        }
    }
    added.insert(added.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return true;
}

// Adds a single line under a number chosen by the caller, which goes into the command and into any
// fault message. A blank line succeeds and adds nothing.
bool EditorScript::addLine(std::string_view line, int place)
{
    std::string fault;
    EditorCommand command;
    bool blank = false;
    // The tests form one chain, so the first fault wins and the line is parsed only if none
    // applies. The set of refused bytes is given with its length of 3, since it starts with a zero
    // byte that would otherwise end it.
    if (line.size() > MaxLineBytes)
        fault = "the line is longer than " + std::to_string(MaxLineBytes) + " bytes";
    else if (line.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos)
        fault = "the line holds a line break or a zero byte";
    else if (added.size() >= MaxCommands)
        fault = "more than " + std::to_string(MaxCommands) + " commands";
    else if (parseEditorCommand(line, command, blank, fault) && !blank) {
        command.line = place;
        added.push_back(std::move(command));
    }
    if (!fault.empty()) {
        lastError = "line " + std::to_string(place) + ": " + fault;
        return false;
    }
    return true;
}

// Builds the command's line in the word order that parseEditorCommand reads, without a line break.
std::string EditorScript::written(const EditorCommand& command)
{
    const std::string point = number(command.x) + " " + number(command.y);
    switch (command.kind) {
    case Kind::Move:
        return "move " + point + modifierWords(command.modifiers);
    case Kind::Press:
        // The button indexes the table unchecked and must be 0 to 4, as parseButton sets it. The
        // click count is always written, even where the script left it out.
        return std::string("press ") + ButtonNames[command.button] + " " + point + " " + std::to_string(command.clicks) +
               modifierWords(command.modifiers);
    case Kind::Release:
        return std::string("release ") + ButtonNames[command.button] + " " + point + modifierWords(command.modifiers);
    case Kind::Wheel:
        return "wheel " + number(command.delta) + " " + point + modifierWords(command.modifiers);
    case Kind::Key: {
        std::string line = "key ";
        const NamedKey* named = nullptr;
        // The key code decides first: a named key is written by its name, whatever its character
        // is, because many of those characters are controls or private codes.
        for (const NamedKey& entry : NamedKeys)
            if (entry.keyCode == command.keyCode && command.keyCode != 0)
                named = &entry;
        if (named != nullptr) {
            line += named->name;
        } else if (command.characters.size() == 2) {
            // Two units are taken as a surrogate pair, the only two-unit text parseKey makes. This
            // reverses its split: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            appendScriptUtf8(line, 0x10000 + ((char32_t(command.characters[0]) - 0xD800) << 10) +
                                 (char32_t(command.characters[1]) - 0xDC00));
        } else if (!command.characters.empty()) {
            appendScriptUtf8(line, command.characters[0]);
        }
        return line + modifierWords(command.modifiers);
    }
    case Kind::Wait:
        return "wait " + std::to_string(command.amount);
    case Kind::Frames:
        return "frames " + std::to_string(command.amount);
    case Kind::Png:
        return "png " + command.path;
    case Kind::Choose:
        return "choose " + command.path;
    case Kind::Cancel:
        return "cancel";
    case Kind::Await:
        return "await " + command.path;
    }
    // Reached only if kind holds none of the values handled above.
    return std::string();
}

} // namespace dravelhost
