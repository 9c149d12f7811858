// Arbitrary bytes as image sets, loaded in place and copied; what loads must store and load back
// to the same stored form, and every layer that loads is drawn.
#include "CImageSet.h"
#include "FuzzDataSet.h"
#include "RasterFuzzExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lumo::fuzzing::fuzzDataSet<lumo::CImageSet>(data, size);
    if (size > (1u << 20))
        return 0;
    // Loaded in place, as the embedded sets are; whatever stayed after a failure is drawn too.
    const std::vector<unsigned char> bytes(data, data + size);
    lumo::CImageSet set;
    lumo::CMemoryReaderStatic reader(bytes.data(), static_cast<int>(size));
    lumo::isError(set.loadSetFromStream(&reader));
    lumo::fuzzing::drawImageSet(set, static_cast<uint32_t>(size) ^ (size > 0 ? data[size - 1] : 0u));
    return 0;
}
