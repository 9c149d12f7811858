// The token text reader: raw characters and positions, comments, escapes, identifiers and strings.
#include "CTextReader.h"
#include "ErrorCodes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Feeds short texts to CTextReader and compares characters, positions, tokens and error messages
// with tables. The tests climb through its layers: readNextChar delivers decoded characters,
// readChar also handles comments and escapes, and parseId and parseStr build tokens and must leave
// the character after each token unread. Error texts include file, line and position, so a change
// in how positions are counted shows up in many rows. A derived reader at the end checks how
// special blocks are handed over. The name given on this line appears in the errors raised here.
LUMO_SOURCE_FILE("Tests/Core/TestTextReader")

namespace lumo {
namespace {

using testsupport::messageOf;
using testsupport::utf8Of;

// Sets the line feed mode both as the current state and as the default. The length is passed
// explicitly and not found by a closing zero.
void setText(CTextReader& reader, const std::string& text, bool swallowByDefault = false)
{
    reader.setText("t.txt", text.data(), static_cast<int>(text.size()));
    reader.setSwallowLineFeed(swallowByDefault, swallowByDefault);
}

// ---- readChar ----

struct CharCase {
    const char* name;
    std::string text;
    bool swallowByDefault;
    std::vector<int> chars; // up to the end of the text
    const char* message;    // the failure after those characters, or ""
};

class TextReaderChars : public testing::TestWithParam<CharCase> {};

TEST_P(TextReaderChars, HandleCommentsAndEscapes)
{
    const CharCase& c = GetParam();
    CTextReader reader;
    setText(reader, c.text, c.swallowByDefault);
    std::vector<int> chars;
    std::string message;
    // The bound keeps a reader that never reports the end from hanging the test; no text in the
    // table has that many characters.
    for (int i = 0; i < 100; ++i) {
        // No character has the value -1, so a read that succeeds without setting ch shows up in
        // the comparison.
        int ch = -1;
        message = messageOf(reader.readChar(ch));
        // An error or the end stops the loop before push_back, so chars holds just what was read
        // before it.
        if (!message.empty() || ch == 0)
            break;
        chars.push_back(ch);
    }
    EXPECT_EQ(chars, c.chars) << c.name;
    EXPECT_EQ(message, c.message) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextReaderChars,
    testing::Values(
        CharCase{"block comment", "a/*x*/b", false, {'a', 'b'}, ""},
        CharCase{"block comment over lines", "a/*x\n*\n/y*/ \t b", false, {'a', 'b'}, ""},
        CharCase{"line comment takes its line feed", "a//c\nd", false, {'a', 'd'}, ""},
        CharCase{"line comment with swallowing", "a//c\n\nd", true, {'a', 'd'}, ""},
        CharCase{"empty line comment", "a//\nd\n", false, {'a', 'd', 10}, ""},
        CharCase{"line comment at the end", "a// c", false, {'a'}, ""},
        CharCase{"a slash alone", "a/b/", false, {'a', '/', 'b', '/'}, ""},
        CharCase{"slash before a line feed", "a/\nb", false, {'a', '/', 10, 'b'}, ""},
        CharCase{"special block skips its line", "//$ block /* x\nz", false, {'z'}, ""},
        CharCase{"line feeds and carriage returns", "x\r\ny\n", false, {'x', 10, 'y', 10}, ""},
        CharCase{"swallowed line feeds", "x\ny", true, {'x', 'y'}, ""},
        CharCase{"blanks skipped after a line feed", "x\n \t y z", false, {'x', 10, 'y', ' ', 'z'}, ""},
        CharCase{"4-digit escape", "\\u0041 ", false, {65, ' '}, ""},
        CharCase{"8-digit escape", "\\U0001F3B8", false, {0x1F3B8}, ""},
        CharCase{"open hexadecimal escape", "\\x41 ", false, {65, ' '}, ""},
        CharCase{"hexadecimal escape ends at a non-digit", "\\x4:", false, {4, ':'}, ""},
        CharCase{"hexadecimal escape of lower-case digits", "\\xfF", false, {255}, ""},
        CharCase{"letter escapes", "\\n\\t\\r\\b", false, {10, 9, 13, 8}, ""},
        CharCase{"characters standing for themselves", "\\\"\\\\\\/\\q", false, {'"', '\\', '/', 'q'}, ""},
        CharCase{"escaped slash starts no comment", "\\//x", false, {'/', '/', 'x'}, ""},
        CharCase{"continuation after a blank", "a\\ \nb", false, {'a', 'b'}, ""},
        CharCase{"continuation after a tab", "a\\\tx\nb", false, {'a', 'x', 'b'}, ""},
        CharCase{"continuation at the line feed", "a\\\nb\nc", false, {'a', 'b', 10, 'c'}, ""},
        CharCase{"escape without digits", "\\x ", false, {}, "Empty hexadecimal value (file 't.txt', line 1, pos 1)."},
        CharCase{"escape with too few digits", "ab\\u004 ", false, {'a', 'b'},
                 "Invalid hexadecimal value (file 't.txt', line 1, pos 3)."},
        CharCase{"digits cut by the end", "\\U12", false, {}, "Invalid hexadecimal value (file 't.txt', line 1, pos 1)."},
        CharCase{"backslash at the end", "ab\n\\", false, {'a', 'b', 10},
                 "Premature end of file (file 't.txt', line 2, pos 1)."},
        CharCase{"unfinished comment", "a\n /* x", false, {'a', 10},
                 "Unfinished comment (file 't.txt', line 2, pos 2)."}));

// ---- Positions ----

TEST(TextReader, TabsStopAtMultiplesOfFour)
{
    struct Case {
        std::string text;
        int line, column;
    };
    // Columns count from 1, and a tab leads to column 5, 9 and so on. In "abc" plus tab, the tab
    // fills column 4 and x stands in 5; after "abcd" it starts in 5, so x stands in 9. The last
    // row has one character of two bytes and one of three before x, which is in column 3:
    // characters count, not bytes.
    for (const Case& c : {Case{"\t\tx", 1, 9}, Case{"ab\tx", 1, 5}, Case{"abc\tx", 1, 5}, Case{"abcd\tx", 1, 9},
                          Case{"\n  x", 2, 3}, Case{"a\r\n\r\n\tx", 3, 5}, Case{"\xC3\xA9\xE2\x82\xACx", 1, 3}}) {
        CTextReader reader;
        setText(reader, c.text);
        // Blanks that are skipped still have to move the column, or the x after two blanks would
        // be reported in column 1 and not 3.
        reader.setSkipBlanks(true);
        int ch = 0;
        // Also ends at 0, so a reader that loses the x fails the check below and does not loop
        // forever.
        do
            ch = reader.readNextChar();
        while (ch != 'x' && ch != 0);
        ASSERT_EQ(ch, 'x') << c.text;
        EXPECT_EQ(reader.getLine(), c.line) << c.text;
        EXPECT_EQ(reader.getColumn(), c.column) << c.text;
    }
}

TEST(TextReader, PushedBackCharactersComeBackWithTheirPositions)
{
    CTextReader reader;
    setText(reader, "ab\nc");
    EXPECT_EQ(reader.readNextChar(), 'a');
    EXPECT_EQ(reader.readNextChar(), 'b');
    // Characters come back in reverse order of pushing, so 'b' goes in before 'a'. The caller
    // supplies the positions: the reader already stands on 'b', so that of 'a' is given as
    // numbers.
    reader.pushBack('b', reader.getLine(), reader.getColumn(), false);
    reader.pushBack('a', 1, 1, false);
    EXPECT_EQ(reader.readNextChar(), 'a');
    EXPECT_EQ(reader.getColumn(), 1);
    EXPECT_EQ(reader.readNextChar(), 'b');
    EXPECT_EQ(reader.getColumn(), 2);
    EXPECT_EQ(reader.readNextChar(), 10);
    reader.pushBack(10, reader.getLine(), reader.getColumn(), true);
    EXPECT_EQ(reader.readNextChar(), 10);
    EXPECT_EQ(reader.readNextChar(), 'c');
    EXPECT_EQ(reader.getLine(), 2);
    EXPECT_EQ(reader.getColumn(), 1);
    // The end can be read again and again, and gives 0 each time.
    EXPECT_EQ(reader.readNextChar(), 0);
    EXPECT_EQ(reader.readNextChar(), 0);
}

TEST(TextReader, EncodingsDecodeTheirUnits)
{
    // Turned into bytes as they lie in memory, so the units are in the byte order of the machine.
    // 0xFFFE in the middle of a text has to arrive as an ordinary character.
    const char16_t units16[] = {u'a', 0xFFFE, u'\n', u'b'};
    const char32_t units32[] = {U'x', 0x1F3B8};
    struct Case {
        int encoding;
        std::string bytes;
        std::vector<int> chars;
    };
    // The added "z" makes 9 bytes, and the odd one at the end yields no character. In the UTF-8
    // row the stray 0x80 and the cut sequence at the end are dropped without an error. Its literal
    // is split before the "a", which would otherwise be read as another digit of the escape. The
    // last row shows that a zero character ends the text even when more bytes follow.
    for (const Case& c :
         {Case{CTextReader::Encoding16, std::string(reinterpret_cast<const char*>(units16), sizeof units16) + "z",
               {'a', 0xFFFE, 10, 'b'}},
          Case{CTextReader::Encoding32, std::string(reinterpret_cast<const char*>(units32), sizeof units32),
               {'x', 0x1F3B8}},
          Case{CTextReader::EncodingBytes, "\xE9\xFF", {0xE9, 0xFF}},
          Case{CTextReader::EncodingUTF8, "\x80\xC3\xA9" "a\xE2\x82", {0xE9, 'a'}},
          Case{CTextReader::EncodingUTF8, std::string("a\0b", 3), {'a'}}}) {
        CTextReader reader;
        reader.setText("t", c.bytes.data(), static_cast<int>(c.bytes.size()), c.encoding);
        std::vector<int> chars;
        for (int ch = reader.readNextChar(); ch != 0; ch = reader.readNextChar())
            chars.push_back(ch);
        EXPECT_EQ(chars, c.chars) << c.encoding;
    }
}

// ---- Strings ----

struct StrCase {
    const char* name;
    std::string text;
    bool swallowByDefault;
    const char* value;
    int column; // of the opening quote
    int next;   // the character read after the value
    // For rows with a message the test stops after comparing it, so value, column and next are not
    // looked at there.
    const char* message;
};

class TextReaderStrings : public testing::TestWithParam<StrCase> {};

TEST_P(TextReaderStrings, ParseQuotedTexts)
{
    const StrCase& c = GetParam();
    CTextReader reader;
    setText(reader, c.text, c.swallowByDefault);
    CString value;
    CTextAnchor anchor;
    const std::string message = messageOf(reader.parseStr(value, &anchor));
    EXPECT_EQ(message, c.message) << c.name;
    if (*c.message != 0)
        return;
    EXPECT_EQ(utf8Of(value), c.value) << c.name;
    EXPECT_EQ(anchor.line, 1) << c.name;
    EXPECT_EQ(anchor.column, c.column) << c.name;
    EXPECT_EQ(utf8Of(*anchor.fileName), "t.txt");
    // To join adjacent strings the parser has to look beyond the closing quote. Whatever it finds
    // there that does not continue the value must still be readable.
    int next = -1;
    EXPECT_EQ(reader.readChar(next), 0);
    EXPECT_EQ(next, c.next) << c.name;
    // A line feed inside quotes is an error even while swallowing is on, so the parser must not
    // leave the caller's default changed.
    EXPECT_EQ(reader.getSwallowLineFeedDefault(), c.swallowByDefault) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextReaderStrings,
    testing::Values(
        StrCase{"adjacent strings join", "\"ab\" \"cd\";", false, "abcd", 1, ';', ""},
        StrCase{"another quote ends the value", "\"ab\" 'cd'", false, "ab", 1, '\'', ""},
        StrCase{"single quotes", "  'it''s'x", false, "its", 3, 'x', ""},
        StrCase{"escaped quote belongs to the text", "\"a\\\"b\"", false, "a\"b", 1, 0, ""},
        StrCase{"escapes", "\"\\x41\\u00e9\\n\"", false, "A\xC3\xA9\n", 1, 0, ""},
        StrCase{"no comments inside", "\"a/*b*/c//d\" /* after */ x", false, "a/*b*/c//d", 1, 'x', ""},
        StrCase{"comment before the string", "/* c */ \"a\"", false, "a", 9, 0, ""},
        StrCase{"joined over a line feed when swallowing", "\"ab\"\n  \"cd\" x", true, "abcd", 1, 'x', ""},
        StrCase{"line feed ends the value otherwise", "\"ab\"\n\"cd\"", false, "ab", 1, 10, ""},
        StrCase{"continued inside the string", "\"ab\\\ncd\"", false, "abcd", 1, 0, ""},
        StrCase{"escaped control character", "\"a\\x0b\"", false, "a\x0b", 1, 0, ""},
        StrCase{"no quote", "  x\"", false, "", 0, 0,
                "String's starting quote expected (file 't.txt', line 1, pos 3)."},
        StrCase{"escaped quote is no start", "\\\"x\"", false, "", 0, 0,
                "String's starting quote expected (file 't.txt', line 1, pos 2)."},
        StrCase{"line feed inside", "\"abc\ndef\"", false, "", 0, 0,
                "Unfinished line when reading string (file 't.txt', line 1, pos 5)."},
        StrCase{"line feed inside while swallowing", "\"abc\ndef\"", true, "", 0, 0,
                "Unfinished line when reading string (file 't.txt', line 1, pos 5)."},
        StrCase{"end inside", "\"abc", false, "", 0, 0,
                "Premature end of file when reading string (file 't.txt', line 1, pos 4)."},
        StrCase{"empty text", "", false, "", 0, 0, "String's starting quote expected (file 't.txt', line 1, pos 0)."}));

// ---- Identifiers ----

struct IdCase {
    const char* name;
    std::string text;
    bool swallowByDefault;
    // Characters allowed in an identifier besides letters, digits and underscore; 0 adds none.
    int extra1, extra2;
    const char* id;
    int line, column; // of the identifier
    int next;         // the character read after it
    const char* message;
};

class TextReaderIds : public testing::TestWithParam<IdCase> {};

TEST_P(TextReaderIds, ParseIdentifiers)
{
    const IdCase& c = GetParam();
    CTextReader reader;
    setText(reader, c.text, c.swallowByDefault);
    // Filled beforehand, so a success has to replace the old content and not append to it.
    CString id = "old";
    CTextAnchor anchor;
    const std::string message = messageOf(reader.parseId(id, &anchor, c.extra1, c.extra2));
    EXPECT_EQ(message, c.message) << c.name;
    // Checked before the early return, unlike in the string test: the anchor must be set even when
    // no identifier is found.
    EXPECT_EQ(anchor.line, c.line) << c.name;
    EXPECT_EQ(anchor.column, c.column) << c.name;
    if (*c.message != 0)
        return;
    EXPECT_EQ(utf8Of(id), c.id) << c.name;
    int next = -1;
    EXPECT_EQ(reader.readChar(next), 0);
    EXPECT_EQ(next, c.next) << c.name;
}

// Without swallowing, a line feed before the name stops the search: seven characters of comment
// put it at position 8. A line feed after the name is handed back, or consumed together with the
// blanks after it when swallowing is on. The message gives a wrong character as its decimal code,
// 49 for '1'. An escaped letter cannot start an identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextReaderIds,
    testing::Values(
        IdCase{"extra character", "a-b_1 x", false, '-', 0, "a-b_1", 1, 1, ' ', ""},
        IdCase{"without the extra character", "a-b", false, 0, 0, "a", 1, 1, '-', ""},
        IdCase{"second extra character", "  a.b:c;", false, ':', '.', "a.b:c", 1, 3, ';', ""},
        IdCase{"leading underscore and digits", "_x9(", false, 0, 0, "_x9", 1, 1, '(', ""},
        IdCase{"after a comment and line feeds", "/* c */\n\n  name", false, 0, 0, "", 1, 8, 0,
               "Premature end of file (file 't.txt', line 1, pos 8)."},
        IdCase{"line feed returned after it", "abc\ndef", false, 0, 0, "abc", 1, 1, 10, ""},
        IdCase{"line feed consumed when swallowing", "abc\n  def", true, 0, 0, "abc", 1, 1, 'd', ""},
        IdCase{"digit first", "1abc", false, 0, 0, "", 1, 1, 0,
               "Invalid character '49' encountered (file 't.txt', line 1, pos 1)."},
        IdCase{"other character first", "  -x", false, 0, 0, "", 1, 3, 0,
               "Premature end of file (file 't.txt', line 1, pos 3)."},
        IdCase{"end of the text", "   ", false, 0, 0, "", 1, 3, 0, "Premature end of file (file 't.txt', line 1, pos 3)."},
        IdCase{"escaped letter", "\\x41", false, 0, 0, "", 1, 4, 0,
               "Premature end of file (file 't.txt', line 1, pos 4)."}));

TEST(TextReader, TokensInARow)
{
    CTextReader reader;
    const std::string path = std::string(LUMO_TEST_DATA_DIR) + "/text/tokens.txt";
    ASSERT_EQ(reader.loadFile(path.c_str()), 0);
    // The tokens stand on several lines, and parseId does not get past a line feed unless it is
    // swallowed.
    reader.setSwallowLineFeed(true, true);
    std::vector<std::string> tokens;
    for (;;) {
        CString id, text;
        CTextAnchor at;
        const long err = reader.parseId(id, &at, '-', 0);
        if (err != 0) {
            // The loop is meant to end in this error: after the last pair parseId finds no further
            // name. The position shows that the whole file was read.
            EXPECT_EQ(messageOf(err), "Premature end of file (file '" + path + "', line 6, pos 8).");
            break;
        }
        // A fatal check, because after a failed string the names and texts would no longer pair
        // up.
        ASSERT_EQ(messageOf(reader.parseStr(text, nullptr)), "") << utf8Of(id);
        // Each pair becomes one string of name, line, column and text, so a single comparison
        // covers them all.
        tokens.push_back(utf8Of(id) + "@" + std::to_string(at.line) + ":" + std::to_string(at.column) + "=" +
                         utf8Of(text));
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"name@1:1=Dravel", "vendor@2:1=Quenlor Audio", "tab-stop@3:5=x\ty",
                                                "joined@5:1=one two"}));

    EXPECT_NE(messageOf(reader.loadFile("/tmp/text-reader-missing-folder/none.txt")), "");
}

