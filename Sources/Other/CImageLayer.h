#pragma once
// One layer of an image: the record that is drawn (the primary record), the colour slot whose
// ramp colours it, and the variants at other scales from which a set is stored.
//
// Stream form: int16 colour slot, int16 variant count V, V variant scales (double, ascending),
// then V records. A set is stored through the variants only; reading keeps the first record as
// the primary record, skips the others and leaves the variants empty.
#include "CImageLayerData.h"
#include "CMap.h"

namespace lumo {

class CImageTextureProvider;

class CImageLayer : public CCheckedObject {
public:
    // The smallest stored layer: colour slot and variant count.
    static constexpr int MinStreamBytes = 4;

    CImageLayer() = default;
    CImageLayer(const CImageLayer&) = delete;
    CImageLayer& operator=(const CImageLayer&) = delete;

    // A record on a page must lie, with the margins drawing samples, on a page of the provider
    // with its own bytes per pixel.
    long readFromStream(CInputStream* stream);
    long writeToStream(COutputStream* stream) const;

    // Builds a record from raw pixels: rows top-down and packed, bitsPerPixel / 8 bytes per
    // source pixel; a source of 4 bytes carries its coverage in the fourth byte (coverage up to
    // 5 is clear, from 250 opaque), any other source is opaque. A positive scale fills (or
    // refills) the variant of that scale, any other the primary record with the scale's
    // magnitude. With toTexture, a provider and a non-empty size, the record receives plain
    // pixels and is registered for packing; otherwise it is encoded in run-length form.
    // Unusable arguments (a source with fewer bytes than the target takes, a size beyond 16 bits
    // or smaller than its padding lines, a scale that is not finite) change nothing and return
    // an error.
    long compile(int colorSlot, const unsigned char* pixels, int width, int height, int bitsPerPixel, int offsetX,
                 int offsetY, int extraWidth, int extraHeight, double advance, int bytesPerPixel, double scale,
                 bool toTexture, int flags);

    // "" for colour slot 0, else "[slot]": appended to a palette colour's name to find the
    // layer's own colour.
    CString getColor() const;

    CImageLayerData primary;
    CImageTextureProvider* textureProvider = nullptr; // not owned
    int colorSlot = 0;
    CMap<double, CImageLayerData> variants; // by positive scale; empty after loading

private:
    long checkPlacement() const;
};

} // namespace lumo
