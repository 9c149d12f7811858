// Arbitrary bytes as a colour ramp's 776-byte stream form, read in place (borrowing) and through
// a stream that copies. A ramp that reads must write back exactly the bytes it read, and draws
// with any opacity it holds; a ramp that fails to read must still draw.
#include "CColor.h"
#include "CLinearBitmap.h"
#include "CMemoryReaderStatic.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "FuzzSupport.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::vector<unsigned char> bytes(data, data + size);
    for (const bool inPlace : {true, false}) {
        lumo::CColor ramp;
        long error;
        if (inPlace) {
            lumo::CMemoryReaderStatic reader(bytes.data(), static_cast<int>(size));
            error = ramp.readFromStream(reader);
        } else {
            lumo::fuzz::PlainStream stream(bytes.data(), static_cast<int>(size));
            error = ramp.readFromStream(stream);
        }
        const bool read = !lumo::isError(error);
        lumo::fuzz::check(read == (size >= static_cast<size_t>(lumo::CColor::StreamBytes)));
        if (read) {
            lumo::fuzz::check(ramp.isBorrowed() == inPlace);
            lumo::CWriteSeqBuffer out(1024);
            lumo::fuzz::check(!lumo::isError(ramp.writeToStream(out)));
            lumo::CBuffer<unsigned char, 48> blob;
            out.moveToBuffer(blob);
            lumo::fuzz::check(blob.getCapacity() == lumo::CColor::StreamBytes
                              && std::memcmp(blob.getPtr(), bytes.data(), lumo::CColor::StreamBytes) == 0);
        }
        lumo::CLinearBitmap raster;
        raster.resize(8, 8);
        for (int shade : {-1, 0, 128, 255, 256})
            raster.drawFilledRect({1, 1, 6, 6}, &ramp, shade, 0.75);
        const lumo::CPoint pts[] = {{-3, 2}, {4, 9}, {10, 1}};
        raster.drawPolyLineFast(pts, 3, 0, 0, {0, 0, 8, 8}, &ramp, 200, 0.5);
    }
    return 0;
}