// Collects its block raw: comments are not recognised inside it.
class BlockReader : public CTextReader {
public:
    std::string block;
    bool fail = false;

protected:
    // Called by the reader once it has consumed "//$". It has to read its line including the line
    // feed, since reading goes on wherever it stops. An error it returns ends the readChar call
    // that met the block.
    long processSpecialBlock() override
    {
        if (fail)
            return LUMO_ERROR(0, getFullName(), "bad block");
        for (;;) {
            int c = 0;
            if (long err = readChar(c))
                return err;
            // The end of the text also finishes the block, so a block in the last line needs no
            // line feed.
            if (c == 10 || c == 0)
                return 0;
            block += static_cast<char>(c);
        }
    }
};

TEST(TextReader, SpecialBlocksGoToTheirHandler)
{
    BlockReader reader;
    setText(reader, "a//$ x/*y*/ //z\nb");
    int c = 0;
    ASSERT_EQ(reader.readChar(c), 0);
    EXPECT_EQ(c, 'a');
    // This one read runs the handler over the whole block and then returns the first character
    // after it, so the caller never sees the block.
    ASSERT_EQ(reader.readChar(c), 0);
    EXPECT_EQ(c, 'b');
    // The text starts right after the "$" and keeps both comment forms, which would have vanished
    // had the reader treated them as comments.
    EXPECT_EQ(reader.block, " x/*y*/ //z");

    BlockReader failing;
    failing.fail = true;
    setText(failing, "//$x");
    CString text;
    ASSERT_TRUE(isError(failing.readChar(c), text, true));
    // The message comes first, then the source line of the handler in this test, and after it one
    // from the reader, which adds its own as the error passes through.
    EXPECT_EQ(text.find("bad block\nTests/Core/TestTextReader( "), 0);
    EXPECT_NE(text.find("Sources/Core/CTextReader( "), -1);
}

} // namespace
} // namespace lumo
