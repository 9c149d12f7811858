#pragma once
// Reads a file through its descriptor, without buffering: loaders read whole records or
// put a buffer of their own in front. "-" stands for standard input.
#include "CFileBase.h"
#include "CPosInputStream.h"

namespace lumo {

class CFileReader : public CPosInputStream, public CFileBase {
public:
    CFileReader() = default;

    // Read-only, or read and write (created when missing) when writable, so that the file can
    // be locked and then handed to a writer with inherit().
    long open(const CString& fileName, bool isWritable);

    // Moves by count from the current position; moving past the end is allowed (the next
    // read then fails).
    long skip(int count) override;
    // Exactly count bytes; fewer at the end of the file is an error, after which the position
    // rests at the end.
    long read(void* data, int count) override;
    // Up to count bytes, 0 at the end of the file.
    long readStreamed(void* data, int& count) override;
};

} // namespace lumo
