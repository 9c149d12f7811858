#pragma once
// The raster a window sector draws into and a native view presents. Its pixel memory belongs to
// a PixelSurface of its own, which is never cached or changed behind the raster; presenting
// copies the pixels, first row at the top, into the surface of the view.
#include "CLinearBitmap.h"
#include "PixelSurface.h"

namespace lumo {

class CLinearBitmapDC : public CLinearBitmap {
public:
    CLinearBitmapDC() = default;
    ~CLinearBitmapDC() override;

    // The same size keeps the pixels; another size gives a new, cleared frame. Sizes that are
    // zero, negative or too large to address leave the raster empty. Returns 0.
    long resize(int width, int height) override;
    // Empties the raster and releases its memory.
    void deinitBitmapDC();

    // Copies the pixels with the raster's top-left corner at (x, y) of the surface (top-down);
    // what falls outside the surface is dropped. Nothing for an empty raster.
    void blitToSurface(PixelSurface& surface, int x, int y);

private:
    PixelSurface frame;
};

} // namespace lumo
