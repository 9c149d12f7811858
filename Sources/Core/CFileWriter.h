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
    // emptied first.
    long open(const CString& fileName, bool append);
    long write(const void* data, int count) override;
    // Forces the written data to the device.
    long flush();
};

} // namespace lumo
