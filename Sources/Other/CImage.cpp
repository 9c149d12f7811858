/*
 * Reads and writes an image as a layer count followed by the layers, each of which handles its own
 * stream data.
 */
#include "CImage.h"

#include "CInputStream.h"
#include "COutputStream.h"
#include "DataSetStreams.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Other/CImage")

namespace lumo {

CImage::~CImage() = default;

void CImage::reset()
{
    layers.clear();
}

CImageLayer& CImage::addLayer()
{
    CImageLayer& layer = layers.add();
    layer.textureProvider = textureProvider;
    return layer;
}

long CImage::readFromStream(CInputStream* stream)
{
    reset();
    int count = 0;
    long error = datasetstreams::readCount16(*stream, "Layer", CImageLayer::MinStreamBytes, count);
    // The layer joins the image before it is read, because addLayer gives it the texture provider
    // it needs to check its page. A layer whose read fails therefore remains as the last one.
    for (int i = 0; i < count && error == 0; ++i)
        error = addLayer().readFromStream(stream);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CImage::writeToStream(COutputStream* stream) const
{
    long error = datasetstreams::writeInt16(*stream, layers.getCount(), "Image layer count");
    for (int i = 0; i < layers.getCount() && error == 0; ++i)
        error = layers[i].writeToStream(stream);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
