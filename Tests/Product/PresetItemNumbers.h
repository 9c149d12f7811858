#pragma once
// Reading and rewriting the numbers a stored preset item holds, for tests that try a state at the
// ends of (or past) every range.
#include "CAudioPreset.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"

#include <vector>

namespace dravelhost {

// An item of real numbers as stored: its header, each group's element count and every number.
struct CItemNumbers {
    lumo::CString name;
    int version = 0, size = 0;
    std::vector<int> counts;
    std::vector<double> values;
};

// False for items of strings or raw data, which hold item keys, and for damaged items.
inline bool readItemNumbers(const lumo::CAudioPresetItem& item, CItemNumbers& out)
{
    using namespace lumo;
    CMemoryReader reader(item.data);
    int type = 0, groups = 0;
    if (reader.readString(out.name) != 0 || reader.readInt32(out.version) != 0 || reader.readInt32(out.size) != 0 ||
        reader.readInt32(type) != 0 || reader.readInt32(groups) != 0 || type != 0)
        return false;
    for (int g = 0; g < groups; ++g) {
        int count = 0;
        if (reader.readInt32(count) != 0)
            return false;
        out.counts.push_back(count);
        for (long long i = 0; i < static_cast<long long>(count) * out.size; ++i) {
            double value = 0.0;
            if (reader.readDouble(value) != 0)
                return false;
            out.values.push_back(value);
        }
    }
    return true;
}

// The numbers an item stores, in order; empty for an item of text or raw data.
inline std::vector<double> numbersOf(const lumo::CAudioPresetItem& item)
{
    CItemNumbers numbers;
    return readItemNumbers(item, numbers) ? numbers.values : std::vector<double>{};
}

// The item with every real number it stores replaced by value (out may be item itself); false for
// items of strings or raw data.
inline bool withEveryNumber(const lumo::CAudioPresetItem& item, double value, lumo::CAudioPresetItem& out)
{
    using namespace lumo;
    CItemNumbers numbers;
    if (!readItemNumbers(item, numbers))
        return false;
    CWriteSeqBuffer writer(256);
    writer.writeString(numbers.name);
    for (int v : { numbers.version, numbers.size, 0, static_cast<int>(numbers.counts.size()) })
        writer.writeInt32(v);
    for (int count : numbers.counts) {
        writer.writeInt32(count);
        for (long long i = 0; i < static_cast<long long>(count) * numbers.size; ++i)
            writer.writeDouble(value);
    }
    CBuffer<unsigned char, 48> bytes;
    writer.moveToBuffer(bytes);
    out.data.copy(bytes);
    return true;
}

} // namespace dravelhost
