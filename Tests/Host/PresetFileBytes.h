#pragma once
// A preset as its file holds it, compressed under the preset file's tag as the product's Save
// writes it: for tests that make files a user would load, then change a field of them.
#include "CAudioPreset.h"
#include "CWriteSeqBuffer.h"

#include <string>

namespace dravelhost::test {

// Empty when the preset does not export.
inline std::string presetFileBytes(const lumo::CAudioPreset& preset)
{
    lumo::CWriteSeqBuffer form(4096), packed(4096);
    if (preset.exportData(form) != 0)
        return {};
    lumo::CBuffer<unsigned char, 48> body, file;
    form.moveToBuffer(body);
    if (packed.writeCompressedData(body, lumo::CAudioPreset::FileTag) != 0)
        return {};
    packed.moveToBuffer(file);
    return std::string(reinterpret_cast<const char*>(file.getPtr()), static_cast<size_t>(file.getCapacity()));
}

} // namespace dravelhost::test
