#pragma once
// Inflates a zlib stream pulled from a source stream in pieces of up to BufferSize bytes. The
// source may be read beyond the end of the zlib stream.
#include "CInputStream.h"
#include "CZipStream.h"

namespace lumo {

class CInputZipStream : public virtual CInputStream, public virtual CZipStream {
public:
    CInputZipStream();
    // Closes; a failure at this point can only go to the log.
    ~CInputZipStream() override;

    // The source is not owned and must outlive the open state.
    long open(CInputStream* source);
    // Exactly count inflated bytes; a zlib stream that ends before them is refused.
    long read(void* data, int count) override;
    // Confirms that the zlib stream ends here, its own check value included, and holds no
    // byte beyond those read.
    long readEnd();
    // Bytes taken from the source and not yet inflated: after readEnd, those the source held
    // beyond the zlib stream.
    int getUnusedInput() const { return static_cast<int>(stream.avail_in); }
    long close();
    // Refills the input buffer from the source.
    long fillInput();

private:
    CBuffer<unsigned char, 48> input;
    CInputStream* source = nullptr;
    bool ended = false;
};

} // namespace lumo
