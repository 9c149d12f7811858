/*
 * Turns the bytes of a file or buffer into characters with a line and column, and reads
 * identifiers and quoted strings from them. Data climbs through layers: decodeChar takes one code
 * from the bytes, readNextChar adds pushed-back characters, positions and the dropping of blanks
 * and line feeds, readChar removes comments and resolves escapes, and parseId and parseStr build
 * tokens. The layers share the cursor, the position and the swallow flags, so a character read too
 * far goes back together with its position. setText or loadFile has to supply the text first.
 */
#include "CTextReader.h"

#include "CFileReader.h"
#include "ErrorCodes.h"

#include <cstring>

LUMO_SOURCE_FILE("Sources/Core/CTextReader")

namespace lumo {

namespace {

// Only ASCII letters count, so a code from 128 up ends an identifier unless the caller admits it
// as an extra character.
bool isLetter(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

int textHexDigit(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The next code unit of a fixed-width encoding in native order, or 0 when fewer bytes are left.
template <class Unit>
int takeUnit(const unsigned char*& cursor, int& left)
{
    if (left < static_cast<int>(sizeof(Unit)))
        return 0;
    // The bytes are copied because the cursor need not be aligned for Unit; reading through a cast
    // pointer would be undefined.
    Unit unit;
    std::memcpy(&unit, cursor, sizeof unit);
    cursor += sizeof unit;
    left -= static_cast<int>(sizeof unit);
    return unit;
}

// Restores the swallow modes a token reader found on entry. Blank skipping is left as reading
// left it: off after a token, on after a line feed, so that it always matches the place in the
// line.
class CSwallowModes {
public:
    // Only saves: the token reader sets the modes it needs afterwards, and each way out, errors
    // included, puts the old ones back.
    CSwallowModes(bool& on, bool& byDefault) : on(on), byDefault(byDefault), savedOn(on), savedDefault(byDefault) {}
    ~CSwallowModes()
    {
        on = savedOn;
        byDefault = savedDefault;
    }
    CSwallowModes(const CSwallowModes&) = delete;
    CSwallowModes& operator=(const CSwallowModes&) = delete;

private:
    bool& on;
    bool& byDefault;
    bool savedOn;
    bool savedDefault;
};

} // namespace

void CTextReader::setText(const CString& name, CBuffer<unsigned char, 48>& bytes, int textEncoding)
{
    fileName = name;
    // The content is taken over from the caller's buffer. Its whole capacity counts as text, up to
    // a zero character, so the buffer should be allocated to the exact length.
    text.moveFrom(bytes);
    cursor = text.getPtr();
    left = cursor != nullptr ? text.getCapacity() : 0;
    encoding = textEncoding;
    line = 1;
    // Column 0 stands before the first character; reading that character makes it 1.
    column = 0;
    lineStart = false;
    skipBlanks = swallowLineFeed = swallowLineFeedDefault = false;
    inString = inSpecialBlock = lastEscaped = false;
    leftChars.clear();
}

void CTextReader::setText(const CString& name, const void* bytes, int count, int textEncoding)
{
    CBuffer<unsigned char, 48> copy;
    // A count of zero or less gives an empty text and leaves bytes unread.
    copy.allocinit(count > 0 ? count : 0);
    if (count > 0)
        std::memcpy(copy.getPtr(), bytes, static_cast<size_t>(count));
    setText(name, copy, textEncoding);
}

long CTextReader::loadFile(const CString& name, int textEncoding)
{
    CFileReader file;
    if (long err = file.open(name, false))
        return LUMO_ERROR_PASS(err, getFullName());
    int size = 0;
    if (long err = file.getSizeInt32(size))
        return LUMO_ERROR_PASS(err, getFullName());
    CBuffer<unsigned char, 48> bytes;
    bytes.allocinit(size);
    if (long err = file.read(bytes.getPtr(), size))
        return LUMO_ERROR_PASS(err, getFullName());
    // The reader changes only here, once the file has been read: a failed load keeps the former
    // text and position.
    setText(name, bytes, textEncoding);
    return 0;
}

int CTextReader::decodeChar()
{
    int c = 0;
    switch (encoding) {
    case EncodingUTF8:
        c = readCharUTF8(cursor, left);
        break;
    case Encoding16:
        c = takeUnit<uint16_t>(cursor, left);
        break;
    case Encoding32:
        c = takeUnit<int32_t>(cursor, left);
        break;
    default:
        if (left >= 1) {
            c = *cursor;
            ++cursor;
            --left;
        }
        break;
    }
    // A zero character ends the text for good (a partial character at the end is dropped).
    if (c == 0)
        left = 0;
    return c;
}

int CTextReader::readNextChar()
{
    for (;;) {
        int c;
        const int n = leftChars.getCount();
        // A pushed-back character was counted when first read, so its stored position is
        // reinstated instead of advanced. The last one given back comes out first, and the line
        // feed and blank rules below apply to it again.
        if (n > 0) {
            const CLeftChar given = leftChars[n - 1];
            leftChars.setItemCount(n - 1);
            c = given.ch;
            line = given.line;
            column = given.column;
            lineStart = given.lineStart;
        } else {
            c = decodeChar();
            if (c == 0)
                return 0;
            // Dropped before the position is counted, so texts with CR LF and with LF alone give
            // the same lines and columns.
            if (c == 13)
                continue;
            // A line feed belongs to the line it ends; the line number moves on only with the
            // character after it, so an error at the line feed names the right line.
            if (lineStart) {
                ++line;
                column = 1;
                lineStart = false;
            } else
                ++column;
            // The column is already advanced here and is rounded up to a multiple of 4: a tab as
            // first character goes from 1 to 4, one read at column 5 ends at 8.
            if (c == '\t')
                column = (column + 3) / 4 * 4;
            if (c == 10)
                lineStart = true;
        }
        if (c == 10) {
            skipBlanks = true;
            // swallowLineFeed holds for one line feed and then falls back to the default. Blank
            // skipping starts even when the line feed is dropped, so the next line's indentation
            // disappears.
            const bool drop = swallowLineFeed;
            swallowLineFeed = swallowLineFeedDefault;
            if (drop)
                continue;
            return c;
        }
        if (skipBlanks) {
            if (c == ' ' || c == '\t')
                continue;
            skipBlanks = false;
        }
        return c;
    }
}

// Inside comments and escapes a line feed must be seen whatever the swallow mode says.
static int readKeepingLineFeed(CTextReader& reader, bool& swallow)
{
    const bool saved = swallow;
    swallow = false;
    const int c = reader.readNextChar();
    // A line feed uses up a one-time swallow: readNextChar has already reset the flag to the
    // default, and restoring the saved value would drop a later line feed as well.
    if (c != 10)
        swallow = saved;
    return c;
}

void CTextReader::pushBack(int c, int atLine, int atColumn, bool atLineStart)
{
    CLeftChar& given = leftChars.add();
    given.ch = c;
    given.line = atLine;
    given.column = atColumn;
    given.lineStart = atLineStart;
}

// The anchor points to the reader's own fileName, so it must not outlive the reader, and a later
// setText changes the name it shows.
CTextAnchor CTextReader::getAnchor() const
{
    CTextAnchor anchor;
    anchor.line = line;
    anchor.column = column;
    anchor.fileName = &fileName;
    return anchor;
}

// With first given, it becomes %1 and the file, line and position move to %2, %3 and %4; the
// message must be numbered to match.
long CTextReader::positionError(const char* message, const CTextAnchor& anchor, const CString* first)
{
    const CString& name = anchor.fileName != nullptr ? *anchor.fileName : fileName;
    const CString lineText = CString::itos<int>(anchor.line);
    const CString columnText = CString::itos<int>(anchor.column);
    if (first != nullptr)
        return LUMO_ERROR(0, getFullName(), message, *first, name, lineText, columnText);
    return LUMO_ERROR(0, getFullName(), message, name, lineText, columnText);
}

// The line feed is consumed too, so the next character read comes from the following line.
void CTextReader::skipRestOfLine()
{
    for (;;) {
        const int c = readKeepingLineFeed(*this, swallowLineFeed);
        if (c == 10 || c == 0)
            return;
    }
}

long CTextReader::skipCommentBlock(const CTextAnchor& anchor)
{
    int previous = 0;
    for (;;) {
        const int c = readKeepingLineFeed(*this, swallowLineFeed);
        if (c == 0)
            return positionError("@lumostr_CTextReader_skipCommentBlock_UnfinishedComment Unfinished comment (file "
                                 "'%1', line %2, pos %3).",
                                 anchor);
        if (previous == '*' && c == '/')
            return 0;
        previous = c;
    }
}

// Runs with inSpecialBlock set, so slashes that come through readChar meanwhile are ordinary
// characters.
long CTextReader::processSpecialBlock()
{
    skipRestOfLine();
    return 0;
}

// With count 0 or more, exactly that many digits must follow. A negative count takes as many as
// there are, at least one: after \x, the text 41G gives 65 and G is pushed back. Errors carry the
// anchor of the backslash.
long CTextReader::readHex(int count, int& value, const CTextAnchor& anchor)
{
    uint32_t v = 0;
    int digits = 0;
    for (;;) {
        if (count >= 0 && digits == count)
            break;
        const int atLine = line, atColumn = column;
        const bool atLineStart = lineStart;
        const int c = readKeepingLineFeed(*this, swallowLineFeed);
        const int d = textHexDigit(c);
        if (d < 0) {
            if (count >= 0)
                return positionError("@lumostr_CTextReader_readHex_InvalidHexValue Invalid hexadecimal value (file "
                                     "'%1', line %2, pos %3).",
                                     anchor);
            if (c != 0) {
                pushBack(c, line, column, lineStart);
                // The position stays that of the last digit until the character is read again.
                line = atLine;
                column = atColumn;
                lineStart = atLineStart;
            }
            break;
        }
        // Unsigned, so that shifting is defined for long runs; beyond eight digits only the last
        // eight remain in the value.
        v = v << 4 | static_cast<uint32_t>(d);
        ++digits;
    }
    if (digits == 0)
        return positionError("@lumostr_CTextReader_readHex_EmptyHexValue Empty hexadecimal value (file '%1', line %2, "
                             "pos %3).",
                             anchor);
    value = static_cast<int>(v);
    return 0;
}

// At the end of the text c is 0 and the result is still success. An escape can give 0 as well, so
// lastEscaped tells the two apart.
long CTextReader::readChar(int& c)
{
    for (;;) {
        lastEscaped = false;
        c = readNextChar();
        if (c == '/' && !inString && !inSpecialBlock) {
            const CTextAnchor anchor = getAnchor();
            const bool atLineStart = lineStart;
            const int next = readKeepingLineFeed(*this, swallowLineFeed);
            if (next == '*') {
                if (long err = skipCommentBlock(anchor))
                    return err;
                skipBlanks = true;
                continue;
            }
            if (next == '/') {
                // The third character is checked first because it may be the line feed itself;
                // skipping the rest of the line then would lose the whole next line.
                const int third = readKeepingLineFeed(*this, swallowLineFeed);
                if (third == '$') {
                    inSpecialBlock = true;
                    const long err = processSpecialBlock();
                    inSpecialBlock = false;
                    if (err != 0)
                        return LUMO_ERROR_PASS(err, getFullName());
                } else if (third != 10 && third != 0)
                    skipRestOfLine();
                continue;
            }
            // Just a slash: the character after it goes back with its own position, and the reader
            // returns to the slash's position, so that an anchor taken now names the slash.
            if (next != 0)
                pushBack(next, line, column, lineStart);
            line = anchor.line;
            column = anchor.column;
            lineStart = atLineStart;
            return 0;
        }
        if (c == '\\') {
            const CTextAnchor anchor = getAnchor();
            const int e = readKeepingLineFeed(*this, swallowLineFeed);
            switch (e) {
            case 0:
                return positionError("@lumostr_CTextReader_readChar_PrematureEOF Premature end of file (file '%1', "
                                     "line %2, pos %3).",
                                     anchor);
            case 'b':
                c = 8;
                break;
            case 'n':
                c = 10;
                break;
            case 'r':
                c = 13;
                break;
            case 't':
                c = 9;
                break;
            case 'u':
            case 'U':
            case 'x':
                if (long err = readHex(e == 'u' ? 4 : e == 'U' ? 8 : -1, c, anchor))
                    return err;
                break;
            case ' ':
            case '\t':
                // Blanks after a backslash continue the line: its line feed is dropped.
                swallowLineFeed = true;
                continue;
            // Reading the line feed switched blank skipping on, so indentation goes too: in a
            // string, ab, a backslash, a line feed, three blanks and cd give abcd.
            case 10:
                // The line feed itself was the continuation.
                continue;
            default:
                c = e;
                break;
            }
            // Lets callers tell an escaped character from the same one written plainly, such as a
            // quote inside a string from the closing quote.
            lastEscaped = true;
            return 0;
        }
        return 0;
    }
}

long CTextReader::parseId(CString& id, CTextAnchor* anchor, int extra1, int extra2)
{
    id.clear();
    // Taken before the modes are switched off below; it decides what happens to the line feed that
    // ends the token.
    const bool callerSwallows = swallowLineFeedDefault;
    CSwallowModes modes(swallowLineFeed, swallowLineFeedDefault);
    skipBlanks = true;
    swallowLineFeed = swallowLineFeedDefault = false;

    // An extra of 0 means unused. Without that test the 0 returned at the end of the text would
    // match it, and the loop below would never stop.
    const auto isIdChar = [extra1, extra2](int ch) {
        return isLetter(ch) || ch == '_' || (extra1 != 0 && ch == extra1) || (extra2 != 0 && ch == extra2);
    };

    int c = 0;
    if (long err = readChar(c))
        return LUMO_ERROR_PASS(err, getFullName());
    const CTextAnchor start = getAnchor();
    if (anchor != nullptr)
        *anchor = start;
    if (lastEscaped || !isIdChar(c)) {
        if (isDigit(c) && !lastEscaped) {
            // The message shows the character's code, so a leading 7 is reported as 55.
            const CString code = CString::itos<int>(c);
            return positionError("@lumostr_CTextReader_parseId_InvalidChar Invalid character '%1' encountered (file "
                                 "'%2', line %3, pos %4).",
                                 start, &code);
        }
        return positionError("@lumostr_CTextReader_parseId_prematureEOF Premature end of file (file '%1', line %2, "
                             "pos %3).",
                             start);
    }
    id += c;
    for (;;) {
        c = readNextChar();
        if (isIdChar(c) || isDigit(c)) {
            id += c;
            continue;
        }
        // A caller that swallows line feeds would not see this one, so it is consumed; for others
        // it goes back.
        if (c == 10 && callerSwallows)
            break;
        if (c != 0)
            pushBack(c, line, column, lineStart);
        break;
    }
    return 0;
}

long CTextReader::parseStr(CString& out, CTextAnchor* anchor)
{
    out.clear();
    const bool callerSwallows = swallowLineFeedDefault;
    CSwallowModes modes(swallowLineFeed, swallowLineFeedDefault);
    skipBlanks = true;
    swallowLineFeed = swallowLineFeedDefault = false;

    int c = 0;
    if (long err = readChar(c))
        return LUMO_ERROR_PASS(err, getFullName());
    const CTextAnchor start = getAnchor();
    // An escaped quote does not open a string. Either kind of quote may, and only the same kind
    // closes it.
    if (lastEscaped || (c != '"' && c != '\''))
        return positionError("@lumostr_CTextReader_parseStr_StringStartExpected String's starting quote expected "
                             "(file '%1', line %2, pos %3).",
                             start);
    if (anchor != nullptr)
        *anchor = start;
    const int quote = c;

    for (;;) {
        // Keeps slashes in the string from starting comments. The flag belongs to the reader, so
        // each exit from the loop must clear it.
        inString = true;
        for (;;) {
            const long err = readChar(c);
            if (err != 0) {
                inString = false;
                return LUMO_ERROR_PASS(err, getFullName());
            }
            // Escaped characters skip these tests, so an escaped quote or an escaped n is added as
            // content, while a plain line feed is an error.
            if (!lastEscaped) {
                if (c == quote)
                    break;
                if (c == 10 || c == 0) {
                    inString = false;
                    if (c == 10)
                        return positionError("@lumostr_CTextReader_parseStr_UnfinishedLine Unfinished line when "
                                             "reading string (file '%1', line %2, pos %3).",
                                             getAnchor());
                    return positionError("@lumostr_CTextReader_parseStr_PrematureEOF Premature end of file when "
                                         "reading string (file '%1', line %2, pos %3).",
                                         getAnchor());
                }
            }
            out += c;
        }
        inString = false;

        // Another string of the same quote may follow after blanks (and, for a caller that
        // swallows line feeds, after line ends).
        skipBlanks = true;
        for (;;) {
            // With inString off, comments between the parts are skipped as well.
            if (long err = readChar(c))
                return LUMO_ERROR_PASS(err, getFullName());
            if (c == 10 && !lastEscaped && callerSwallows)
                continue;
            break;
        }
        // Appends the next part to the same output: "ab" "cd" gives abcd, while 'cd' after "ab" is
        // left for the next read.
        if (c == quote && !lastEscaped)
            continue;
        if (c != 0)
            pushBack(c, line, column, lineStart);
        return 0;
    }
}

} // namespace lumo
