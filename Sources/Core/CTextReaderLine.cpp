/*
 * Turns a byte stream into lines in two layers: a decoder takes one character at a time from a
 * byte buffer, and a line reader templated on that decoder collects characters until the line
 * ends. The owner picks the pair in setEncoding, connects it in setStream or open, and forwards
 * readLine to it. A new line reader has no stream yet, so setEncoding has to come before setStream
 * or open.
 */
#include "CTextReaderLine.h"

#include "CInputStream.h"
#include "ErrorCodes.h"

#include <cstring>

LUMO_SOURCE_FILE("Sources/Core/CTextReaderLine")

namespace lumo {

// With a capacity of 16 and 3 bytes left undecoded, those 3 go to the front and up to 13 more are
// requested behind them, so a character cut by the buffer's end becomes whole. The old and new
// places can overlap, hence memmove.
long CTextReaderLine::CCharReader::fillBuffer()
{
    unsigned char* start = buffer->getPtr();
    if (remaining > 0 && cur != start)
        std::memmove(start, cur, static_cast<size_t>(remaining));
    cur = start;
    int count = buffer->getCapacity() - remaining;
    if (count <= 0)
        return 0;
    // count goes in as the free room and comes back as the bytes delivered; 0 leaves remaining
    // unchanged.
    if (long err = stream->readStreamed(start + remaining, count))
        return LUMO_ERROR_PASS(err, getFullName());
    // A stream never delivers more than asked; the check keeps a faulty one inside the buffer.
    if (count > 0 && count <= buffer->getCapacity() - remaining)
        remaining += count;
    return 0;
}

long CTextReaderLine::CCharReader::ensureBytes(int n, bool& enough)
{
    if (remaining < n) {
        if (long err = fillBuffer())
            return LUMO_ERROR_PASS(err, getFullName());
    }
    enough = remaining >= n;
    return 0;
}

// The length of a UTF-8 character is not known beforehand, so this decodes first and refills only
// on a 0, where the other decoders call ensureBytes. A second 0, after the refill, goes to the
// line reader as the end.
long CTextReaderLine::CCharReaderUTF8::decodeNextChar(int& c)
{
    const unsigned char* p = cur;
    c = readCharUTF8(p, remaining);
    cur = const_cast<unsigned char*>(p);
    if (c != 0)
        return 0;
    if (long err = fillBuffer())
        return LUMO_ERROR_PASS(err, getFullName());
    p = cur;
    c = readCharUTF8(p, remaining);
    cur = const_cast<unsigned char*>(p);
    return 0;
}

long CTextReaderLine::CCharReaderASCII::decodeNextChar(int& c)
{
    bool enough = false;
    if (long err = ensureBytes(1, enough))
        return LUMO_ERROR_PASS(err, getFullName());
    c = 0;
    if (!enough)
        return 0;
    // The byte is unsigned, so 0xE9 gives 233 rather than a negative number, and the line stays
    // 8-bit.
    c = *cur;
    ++cur;
    --remaining;
    return 0;
}

long CTextReaderLine::CCharReader16::decodeNextChar(int& c)
{
    bool enough = false;
    if (long err = ensureBytes(2, enough))
        return LUMO_ERROR_PASS(err, getFullName());
    c = 0;
    if (!enough)
        return 0;
    // Copied with memcpy because cur need not be aligned for a 16-bit read. Each unit counts as
    // one character; surrogate pairs are not joined.
    uint16_t unit;
    std::memcpy(&unit, cur, sizeof unit);
    c = unit;
    cur += 2;
    remaining -= 2;
    return 0;
}

long CTextReaderLine::CCharReader32::decodeNextChar(int& c)
{
    bool enough = false;
    if (long err = ensureBytes(4, enough))
        return LUMO_ERROR_PASS(err, getFullName());
    c = 0;
    if (!enough)
        return 0;
    int32_t unit;
    std::memcpy(&unit, cur, sizeof unit);
    c = unit;
    cur += 4;
    remaining -= 4;
    return 0;
}

// Starts with nothing buffered: bytes read ahead from an earlier stream are dropped.
template <class R>
void CTextReaderLine::CLineReader<R>::setStream(CInputStream* stream, CByteBuffer* buffer)
{
    charReader.stream = stream;
    charReader.buffer = buffer;
    charReader.cur = buffer->getPtr();
    charReader.remaining = 0;
}

// For the text "a", line feed, "b" the calls give "a" with 10, then "b" with 0. If the text ends
// in a line feed, the last call gives an empty line with 0.
template <class R>
long CTextReaderLine::CLineReader<R>::readLine(CString& line, int& terminator)
{
    int room = maxLength < 80 ? maxLength : 80;
    // An 8-bit string again, whatever the previous line made of it.
    line.assign("", 0);
    line.setLength(room, false);
    int n = 0;
    bool wide = false;
    for (;;) {
        int c = 0;
        if (long err = charReader.decodeNextChar(c)) {
            line.setLength(n, true);
            return LUMO_ERROR_PASS(err, getFullName());
        }
        // Tested before the length, so a line of exactly maxLength characters still succeeds.
        if (c == 10 || c == 0) {
            terminator = c;
            line.setLength(n, true);
            return 0;
        }
        if (c == 13)
            continue;
        if (n == room) {
            if (n >= maxLength) {
                line.setLength(n, true);
                return LUMO_ERROR(0, getFullName(),
                                  "@lumostr_CTextReaderLine_readLine_LineTooLong Text line longer than %1 characters.",
                                  CString::itos<int>(maxLength));
            }
            // Room grows by half, 80, 120, 180, 270, and stops at maxLength: a limit of 100 gives
            // 80, then 100.
            room = room + room / 2 < maxLength ? room + room / 2 : maxLength;
            line.setLength(room, true);
        }
        // Taken unsigned, so that a 32-bit unit above 0x7FFFFFFF widens the line too.
        if (!wide && static_cast<unsigned int>(c) >= 256) {
            // Cut to the n characters stored so far before the switch to wide, then given its room
            // back, so that writing goes on at index n.
            line.setLength(n, true);
            line.forceWideCharNoCheck();
            line.setLength(room, true);
            wide = true;
        }
        if (wide)
            line.getWideCharPtr()[n] = static_cast<wchar_t>(c);
        else
            line.getASCIIPtr()[n] = static_cast<char>(c);
        ++n;
    }
}

// The template's members are defined here and only declared in the header, so other source files
// rely on these instantiations.
template class CTextReaderLine::CLineReader<CTextReaderLine::CCharReaderUTF8>;
template class CTextReaderLine::CLineReader<CTextReaderLine::CCharReaderASCII>;
template class CTextReaderLine::CLineReader<CTextReaderLine::CCharReader16>;
template class CTextReaderLine::CLineReader<CTextReaderLine::CCharReader32>;

void CTextReaderLine::setEncoding(int newEncoding)
{
    switch (newEncoding) {
    case EncodingUTF8:
        lineReader = new CLineReaderUTF8;
        break;
    case EncodingASCII:
        lineReader = new CLineReaderASCII;
        break;
    case Encoding16:
        lineReader = new CLineReader16;
        break;
    case Encoding32:
        lineReader = new CLineReader32;
        break;
    default:
        lineReader = nullptr;
        newEncoding = EncodingNone;
        break;
    }
    encoding = newEncoding;
    if (!lineReader.isEmpty())
        lineReader->maxLength = maxLineLength;
}

void CTextReaderLine::setBufferSize(int bytes)
{
    // Belongs before setStream, which takes the read position from the buffer's start.
    buffer.allocinit(bytes < MinBufferBytes ? MinBufferBytes : bytes);
}

void CTextReaderLine::setMaxLineLength(int characters)
{
    maxLineLength = characters < 1 ? 1 : (characters > LargestMaxLineLength ? LargestMaxLineLength : characters);
    if (!lineReader.isEmpty())
        lineReader->maxLength = maxLineLength;
}

long CTextReaderLine::open(const CString& fileName)
{
    if (long err = file.open(fileName, false))
        return LUMO_ERROR_PASS(err, getFullName());
    setStream(file);
    return 0;
}

void CTextReaderLine::setStream(CInputStream& stream)
{
    // The decoders need room for at least one whole character behind a partial one.
    if (buffer.getCapacity() < MinBufferBytes)
        setBufferSize(MinBufferBytes);
    if (!lineReader.isEmpty())
        lineReader->setStream(&stream, &buffer);
}

long CTextReaderLine::readLine(CString& line, int& terminator)
{
    // Without an encoding the text looks empty, so a loop that runs until terminator 0 ends at
    // once.
    if (lineReader.isEmpty()) {
        line.clear();
        terminator = 0;
        return 0;
    }
    if (long err = lineReader->readLine(line, terminator))
        return LUMO_ERROR_PASS(err, getFullName());
    return 0;
}

} // namespace lumo
