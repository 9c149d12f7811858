#pragma once
// Deflates into a target stream through one BufferSize-byte output buffer; close() finishes
// the zlib stream.
#include "COutputStream.h"
#include "CZipStream.h"

namespace lumo {

class COutputZipStream : public virtual COutputStream, public virtual CZipStream {
public:
    COutputZipStream();
    // Closes; a failure at this point can only go to the log.
    ~COutputZipStream() override;

    // The target is not owned and must outlive the open state. level: zlib's, -1 its default.
    long open(COutputStream* target, int level);
    long write(const void* data, int count) override;
    // Writes the end of the zlib stream and detaches the target, also when that fails.
    long close();

private:
    void resetOutput();

    CBuffer<unsigned char, 48> output;
    COutputStream* target = nullptr;
};

} // namespace lumo
