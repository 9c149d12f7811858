// Arbitrary bytes as stored spectra, loaded in place and copied; what loads must store and load
// back to the same stored form, and decode to exactly its count of magnitudes within the code
// range.
#include "CAudioVizData.h"
#include "CSpectrumData.h"
#include "FuzzDataSet.h"

namespace {

void fuzzSpectrumDataDecode(const uint8_t* data, size_t size)
{
    const std::vector<unsigned char> bytes(data, data + size);
    lumo::CSpectrumData set;
    lumo::CMemoryReader reader(bytes.data(), static_cast<int>(size));
    lumo::isError(set.loadSetFromStream(&reader));
    lumo::CAudioVizDataSpectrum record;
    lumo::CString group, channels;
    set.get(record, group, channels);
    lumo::fuzzing::check(record.getValueCount() == set.valueCount);
    for (int i = 0; i < record.getValueCount(); ++i)
        lumo::fuzzing::check(record.values[i] >= 0.99e-9 && record.values[i] <= 10.01);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lumo::fuzzing::fuzzDataSet<lumo::CSpectrumData>(data, size);
    if (size <= (1u << 20))
        fuzzSpectrumDataDecode(data, size);
    return 0;
}
