// Arbitrary bytes as brush sets, loaded in place and copied; what loads must store and load back
// to the same stored form, and every brush that loads strokes a polyline.
#include "CBrushSet.h"
#include "FuzzDataSet.h"
#include "RasterFuzzExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lumo::fuzzing::fuzzDataSet<lumo::CBrushSet>(data, size);
    if (size > (1u << 20))
        return 0;
    // Loaded in place, as the embedded sets are; whatever stayed after a failure is drawn too.
    const std::vector<unsigned char> bytes(data, data + size);
    lumo::CBrushSet set;
    lumo::CMemoryReaderStatic reader(bytes.data(), static_cast<int>(size));
    lumo::isError(set.loadSetFromStream(&reader));
    lumo::fuzzing::strokeBrushSet(set, static_cast<uint32_t>(size) ^ (size > 0 ? data[size - 1] : 0u));
    return 0;
}
