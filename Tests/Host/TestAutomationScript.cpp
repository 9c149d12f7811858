// The automation reader: good files and options give their changes; every fault names its line
// and keeps nothing of the file.
#include "AutomationScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dravelhost::AutomationEvent;
using dravelhost::AutomationScript;

// Checks what AutomationScript makes of files and ID=VALUE options, comparing its events and error
// texts with expected ones. The two helpers here build the expected events, one for normalised
// values and one for texts. Files and options add to the same event list, which events() gives in
// the order added and sortedEvents() by time. The tests rely on that shared list to show that a
// faulty file leaves earlier events alone and that the limit on changes counts them all together.
AutomationEvent value(double seconds, const char* id, double v)
{
    AutomationEvent event;
    event.seconds = seconds;
    event.identifier = id;
    event.value = v;
    return event;
}

// Sets isText and leaves value at its default, so a text event never equals a value event by its
// number alone.
AutomationEvent text(double seconds, const char* id, const char* t)
{
    AutomationEvent event;
    event.seconds = seconds;
    event.identifier = id;
    event.isText = true;
    event.text = t;
    return event;
}

TEST(AutomationScript, ReadsValuesTextsCommentsAndBlankLines)
{
    // Nine lines, of which the comment, the empty one and the one of blanks give no event, leaving
    // six. A '#' ends a bare word even without a space before it, but inside quotes it is text.
    // The "\r\n" ending and the last line without a newline are both accepted.
    const std::string file = "# a comment line\n"
                             "\n"
                             "0 Gain 0.5\n"
                             "  1.25\tMasterBypassID   1   # trailing comment\n"
                             "2 Gain \"-6 dB\"\r\n"
                             "3 Gain \"a \\\"quoted\\\" # not a comment \\\\\"\n"
                             "4 Gain 0#tight comment\n"
                             "   \t  \n"
                             "5e-1 Gain 1e-3";
    AutomationScript script;
    ASSERT_TRUE(script.addFile(file)) << script.error();
    // In file order, so the event at 0.5 s stands last although it is the second in time.
    const std::vector<AutomationEvent> expected = {
        value(0, "Gain", 0.5), value(1.25, "MasterBypassID", 1), text(2, "Gain", "-6 dB"),
        text(3, "Gain", "a \"quoted\" # not a comment \\"), value(4, "Gain", 0), value(0.5, "Gain", 0.001)};
    EXPECT_EQ(script.events(), expected);
    // Ordered by time; equal times keep their order.
    ASSERT_TRUE(script.addOption("Gain=0.75@1.25", false));
    // Six events from the file and one from the option. The option was added last, so at 1.25 s it
    // comes after the file's MasterBypassID.
    const std::vector<AutomationEvent> sorted = script.sortedEvents();
    ASSERT_EQ(sorted.size(), 7u);
    EXPECT_EQ(sorted[1], value(0.5, "Gain", 0.001));
    EXPECT_EQ(sorted[2], value(1.25, "MasterBypassID", 1));
    EXPECT_EQ(sorted[3], value(1.25, "Gain", 0.75));
}

