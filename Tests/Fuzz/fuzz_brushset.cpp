// Arbitrary bytes as brush sets, loaded in place and copied; what loads must store and load back
// to the same stored form.
#include "CBrushSet.h"
#include "FuzzDataSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lumo::fuzzing::fuzzDataSet<lumo::CBrushSet>(data, size);
    return 0;
}
