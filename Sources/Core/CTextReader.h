#pragma once
// A character and token reader for hand-written text held whole in memory: identifiers, quoted
// strings with escapes, "/* */" and "//" comments and "//$" special blocks, with errors that
// name the file, line and column.
//
// Positions: lines count from 1, columns from 1; a tab moves the column up to the next multiple
// of 4 and carriage returns are dropped. Modes: blank skipping drops spaces and tabs until the
// first other character (a line feed turns it on); the swallow mode drops the next line feed
// and then returns to its default.
#include "CArray.h"
#include "CBuffer.h"
#include "CString.h"

namespace lumo {

// A position for messages.
class CTextAnchor {
public:
    int line = 0;
    int column = 0;
    const CString* fileName = nullptr;
};

class CTextReader : public CCheckedObject {
public:
    enum Encoding { EncodingUTF8 = 0, Encoding16 = 1, Encoding32 = 2, EncodingBytes = 3 };

    // A character given back to be read again, with the position it was read at.
    class CLeftChar {
    public:
        int ch;
        int line;
        int column;
        bool lineStart; // the next character read after it starts a new line
    };

    CTextReader() = default;
    virtual ~CTextReader() = default;
    CTextReader(const CTextReader&) = delete;
    CTextReader& operator=(const CTextReader&) = delete;

    // Takes the text (moved out of the buffer) and starts at line 1 with every mode off.
    void setText(const CString& fileName, CBuffer<unsigned char, 48>& text, int encoding = EncodingUTF8);
    void setText(const CString& fileName, const void* bytes, int count, int encoding = EncodingUTF8);
    // Reads the whole file into memory.
    long loadFile(const CString& fileName, int encoding = EncodingUTF8);

    // The next raw character; 0 at the end of the text.
    int readNextChar();
    // The next character with comments and escapes handled.
    long readChar(int& c);
    // An identifier: a letter, "_" or one of the extra characters, then those and digits.
    // Blank skipping is on and line feeds are returned during the call.
    long parseId(CString& id, CTextAnchor* anchor, int extra1 = 0, int extra2 = 0);
    // A single- or double-quoted string; adjacent strings of the same quote join.
    long parseStr(CString& text, CTextAnchor* anchor);
    // Hexadecimal digits: exactly count of them, or with -1 as many as follow (at least one).
    long readHex(int count, int& value, const CTextAnchor& anchor);
    // Skips to the "*/" that ends a comment begun at the anchor.
    long skipCommentBlock(const CTextAnchor& anchor);
    // A "//$" block; this form skips the rest of the line.
    virtual long processSpecialBlock();

    // Gives a character back; the last one given is read first.
    void pushBack(int c, int line, int column, bool lineStart);

    // ---- Modes and position ----
    void setSkipBlanks(bool on) { skipBlanks = on; }
    bool getSkipBlanks() const { return skipBlanks; }
    // The swallow mode now and the default it returns to after every line feed.
    void setSwallowLineFeed(bool on, bool byDefault)
    {
        swallowLineFeed = on;
        swallowLineFeedDefault = byDefault;
    }
    bool getSwallowLineFeedDefault() const { return swallowLineFeedDefault; }
    bool wasLastEscaped() const { return lastEscaped; }
    int getLine() const { return line; }
    int getColumn() const { return column; }
    CTextAnchor getAnchor() const;
    const CString& getFileName() const { return fileName; }

protected:
    // The character's decoding by the encoding; 0 when none is left.
    int decodeChar();
    // A framework error with the anchor's file, line and column as the last three arguments.
    long positionError(const char* message, const CTextAnchor& anchor, const CString* first = nullptr);
    // Reads to the end of the line, its line feed included, whatever the swallow mode.
    void skipRestOfLine();

    CString fileName;
    CBuffer<unsigned char, 48> text;
    const unsigned char* cursor = nullptr;
    int left = 0;
    int encoding = EncodingUTF8;

    int line = 1;
    int column = 0;
    bool lineStart = false; // the last character was a line feed

    bool skipBlanks = false;
    bool swallowLineFeed = false;
    bool swallowLineFeedDefault = false;
    bool inString = false;
    bool inSpecialBlock = false;
    bool lastEscaped = false;

    CArray<CLeftChar, 32> leftChars;
};

} // namespace lumo
