/*
 * Stores a data set into a memory stream and copies the stream's bytes into a string; if storing
 * fails, the error is passed on and out keeps its old content.
 */
#include "DataSetBytes.h"

#include "CDataSet.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Tools/gfx/DataSetBytes")

namespace lumo::gfx {

long encodeDataSet(CDataSet& set, std::string& out)
{
    CWriteSeqBuffer stream(32768);
    if (const long error = set.storeSetToStream(&stream))
        return LUMO_ERROR_PASS(error, getFullName());
    CBuffer<unsigned char, 48> bytes;
    stream.moveToBuffer(bytes);
    out.assign(reinterpret_cast<const char*>(bytes.getPtr()), static_cast<size_t>(bytes.getCapacity()));
    return 0;
}

} // namespace lumo::gfx
