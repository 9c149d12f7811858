#pragma once
// Reads a text line by line through one buffer, decoding it as UTF-8, 8-bit, 16-bit or 32-bit
// characters (16-bit and 32-bit units in the machine's byte order). Lines end at a line feed
// or at the end of the text; carriage returns are dropped wherever they stand. Every byte read
// comes through the stream, so a damaged or truncated file ends a line early at worst, and a
// line is bounded in length.
#include "CBuffer.h"
#include "CFileReader.h"
#include "CPtrKeeper.h"
#include "CString.h"

namespace lumo {

class CInputStream;

class CTextReaderLine {
public:
    enum Encoding { EncodingNone = -1, EncodingUTF8 = 0, EncodingASCII = 1, Encoding16 = 2, Encoding32 = 3 };
    // Lines come from files of any size; their strings stay far below the string type's limits.
    static constexpr int DefaultMaxLineLength = 1 << 26;
    static constexpr int LargestMaxLineLength = 1 << 28;
    using CByteBuffer = CBuffer<unsigned char, 48, CLumoMemAllocator>;

    // The undecoded bytes of the owner's buffer.
    class CCharReader {
    public:
        // Moves the undecoded bytes to the start and fills the buffer behind them from the stream.
        long fillBuffer();

        CInputStream* stream = nullptr;
        CByteBuffer* buffer = nullptr;
        unsigned char* cur = nullptr;
        int remaining = 0;

    protected:
        // Fills the buffer when fewer than n bytes remain; false when still fewer remain (the end
        // of the text; a trailing partial character is ignored).
        long ensureBytes(int n, bool& enough);
    };

    class CCharReaderUTF8 : public CCharReader {
    public:
        long decodeNextChar(int& c);
    };
    class CCharReaderASCII : public CCharReader {
    public:
        long decodeNextChar(int& c);
    };
    class CCharReader16 : public CCharReader {
    public:
        long decodeNextChar(int& c);
    };
    class CCharReader32 : public CCharReader {
    public:
        long decodeNextChar(int& c);
    };

    class CLineReaderBase : public CCheckedObject {
    public:
        virtual ~CLineReaderBase() = default;
        virtual void setStream(CInputStream* stream, CByteBuffer* buffer) = 0;
        // One line without its end; terminator is 10 (line feed) or 0 (end of the text). A line
        // longer than maxLength characters fails, holding its first maxLength characters.
        virtual long readLine(CString& line, int& terminator) = 0;

        int maxLength = DefaultMaxLineLength;
    };

    template <class R>
    class CLineReader : public CLineReaderBase {
    public:
        void setStream(CInputStream* stream, CByteBuffer* buffer) override;
        long readLine(CString& line, int& terminator) override;

        R charReader;
    };

    class CLineReaderUTF8 : public CLineReader<CCharReaderUTF8> {};
    class CLineReaderASCII : public CLineReader<CCharReaderASCII> {};
    class CLineReader16 : public CLineReader<CCharReader16> {};
    class CLineReader32 : public CLineReader<CCharReader32> {};

    CTextReaderLine() = default;
    CTextReaderLine(const CTextReaderLine&) = delete;
    CTextReaderLine& operator=(const CTextReaderLine&) = delete;

    // Chooses the decoder (one of Encoding) and creates its line reader.
    void setEncoding(int encoding);
    int getEncoding() const { return encoding; }
    // The read buffer's size in bytes (at least 16).
    void setBufferSize(int bytes);
    // The longest line read (1 to LargestMaxLineLength characters).
    void setMaxLineLength(int characters);
    // Opens the file read-only and reads from it.
    long open(const CString& fileName);
    // Reads from another stream, which must outlive the reading.
    void setStream(CInputStream& stream);
    // The next line; terminator 0 means it ended at the end of the text.
    long readLine(CString& line, int& terminator);

    static constexpr int MinBufferBytes = 16;

private:
    int encoding = EncodingNone;
    int maxLineLength = DefaultMaxLineLength;
    CByteBuffer buffer;
    CFileReader file;
    CPtrKeeper<CLineReaderBase*> lineReader;
};

} // namespace lumo
