#pragma once
// zlib's stream record for one compression or decompression, with zlib's memory taken from
// the pool allocator.
#include "CCheckedObject.h"

#include <zlib.h>

namespace lumo {

class CString;

class CZipStream : public CCheckedObject {
public:
    static constexpr int BufferSize = 32768;

    CZipStream();
    CZipStream(const CZipStream&) = delete;
    CZipStream& operator=(const CZipStream&) = delete;

    static voidpf zliballoc(voidpf opaque, uInt items, uInt size);
    static void zlibfree(voidpf opaque, voidpf address);

protected:
    // Installs the pool allocation functions and forgets any earlier buffers.
    void resetRecord();
    // zlib's own message for the last call, or empty when it gave none.
    CString zlibMessage() const;

    z_stream stream;
};

} // namespace lumo
