#pragma once
// Sees the image layer draws (blits) of the sectors it is set on, as they reach the sector's
// raster: position and clip in that raster's pixels. Benchmarks record a frame's blits through
// it to replay them elsewhere, tests count them; the product sets none. Called on whichever
// thread draws the sector.
#include "CRectangleInt.h"

namespace lumo {

class CColor;
class CImageLayer;
class CSector;

class CSectorBlitObserver {
public:
    virtual ~CSectorBlitObserver() = default;
    virtual void onImageLayer(const CSector& sector, CImageLayer* layer, int x, int y, const CRectangleInt& clip,
                              const CColor* ramp, double opacity, bool fullStrength, double scale) = 0;
};

} // namespace lumo
