#pragma once
// A buffered text file writer: text goes out as UTF-8 through a buffer in front of the file.
// The destructor flushes and closes; a failure at that point can only go to the log.
#include "CFileWriter.h"
#include "COutputBufStream.h"
#include "CString.h"

namespace lumo {

class CTextWriter {
public:
    static constexpr int DefaultBufferBytes = 0x4000;

    CTextWriter() = default;
    ~CTextWriter();
    CTextWriter(const CTextWriter&) = delete;
    CTextWriter& operator=(const CTextWriter&) = delete;

    // Opens the file (emptied first unless append).
    long open(const CString& fileName, bool append, int bufferBytes = DefaultBufferBytes);
    // Takes over another object's open, writable descriptor (and its lock), positioned at 0.
    long inherit(CFileBase& other, int bufferBytes = DefaultBufferBytes);

    long write(const CString& text);
    // The text followed by the line end.
    long writeLine(const CString& text);
    // Hands the buffered text to the file.
    long flush();
    // Flushes and cuts the file at the current position.
    long truncate();
    // Flushes and closes.
    long close();

    CString lineEnd = "\n";

private:
    CFileWriter file;
    COutputBufStream buffered;
};

} // namespace lumo
