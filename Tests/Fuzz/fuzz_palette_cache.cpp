// Arbitrary bytes as a palette cache and as one dynamic colour record: a record that reads must
// write back as many bytes as it read, in a form that reads back unchanged, and every record the
// cache left answers its ramps.
#include "CDynamicColorData.h"
#include "CDynamicPalette.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"

#include <vector>

namespace {

std::vector<unsigned char> written(const lumo::CDynamicColorData& record)
{
    lumo::CWriteSeqBuffer out(4096);
    if (lumo::isError(record.writeToStream(out)))
        __builtin_trap();
    lumo::CBuffer<unsigned char, 48> blob;
    out.moveToBuffer(blob);
    return std::vector<unsigned char>(blob.getPtr(), blob.getPtr() + blob.getCapacity());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::vector<unsigned char> bytes(data, data + size);
    const int length = static_cast<int>(size);

    lumo::CDynamicColorData record(1, false);
    lumo::CMemoryReader reader(bytes.data(), length);
    if (!lumo::isError(record.readFromStream(reader))) {
        // Any non-zero hover flag reads as one, so the written form is compared with itself read
        // back, and its size with what was read.
        long long position = 0;
        lumo::isError(reader.getPosition(position));
        const std::vector<unsigned char> back = written(record);
        if (back.size() != static_cast<size_t>(position))
            __builtin_trap();
        lumo::CDynamicColorData again(0, false);
        lumo::CMemoryReader backReader(back.data(), static_cast<int>(back.size()));
        if (lumo::isError(again.readFromStream(backReader)) || written(again) != back)
            __builtin_trap();
    }
    for (double pos : {-0.5, 0.0, 0.5, 1.0, 2.0})
        if (record.getRampCount() > 0 && record.getColor(pos) == nullptr)
            __builtin_trap();

    lumo::CDynamicPalette palette;
    lumo::CMemoryReader cache(bytes.data(), length);
    lumo::isError(palette.readCache(cache));
    lumo::CWriteSeqBuffer out(65536);
    if (lumo::isError(palette.writeCache(out)))
        __builtin_trap();
    return 0;
}
