// Arbitrary bytes as file sets, loaded in place and copied; what loads must store and load back
// to the same stored form, and every listed file must be reachable with its full byte count.
#include "CFileSet.h"
#include "FuzzDataSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lumo::fuzzing::fuzzDataSet<lumo::CFileSet>(data, size);
    if (size > (1u << 20))
        return 0;
    const std::vector<unsigned char> bytes(data, data + size);
    lumo::CFileSet set;
    lumo::CMemoryReaderStatic reader(bytes.data(), static_cast<int>(size));
    lumo::isError(set.loadSetFromStream(&reader));
    lumo::fuzzing::check(set.fileList.getCount() == set.files.getCount());
    unsigned sum = 0;
    for (int index = 0; index < set.fileList.getCount(); ++index) {
        const lumo::CFileSet::CFileListItem& item = set.fileList[index];
        const unsigned char* file = nullptr;
        int count = 0;
        lumo::fuzzing::check(set.getFile(item.id, file, count));
        // Reads every byte, so that a file reaching past the data is caught.
        for (int i = 0; i < count; ++i)
            sum += file[i];
    }
    return static_cast<int>(sum & 0);
}
