/*
 * Adds three line metrics to an image set and chooses the image that represents a code point in
 * drawn text. Storing puts the version before the image set and the metrics after it, and loading
 * must follow the same order.
 */
#include "CFont.h"

#include "CInputStream.h"
#include "COutputStream.h"
#include "DataSetStreams.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Other/CFont")

namespace lumo {

namespace {

bool isSpaceSeparator(int code)
{
    return code == 0xA0 || code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x202F ||
           code == 0x205F || code == 0x3000;
}

bool hasLayer(const CImage* image)
{
    return image != nullptr && image->getLayerCount() > 0;
}

} // namespace

CImage* CFont::shownGlyph(int codePoint) const
{
    if (codePoint < 32 || (codePoint >= 0x7F && codePoint <= 0x9F) || codePoint == ZeroWidthSpace)
        return nullptr;
    CImage* own = getImage(codePoint);
    if (hasLayer(own))
        return own;
    // An image without layers counts as lacking. A font without 0x2003 shows its space there, and
    // one without 0x4E00 shows the image at 0xFFFD.
    CImage* stand = getImage(isSpaceSeparator(codePoint) ? ' ' : ReplacementCodePoint);
    // If the substitute is lacking too, the result is the code point's own image, which may be
    // null or have no layers.
    return hasLayer(stand) ? stand : own;
}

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
    // Cleared only after the version check; metrics that a failing load does not reach stay 0.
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
