/*
 * Sends text through a buffer to a file, either opened by name or taken over from another object.
 * Opening and inheriting both close the previous file first, then attach the buffer to the new
 * one. Errors go back to the caller, except in the destructor, which writes them out instead.
 */
#include "CTextWriter.h"

#include "CErrorCodeInfo.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Core/CTextWriter")

namespace lumo {

namespace {

void echoAndDrop(long err)
{
    if (err != 0) {
        CErrorCodeInfo::fromHandle(err)->echoLines();
        isError(err);
    }
}

} // namespace

// Flush and close are separate steps here, so a failed flush does not keep the file from being
// closed.
CTextWriter::~CTextWriter()
{
    if (file.isOpen()) {
        echoAndDrop(flush());
        echoAndDrop(file.close());
    }
}

long CTextWriter::open(const CString& fileName, bool append, int bufferBytes)
{
    // If the old file cannot be flushed or closed, the new one is not opened.
    if (long err = close())
        return LUMO_ERROR_PASS(err, getFullName());
    if (long err = file.open(fileName, append))
        return LUMO_ERROR_PASS(err, getFullName());
    if (long err = buffered.open(file, bufferBytes))
        return LUMO_ERROR_PASS(err, getFullName());
    return 0;
}

long CTextWriter::inherit(CFileBase& other, int bufferBytes)
{
    if (long err = close())
        return LUMO_ERROR_PASS(err, getFullName());
    if (long err = file.inherit(other))
        return LUMO_ERROR_PASS(err, getFullName());
    if (long err = buffered.open(file, bufferBytes))
        return LUMO_ERROR_PASS(err, getFullName());
    return 0;
}

long CTextWriter::write(const CString& text)
{
    // The 8-bit text is passed as unsigned char, so that characters above 127 do not turn
    // negative.
    const long err = text.isWideChar()
        ? buffered.writeTextInner<wchar_t>(text.getWideCharPtr(), false)
        : buffered.writeTextInner<unsigned char>(reinterpret_cast<const unsigned char*>(text.getASCIIPtr()), false);
    if (err != 0)
        return LUMO_ERROR_PASS(err, getFullName());
    return 0;
}

long CTextWriter::writeLine(const CString& text)
{
    if (long err = write(text))
        return LUMO_ERROR_PASS(err, getFullName());
    if (long err = write(lineEnd))
        return LUMO_ERROR_PASS(err, getFullName());
    return 0;
}

long CTextWriter::flush()
{
    if (!file.isOpen())
        return 0;
    if (long err = buffered.flush())
        return LUMO_ERROR_PASS(err, getFullName());
    return 0;
}

long CTextWriter::truncate()
{
    // Buffered text has to reach the file first, since the cut is made at the file's own position.
    // With 100 bytes written and 20 buffered, the cut falls at 120 instead of 100.
    if (long err = flush())
        return LUMO_ERROR_PASS(err, getFullName());
    if (long err = file.truncate())
        return LUMO_ERROR_PASS(err, getFullName());
    return 0;
}

long CTextWriter::close()
{
    if (!file.isOpen())
        return 0;
    // When the flush fails the file stays open, and a later close or the destructor tries again.
    if (long err = flush())
        return LUMO_ERROR_PASS(err, getFullName());
    if (long err = file.close())
        return LUMO_ERROR_PASS(err, getFullName());
    return 0;
}

} // namespace lumo
