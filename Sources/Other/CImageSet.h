#pragma once
// An image set: the images of the editor's artwork (and, as the base of a font, the glyphs of
// its text), their named ranges and the atlas pages their layers lie on. Data-set id "imgs".
//
// Stream form: int32 version (1; any other loads an empty set with success); int32 range count
// R and R ranges (string name, int32 first, int32 last) in name order; int16 "has pages" and,
// when not 0, the page array (int16 count, then the pages); int32 count M of non-empty images
// and M images (int32 index, then the image) in ascending index.
//
// Loading checks everything drawing relies on (image indices 0 to MaxImageIndex, every layer
// record and every placement on a page) and refuses the set otherwise; what was read before a
// failure stays, without the failing record. Storing first packs the layers registered since
// the last store onto new pages.
#include "CDataSet.h"
#include "CImage.h"
#include "CImageTextureProvider.h"
#include "CInitArray.h"
#include "CMap.h"
#include "CPtrKeeper.h"

namespace lumo {

class CImageTextureArray;

struct CRange {
    int first = 0; // first image index; the only one consulted
    int last = 0;
};

class CImageSet : public CDataSet, public CImageTextureProvider {
public:
    static constexpr int DataSetId = 0x73676D69;
    // Fonts index their glyphs by code point.
    static constexpr int MaxImageIndex = 0x10FFFF;

    CImageSet();
    ~CImageSet() override;
    CImageSet(const CImageSet&) = delete;
    CImageSet& operator=(const CImageSet&) = delete;

    int getDataSetId() override;
    long loadSetFromStream(CInputStream* stream) override;
    long storeSetToStream(COutputStream* stream) override;

    const CImageTexture* getTexture(int page) const override;
    void registerLayerData(CImageLayerData* record) override;

    // Deletes every image, the ranges and the pages.
    void reset();

    // `first` of the named range; 0 when there is none (logged for a non-empty name).
    int getRangeStartIndex(const CString& name) const;

    // A new empty image at that index (0 to MaxImageIndex), replacing any there; null for an
    // index out of range.
    CImage* createImage(int index);
    void setRange(const CString& name, int first, int last);

    // Slots, empty ones included.
    int getImageCount() const { return images.getCount(); }
    // The image at that index, or null (empty slot, out of range).
    CImage* getImage(int index) const { return index >= 0 && index < images.getCount() ? images[index].get() : nullptr; }
    const CMap<CString, CRange>& getRanges() const { return ranges; }
    // Null until pages are read or a layer is registered.
    const CImageTextureArray* getTextureArray() const { return textures.get(); }

private:
    CInitArray<CPtrKeeper<CImage*>, 32> images;
    CMap<CString, CRange> ranges;
    CPtrKeeper<CImageTextureArray*> textures;
};

} // namespace lumo
