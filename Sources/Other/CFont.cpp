#include "CFont.h"

#include "CInputStream.h"
#include "COutputStream.h"
#include "DataSetStreams.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Other/CFont")

namespace lumo {

int CFont::getDataSetId()
{
    return DataSetId;
}

long CFont::loadSetFromStream(CInputStream* stream)
{
    bool current = false;
    if (const long error = datasetstreams::readVersion(*stream, current))
        return LUMO_ERROR_PASS(error, getFullName());
    if (!current)
        return 0;
    ascent = descent = topGap = 0;
    long error = CImageSet::loadSetFromStream(stream);
    if (error == 0)
        error = stream->readInt32(ascent);
    if (error == 0)
        error = stream->readInt32(descent);
    if (error == 0)
        error = stream->readInt32(topGap);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CFont::storeSetToStream(COutputStream* stream)
{
    long error = stream->writeInt32(1);
    if (error == 0)
        error = CImageSet::storeSetToStream(stream);
    if (error == 0)
        error = stream->writeInt32(ascent);
    if (error == 0)
        error = stream->writeInt32(descent);
    if (error == 0)
        error = stream->writeInt32(topGap);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
