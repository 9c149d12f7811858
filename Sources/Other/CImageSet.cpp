/*
 * Keeps images by index, named index ranges and the atlas pages that layers may lie on, and moves
 * them to and from a stream. The image array may have gaps, which are left out when storing. The
 * page array comes into being with the first registered layer or with a stream that has pages. It
 * points into layer records owned by the images, so registrations have to go before those images
 * do; reset and createImage keep that order. Loading reads ranges, pages and images in the order
 * storing writes them.
 */
#include "CImageSet.h"

#include "CConsole.h"
#include "CImageTexture.h"
#include "CInputStream.h"
#include "COutputStream.h"
#include "DataSetStreams.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Other/CImageSet")

namespace lumo {

namespace {

// The smallest stored range (empty name, first, last) and image (index, layer count).
constexpr int MinRangeBytes = 12;
constexpr int MinImageBytes = 6;

} // namespace

CImageSet::CImageSet() = default;

CImageSet::~CImageSet()
{
    reset();
}

int CImageSet::getDataSetId()
{
    return DataSetId;
}

void CImageSet::reset()
{
    // The pages first: their registrations point into the layers of the images.
    textures.reset();
    images.clear();
    ranges.clear();
}

const CImageTexture* CImageSet::getTexture(int page) const
{
    return textures.isEmpty() ? nullptr : textures->getTexture(page);
}

// Creates the page array on first use. Its mere existence makes storeSetToStream pack and write
// pages.
void CImageSet::registerLayerData(CImageLayerData* record)
{
    if (textures.isEmpty())
        textures = new CImageTextureArray;
    textures->registerLayerData(record);
}

// Returns null for an index out of range. The set owns the new image, and a second call with the
// same index replaces the first image, so earlier pointers to it must not be used again.
CImage* CImageSet::createImage(int index)
{
    if (index < 0 || index > MaxImageIndex)
        return nullptr;
    // Growing leaves the slots between the old end and index empty. A new slot has no old image,
    // hence no registrations to forget.
    if (index >= images.getCount())
        images.setItemCount(index + 1);
    else if (!images[index].isEmpty() && !textures.isEmpty()) {
        // Registrations must not outlive the layers of the image replaced.
        const CImage& old = *images[index];
        for (int i = 0; i < old.getLayerCount(); ++i) {
            const CImageLayer& layer = old.getLayer(i);
            textures->forgetLayerData(&layer.primary);
            for (auto it = layer.variants.begin(); it != layer.variants.end(); ++it)
                textures->forgetLayerData(&it.value());
        }
    }
    images[index] = new CImage(this);
    return images[index].get();
}

void CImageSet::setRange(const CString& name, int first, int last)
{
    // A name that is already present gets the new bounds, so of duplicates in a stream the last
    // one counts.
    CRange& range = ranges[name];
    range.first = first;
    range.last = last;
}

// An unknown name gives 0, which is also a possible start index, so the result alone does not show
// a miss. Only a non-empty name is logged.
int CImageSet::getRangeStartIndex(const CString& name) const
{
    if (const auto* node = ranges.findNode(name))
        return node->value.first;
    if (!name.isEmpty())
        CConsole::log(CString::EmptyString, "Range not found <%s>", name.convertToASCII().getASCIIPtr());
    return 0;
}

long CImageSet::loadSetFromStream(CInputStream* stream)
{
    reset();
    bool current = false;
    if (const long error = datasetstreams::readVersion(*stream, current))
        return LUMO_ERROR_PASS(error, getFullName());
    // A stream whose version is not current is no error: the set just stays empty.
    if (!current)
        return 0;

    int count = 0;
    long error = datasetstreams::readCount32(*stream, "Range", MinRangeBytes, count);
    for (int i = 0; i < count && error == 0; ++i) {
        CString name;
        CRange range;
        error = stream->readString(name);
        if (error == 0)
            error = stream->readInt32(range.first);
        if (error == 0)
            error = stream->readInt32(range.last);
        if (error == 0)
            setRange(name, range.first, range.last);
    }

    int hasPages = 0;
    if (error == 0)
        error = stream->readInt16(hasPages);
    // Pages come before the images because a layer record on a page is checked against the
    // provider's pages as it is read.
    if (error == 0 && hasPages != 0) {
        textures = new CImageTextureArray;
        error = textures->readFromStream(stream);
    }

    if (error == 0)
        error = datasetstreams::readCount32(*stream, "Image", MinImageBytes, count);
    // The error test also guards against a stale count, as the variable still holds the number of
    // ranges if reading stopped earlier.
    for (int i = 0; i < count && error == 0; ++i) {
        int index = 0;
        if ((error = stream->readInt32(index)) != 0)
            break;
        CImage* image = createImage(index);
        if (image == nullptr)
            error = LUMO_ERROR(0, getFullName(),
                "@lumostr_CImageSet_loadSetFromStream_BadIndex Image index %1 lies outside 0 to %2.", CString::itos(index),
                CString::itos(MaxImageIndex));
        else
            error = image->readFromStream(stream);
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CImageSet::storeSetToStream(COutputStream* stream)
{
    // Packed before anything is written: a set whose layers cannot be placed is not stored.
    long error = textures.isEmpty() ? 0 : textures->createTextures();
    if (error == 0)
        error = stream->writeInt32(1);
    if (error == 0)
        error = stream->writeInt32(ranges.getCount());
    for (auto it = ranges.begin(); error == 0 && it != ranges.end(); ++it) {
        error = stream->writeString(it.key());
        if (error == 0)
            error = stream->writeInt32(it.value().first);
        if (error == 0)
            error = stream->writeInt32(it.value().last);
    }
    if (error == 0)
        error = stream->writeInt16(textures.isEmpty() ? 0 : 1);
    if (error == 0 && !textures.isEmpty())
        error = textures->writeToStream(stream);

    // Only filled slots are counted, each stored with its index. Images at 0 and 5 give a count of
    // 2, and loading index 5 grows the array to 6 slots again.
    int present = 0;
    for (int i = 0; i < images.getCount(); ++i)
        present += images[i].isEmpty() ? 0 : 1;
    if (error == 0)
        error = stream->writeInt32(present);
    for (int i = 0; i < images.getCount() && error == 0; ++i) {
        if (images[i].isEmpty())
            continue;
        error = stream->writeInt32(i);
        if (error == 0)
            error = images[i]->writeToStream(stream);
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
