#pragma once
// Rewriting the numbers a stored preset item holds, for tests that try a state at the ends of (or
// past) every range.
#include "CAudioPreset.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"

namespace dravelhost {

// The item with every real number it stores replaced by value (out may be item itself); false for
// items of strings or raw data, which hold item keys.
inline bool withEveryNumber(const lumo::CAudioPresetItem& item, double value, lumo::CAudioPresetItem& out)
{
    using namespace lumo;
    CMemoryReader reader(item.data);
    CString name;
    int version = 0, size = 0, type = 0, groups = 0;
    if (reader.readString(name) != 0 || reader.readInt32(version) != 0 || reader.readInt32(size) != 0 ||
        reader.readInt32(type) != 0 || reader.readInt32(groups) != 0 || type != 0)
        return false;
    CWriteSeqBuffer writer(256);
    writer.writeString(name);
    for (int v : { version, size, type, groups })
        writer.writeInt32(v);
    for (int g = 0; g < groups; ++g) {
        int count = 0;
        if (reader.readInt32(count) != 0)
            return false;
        writer.writeInt32(count);
        for (long long i = 0; i < static_cast<long long>(count) * size; ++i) {
            double stored = 0.0;
            if (reader.readDouble(stored) != 0)
                return false;
            writer.writeDouble(value);
        }
    }
    CBuffer<unsigned char, 48> bytes;
    writer.moveToBuffer(bytes);
    out.data.copy(bytes);
    return true;
}

} // namespace dravelhost
