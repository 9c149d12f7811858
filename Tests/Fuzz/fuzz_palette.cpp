// Arbitrary bytes as static palettes, loaded in place and copied; what loads must store and load
// back to the same stored form, and every lookup answers a ramp.
#include "CPalette.h"
#include "FuzzDataSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lumo::fuzzing::fuzzDataSet<lumo::CPalette>(data, size);
    if (size > (1u << 20))
        return 0;
    const std::vector<unsigned char> bytes(data, data + size);
    lumo::CPalette palette;
    lumo::CMemoryReaderStatic reader(bytes.data(), static_cast<int>(size));
    lumo::isError(palette.loadSetFromStream(&reader));
    for (const char* name : {"Default", "Panel", "Ramp"})
        for (double pos : {-1.0, 0.0, 0.5, 1.0, 1e300})
            if (palette.findColor(lumo::CString(name), pos) == nullptr)
                __builtin_trap();
    return 0;
}
