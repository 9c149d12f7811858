#pragma once
// A preset or a bank as its file holds it, compressed under the file's tag as the product's Save
// writes it: for tests that make files a user would load, then change a field of them.
#include "CAudioPreset.h"
#include "CAudioPresetBank.h"
#include "CWriteSeqBuffer.h"

#include <string>

namespace dravelhost::test {

// Empty when the record does not export.
template <class Record> std::string recordFileBytes(const Record& record, int tag)
{
    lumo::CWriteSeqBuffer form(1 << 16), packed(1 << 16);
    if (record.exportData(form) != 0)
        return {};
    lumo::CBuffer<unsigned char, 48> body, file;
    form.moveToBuffer(body);
    if (packed.writeCompressedData(body, tag) != 0)
        return {};
    packed.moveToBuffer(file);
    return std::string(reinterpret_cast<const char*>(file.getPtr()), static_cast<size_t>(file.getCapacity()));
}

inline std::string presetFileBytes(const lumo::CAudioPreset& preset)
{
    return recordFileBytes(preset, lumo::CAudioPreset::FileTag);
}

inline std::string bankFileBytes(const lumo::CAudioPresetBank& bank)
{
    return recordFileBytes(bank, lumo::CAudioPresetBank::FileTag);
}

} // namespace dravelhost::test