TEST(AutomationScript, FaultsNameTheirLineAndKeepNothing)
{
    struct Case {
        const char* name;
        // A std::string and not a plain pointer, because the zero byte case needs its length
        // given: two lines of 11 bytes each make 22. Built from a pointer alone it would end at
        // the zero.
        std::string file;
        std::string message;
    };
    const std::string longLine = "0 Gain 0.5 #" + std::string(AutomationScript::MaxLineBytes, 'x');
    // Each case breaks one rule, and the message quotes the whole offending word: "0.5x" is a bad
    // value, while in "0.5 0.7" the value is good and the second word is the fault. A '#' where a
    // word is due counts as the word missing.
    const Case cases[] = {
        {"negative time", "0 Gain 0\n-1 Gain 0.5", "line 2: \"-1\" is no time from 0 to 1e7 seconds"},
        {"time beyond the limit", "1e8 Gain 0.5", "line 1: \"1e8\" is no time from 0 to 1e7 seconds"},
        {"infinite time", "inf Gain 0.5", "line 1: \"inf\" is no time from 0 to 1e7 seconds"},
        {"nan value", "0 Gain nan", "line 1: \"nan\" is no normalised value from 0 to 1"},
        {"value above 1", "0 Gain 1.5", "line 1: \"1.5\" is no normalised value from 0 to 1"},
        {"number with junk", "0 Gain 0.5x", "line 1: \"0.5x\" is no normalised value from 0 to 1"},
        {"missing identifier", "0", "line 1: a parameter identifier is missing"},
        {"comment for identifier", "0 #Gain", "line 1: a parameter identifier is missing"},
        {"missing value", "0 Gain   # none", "line 1: a value is missing"},
        {"identifier with a quote", "0 Ga\"in 0.5", "line 1: \"Ga\"in\" is no parameter identifier"},
        {"identifier above ASCII", "0 Gain\xC3\xA9 0.5", "line 1: \"Gain\xC3\xA9\" is no parameter identifier"},
        {"unclosed text", "0 Gain \"-6 dB", "line 1: a text has no closing quote"},
        {"unknown escape", "0 Gain \"\\n\"", "line 1: a text holds an escape other than \\\" and \\\\"},
        {"escape at the end", "0 Gain \"\\", "line 1: a text holds an escape other than \\\" and \\\\"},
        {"control character", "0 Gain \"a\tb\"", "line 1: a text holds a control character"},
        {"words after the value", "0 Gain 0.5 0.7", "line 1: unexpected \"0.7\" after the value"},
        {"words after the text", "0 Gain \"x\"y", "line 1: unexpected \"y\" after the value"},
        {"zero byte", std::string("0 Gain 0.5\n0 Gain\0 0.5", 22), "line 2: the line holds a zero byte"},
        {"line too long", "\n\n" + longLine, "line 3: the line is longer than 4096 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutomationScript script;
        // Gives the script an event that a faulty file could wrongly remove.
        ASSERT_TRUE(script.addOption("Keep=1", false));
        // Some of the files have a good first line, as in "negative time"; its event must be
        // dropped as well, so a file is added whole or not at all.
        EXPECT_FALSE(script.addFile(c.file));
        EXPECT_EQ(script.error(), c.message);
        // What came before stays, nothing of the faulty file is added.
        EXPECT_EQ(script.events(), std::vector<AutomationEvent>{value(0, "Keep", 1)});
    }
}

TEST(AutomationScript, FileAndEventLimits)
{
    AutomationScript script;
    // One byte over the limit, and a single overlong line too. The message shows that the size is
    // checked first, and it names no line.
    EXPECT_FALSE(script.addFile(std::string(AutomationScript::MaxFileBytes + 1, '#')));
    EXPECT_EQ(script.error(), "the file is larger than 16777216 bytes");
    // A file at the limit of changes is read; one more change is refused.
    std::string many;
    // Each line takes 8 bytes, so a million of them make 8,000,000, well below the 16,777,216
    // allowed; the count of changes is reached and not the file size. The reserve of 9 per line
    // avoids regrowth.
    many.reserve(AutomationScript::MaxEvents * 9);
    for (size_t i = 0; i < AutomationScript::MaxEvents; ++i)
        many += "0 G 0.5\n";
    ASSERT_TRUE(script.addFile(many)) << script.error();
    EXPECT_EQ(script.events().size(), AutomationScript::MaxEvents);
    // The limit holds for the script as a whole: a second file with one change is refused, and so
    // is an option.
    EXPECT_FALSE(script.addFile("1 G 1"));
    EXPECT_EQ(script.error(), "line 1: more than 1000000 changes");
    EXPECT_FALSE(script.addOption("G=1", false));
    EXPECT_EQ(script.events().size(), AutomationScript::MaxEvents);
}

TEST(AutomationScript, Options)
{
    struct Case {
        const char* option;
        bool isText;
        bool ok;
        // Compared only where ok is true, and message only where it is false, so the other one is
        // left empty in each row.
        AutomationEvent event;
        const char* message;
    };
    // Without a time the event falls at 0. For a value, whatever follows '@' must be a time, so
    // "0.5@soon" fails; a text keeps an '@' that no time follows. A text may be empty, an
    // identifier may not. Messages carry no line number here.
    const Case cases[] = {
        {"Gain=0.5", false, true, value(0, "Gain", 0.5), ""},
        {"Gain=0.5@2.5", false, true, value(2.5, "Gain", 0.5), ""},
        {"Gain=-6 dB@1", true, true, text(1, "Gain", "-6 dB"), ""},
        // The last '@' starts the time only when a time follows.
        {"Name=a@b", true, true, text(0, "Name", "a@b"), ""},
        {"Name=a@b@3", true, true, text(3, "Name", "a@b"), ""},
        {"Gain=", true, true, text(0, "Gain", ""), ""},
        {"Gain", false, false, {}, "\"Gain\" is not of the form ID=VALUE[@SECONDS]"},
        {"Gain", true, false, {}, "\"Gain\" is not of the form ID=TEXT[@SECONDS]"},
        {"=0.5", false, false, {}, "\"\" is no parameter identifier"},
        {"Gain=2", false, false, {}, "\"2\" is no normalised value from 0 to 1"},
        {"Gain=0.5@soon", false, false, {}, "\"soon\" is no time from 0 to 1e7 seconds"},
        {"Gain=0.5@-1", false, false, {}, "\"-1\" is no time from 0 to 1e7 seconds"},
        {"Gain=a\x01", true, false, {}, "the text holds a control character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // A new script for each case, so that one event, or none after a refusal, can be checked
        // exactly.
        AutomationScript script;
        EXPECT_EQ(script.addOption(c.option, c.isText), c.ok);
        if (c.ok) {
            ASSERT_EQ(script.events().size(), 1u);
            EXPECT_EQ(script.events()[0], c.event);
        } else {
            EXPECT_EQ(script.error(), c.message);
            EXPECT_TRUE(script.events().empty());
        }
    }
}

} // namespace
