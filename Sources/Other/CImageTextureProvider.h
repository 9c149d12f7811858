#pragma once
// What an image layer needs of the set that owns it: the atlas pages its pixels may lie on, and
// a place to register plain pixels that are packed onto new pages when the set is stored.
#include "CCheckedObject.h"

namespace lumo {

class CImageLayerData;
class CImageTexture;

class CImageTextureProvider : public CCheckedObject {
public:
    virtual ~CImageTextureProvider() = default;

    // The page, or null when there is no such page.
    virtual const CImageTexture* getTexture(int page) const = 0;
    // The record must hold plain pixels (CImageLayerData::setTextureData) and live until the set
    // is stored or reset.
    virtual void registerLayerData(CImageLayerData* record) = 0;
};

} // namespace lumo
