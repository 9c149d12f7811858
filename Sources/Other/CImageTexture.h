#pragma once
// Atlas pages of an image set and the packing that builds them.
//
// A page (CImageTexture) holds width x height pixels of `channels` bytes (1, 2 or 4, the
// meaning of a layer's bytes per pixel), rows top-down without gaps. Stream form: double scale,
// int16 width, height and channels, then one LZF block (tag 0) of the pixels. Pages read from a
// stream are at most MaxSide per side and hold exactly their bytes.
//
// Packing (CImageTextureArray::createTextures) places every registered record, grouped by scale
// and then bytes per pixel, on pages of at least 1024 x 1024 (larger for a larger layer, never
// above MaxSide) found by a bounded search (CAreaFitter) that minimises the total page area.
// Each record is surrounded by replicated edge pixels: 2 lines left and above, 3 right and
// below, counting its own padding lines; its pageX, pageY name its first visible pixel.
#include "CBuffer.h"
#include "CInitArray.h"
#include "CPtrKeeper.h"

namespace lumo {

class CImageLayerData;
class CInputStream;
class COutputStream;

class CImageTexture : public CCheckedObject {
public:
    static constexpr int MaxSide = 8192;
    // Margins of replicated pixels around a packed layer, padding lines included.
    static constexpr int MarginBefore = 2;
    static constexpr int MarginAfter = 3;
    // The smallest stored page: scale, three int16 and an LZF block header.
    static constexpr int MinStreamBytes = 8 + 6 + 16;

    CImageTexture() = default;
    CImageTexture(const CImageTexture&) = delete;
    CImageTexture& operator=(const CImageTexture&) = delete;

    long readFromStream(CInputStream* stream);
    long writeToStream(COutputStream* stream) const;

    // Copies the record's plain pixels to (x, y) with `left` copies of each row's first pixel
    // before it, `right` copies of its last after it, and `top` copies of the first row above
    // and `bottom` of the last below. False, and nothing copied, when the record's pixels or
    // the destination do not fit this page.
    bool putImageLayer(const CImageLayerData* record, int x, int y, int left, int right, int top, int bottom);

    double scale = 1.0;
    int width = 0;
    int height = 0;
    int channels = 1;
    CBuffer<unsigned char, 48> pixels;
};

class CImageTextureArray : public CCheckedObject {
public:
    CImageTextureArray() = default;
    CImageTextureArray(const CImageTextureArray&) = delete;
    CImageTextureArray& operator=(const CImageTextureArray&) = delete;

    // Replaces the pages and forgets every registration. Pages are appended as they are read;
    // a failing page is not kept.
    long readFromStream(CInputStream* stream);
    long writeToStream(COutputStream* stream) const;

    void registerLayerData(CImageLayerData* record);
    // Forgets every registration of the record (its layer is about to go).
    void forgetLayerData(const CImageLayerData* record);
    // Rebuilds every page from every registered record when something was registered since the
    // last packing; otherwise changes nothing. A record registered twice is placed once; one that
    // no longer holds plain pixels (compiled again without packing) is left alone. A layer too
    // large for a page, or a group for which the search finds no layout, is an error: then no
    // page is kept, every registered record is left off the pages (page -1) and the next call
    // packs again. Pages read from a stream are never rebuilt (the loaded layers on them would
    // then name pages that are gone): registering for packing into them is an error here, and
    // the pages stay.
    long createTextures();

    int getTextureCount() const { return textures.getCount(); }
    // The page, or null out of range.
    const CImageTexture* getTexture(int page) const
    {
        return page >= 0 && page < textures.getCount() ? textures[page].get() : nullptr;
    }
    int getPendingCount() const { return pendingCount; }
    int getLayerCount() const { return layers.getCount(); }
    // Search steps the last packing used, over all groups.
    int getStepsUsed() const { return stepsUsed; }

private:
    long packRegistered();
    void dropPages();

    int pendingCount = 0;
    bool pagesLoaded = false; // the pages came from a stream (and there are some)
    CInitArray<CImageLayerData*, 32> layers; // not owned
    CInitArray<CPtrKeeper<CImageTexture*>, 32> textures;
    int stepsUsed = 0;
};

} // namespace lumo
