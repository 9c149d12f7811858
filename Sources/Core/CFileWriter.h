#pragma once
// Writes a file through its descriptor, without buffering: writers that want fewer system
// calls put a COutputBufStream in front. "-" stands for standard output, "-e" for standard
// error.
#include "CFileBase.h"
#include "CPosOutputStream.h"

namespace lumo {

class CFileWriter : public CPosOutputStream, public CFileBase {
public:
    CFileWriter() = default;

    // Created when missing; with append every write goes to the end, otherwise the file is
    // emptied first. The open never waits: a FIFO that no reader has open is refused.
    long open(const CString& fileName, bool append);
    // Creates a new, empty file of its own named prefix, six characters chosen so that no file
    // of that name existed (never through a link someone else placed) and suffix, readable by all
    // and writable by the owner, and opens it for writing. For the temporary file that replaces
    // another once it is complete: the prefix names the target's folder.
    long openTemporary(const CString& prefix, const CString& suffix);
    long write(const void* data, int count) override;
    // Forces the written data to the device.
    long flush();
};

} // namespace lumo
