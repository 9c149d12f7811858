/*
 * Turns script lines and command-line options into timed parameter changes. Both addFile and
 * addOption check their input with the same time, value and identifier functions and append to one
 * list, which sortedEvents copies and orders by time. Parsers report a fault through a string or a
 * false result, and the two adding methods turn that into lastError. Input that fails leaves the
 * list as it was; lastError is not cleared by a later success, so it means something only after a
 * false result.
 */
#include "AutomationScript.h"

#include "ScriptWords.h"

#include <algorithm>
#include <cmath>

namespace dravelhost {

namespace {

// A quoted text at the start of rest; rest is left after the closing quote.
bool parseQuoted(std::string_view& rest, std::string& text, std::string& fault)
{
    // The scan starts at 1 because the caller has already seen the opening quote at 0.
    text.clear();
    size_t i = 1;
    for (; i < rest.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(rest[i]);
        if (c == '"')
            break;
        // The byte is compared as unsigned, so UTF-8 bytes from 0x80 up pass and are copied
        // unchanged.
        if (c < 0x20 || c == 0x7F) {
            fault = "a text holds a control character";
            return false;
        }
        if (c == '\\') {
            // The length test comes first so that a backslash at the very end does not read past
            // the text.
            if (i + 1 >= rest.size() || (rest[i + 1] != '"' && rest[i + 1] != '\\')) {
                fault = "a text holds an escape other than \\\" and \\\\";
                return false;
            }
            // Stepping over the backslash makes the push below append the escaped character, and
            // an escaped quote never meets the closing test: a\"b gives a"b.
            ++i;
        }
        text.push_back(rest[i]);
    }
    // Only the break at a closing quote leaves i inside the text.
    if (i >= rest.size()) {
        fault = "a text has no closing quote";
        return false;
    }
    rest.remove_prefix(i + 1);
    return true;
}

} // namespace

// Writes seconds only on success. addOption relies on this: a text whose tail is no time keeps the
// event's default of 0.
bool parseAutomationSeconds(std::string_view text, double& seconds)
{
    double parsed = 0.0;
    if (!parseScriptNumber(text, parsed) || parsed < 0.0 || parsed > AutomationScript::MaxSeconds)
        return false;
    seconds = parsed;
    return true;
}

// Both ends of the range are accepted, and value is left alone on failure.
bool parseAutomationValue(std::string_view text, double& value)
{
    double parsed = 0.0;
    if (!parseScriptNumber(text, parsed) || parsed < 0.0 || parsed > 1.0)
        return false;
    value = parsed;
    return true;
}

bool isAutomationIdentifier(std::string_view text)
{
    if (text.empty() || text.size() > AutomationScript::MaxIdentifierBytes)
        return false;
    // Bytes from 0x80 up are refused whether char is signed (they are below the blank) or unsigned
    // (they are above '~'). '=' and '@' are refused because the option form uses them as
    // separators.
    for (const char c : text)
        if (c <= ' ' || c > '~' || c == '"' || c == '#' || c == '=' || c == '@')
            return false;
    return true;
}

// Returns true for a blank or comment line too, with isBlankLine set and the event unfilled, so
// callers must test both. On false the event may be partly filled and has to be dropped.
bool AutomationScript::parseLine(std::string_view line, AutomationEvent& event, bool& isBlankLine,
                                 std::string& fault) const
{
    isBlankLine = false;
    std::string_view rest = line;
    const std::string_view time = nextScriptWord(rest);
    if (time.empty() || time.front() == '#') {
        isBlankLine = true;
        return true;
    }
    if (!parseAutomationSeconds(time, event.seconds)) {
        fault = "\"" + std::string(time) + "\" is no time from 0 to 1e7 seconds";
        return false;
    }
    const std::string_view identifier = nextScriptWord(rest);
    if (identifier.empty() || identifier.front() == '#') {
        fault = "a parameter identifier is missing";
        return false;
    }
    if (!isAutomationIdentifier(identifier)) {
        fault = "\"" + std::string(identifier) + "\" is no parameter identifier";
        return false;
    }
    event.identifier = identifier;
    // The value is not taken with nextScriptWord, because a quoted text may hold blanks and '#'.
    rest = trimScriptBlanks(rest);
    if (rest.empty() || rest.front() == '#') {
        fault = "a value is missing";
        return false;
    }
    if (rest.front() == '"') {
        event.isText = true;
        if (!parseQuoted(rest, event.text, fault))
            return false;
    } else {
        // A comment may follow the value without a blank.
        size_t end = 0;
        // So 0.5#fade gives the value 0.5 and leaves #fade, which the check at the end accepts as
        // a comment.
        while (end < rest.size() && !isScriptBlank(rest[end]) && rest[end] != '#')
            ++end;
        const std::string_view value = rest.substr(0, end);
        rest.remove_prefix(end);
        if (!parseAutomationValue(value, event.value)) {
            fault = "\"" + std::string(value) + "\" is no normalised value from 0 to 1";
            return false;
        }
    }
    rest = trimScriptBlanks(rest);
    // This also catches characters directly behind a closing quote, as in "a"b.
    if (!rest.empty() && rest.front() != '#') {
        fault = "unexpected \"" + std::string(rest.substr(0, 32)) + "\" after the value";
        return false;
    }
    return true;
}

bool AutomationScript::addFile(std::string_view content)
{
    if (content.size() > MaxFileBytes) {
        lastError = "the file is larger than " + std::to_string(MaxFileBytes) + " bytes";
        return false;
    }
    // Changes are gathered here first, so a fault in a late line leaves the earlier contents of
    // added untouched.
    std::vector<AutomationEvent> found;
    size_t lineNumber = 0;
    while (!content.empty()) {
        ++lineNumber;
        const std::string_view line = nextScriptLine(content);
        std::string fault = scriptLineFault(line, MaxLineBytes);
        AutomationEvent event;
        bool blank = false;
        // A line with a fault from scriptLineFault is not parsed, which keeps that first message.
        if (fault.empty() && parseLine(line, event, blank, fault) && !blank) {
            if (added.size() + found.size() >= MaxEvents)
                fault = "more than " + std::to_string(MaxEvents) + " changes";
            else
                found.push_back(std::move(event));
        }
        if (!fault.empty()) {
            lastError = "line " + std::to_string(lineNumber) + ": " + fault;
            return false;
        }
    }
    added.insert(added.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return true;
}

bool AutomationScript::addOption(std::string_view option, bool isText)
{
    // The first '=' ends the identifier, which cannot hold one itself, so a text may contain
    // further '=' characters.
    const size_t equals = option.find('=');
    if (equals == std::string_view::npos) {
        lastError = "\"" + std::string(option) + "\" is not of the form ID=" + (isText ? "TEXT" : "VALUE") + "[@SECONDS]";
        return false;
    }
    AutomationEvent event;
    event.isText = isText;
    const std::string_view identifier = option.substr(0, equals);
    if (!isAutomationIdentifier(identifier)) {
        lastError = "\"" + std::string(identifier) + "\" is no parameter identifier";
        return false;
    }
    event.identifier = identifier;
    std::string_view value = option.substr(equals + 1);
    // For a text, ID=a@b@2 gives a@b at 2 seconds, while ID=a@b keeps a@b at 0 seconds because b
    // is no time. For a value the part after '@' must be a time.
    const size_t at = value.rfind('@');
    if (at != std::string_view::npos) {
        const std::string_view time = value.substr(at + 1);
        if (parseAutomationSeconds(time, event.seconds)) {
            value = value.substr(0, at);
        } else if (!isText) {
            lastError = "\"" + std::string(time) + "\" is no time from 0 to 1e7 seconds";
            return false;
        }
    }
    if (added.size() >= MaxEvents) {
        lastError = "more than " + std::to_string(MaxEvents) + " changes";
        return false;
    }
    if (isText) {
        // The text is checked after the time has been cut off, and backslashes stay as they are:
        // options have no escapes.
        for (const char c : value)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                lastError = "the text holds a control character";
                return false;
            }
        event.text = value;
    } else if (!parseAutomationValue(value, event.value)) {
        lastError = "\"" + std::string(value) + "\" is no normalised value from 0 to 1";
        return false;
    }
    added.push_back(std::move(event));
    return true;
}

std::vector<AutomationEvent> AutomationScript::sortedEvents() const
{
    std::vector<AutomationEvent> sorted = added;
    // A plain sort could swap changes with equal times, and then a different one would come last.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const AutomationEvent& a, const AutomationEvent& b) { return a.seconds < b.seconds; });
    return sorted;
}

} // namespace dravelhost
