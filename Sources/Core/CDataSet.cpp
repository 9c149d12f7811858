/*
 * Connects a derived class's stream form to the places a data set can live. Each overload only
 * picks the source or target stream, hands it to loadSetFromStream or storeSetToStream, and passes
 * a failure on with its own position added; the content itself is left to the derived class.
 */
#include "CDataSet.h"

#include "CFileReplacer.h"
#include "CMemoryReader.h"
#include "CResourceReader.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Core/CDataSet")

namespace lumo {

namespace {

constexpr int StoreBlockSize = 32768;

} // namespace

long CDataSet::loadSet(const CString& name)
{
    CResourceReader reader;
    if (const long error = reader.open(name))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = loadSetFromStream(&reader))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CDataSet::loadSet(const CBuffer<unsigned char, 48>& buffer)
{
    CMemoryReader reader(buffer);
    if (const long error = loadSetFromStream(&reader))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CDataSet::storeSet(const CString& name)
{
    CFileReplacer replacer;
    // A temporary replacer serves just this call; callers that bring their own use the other
    // overload.
    return storeSet(name, replacer);
}

long CDataSet::storeSet(const CString& name, CFileReplacer& replacer)
{
    if (const long error = replacer.replace(name, [this](COutputStream& out) { return storeSetToStream(&out); }))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CDataSet::storeSet(CBuffer<unsigned char, 48>& buffer)
{
    CWriteSeqBuffer sequence(StoreBlockSize);
    if (const long error = storeSetToStream(&sequence))
        return LUMO_ERROR_PASS(error, getFullName());
    sequence.moveToBuffer(buffer);
    return 0;
}

} // namespace lumo
