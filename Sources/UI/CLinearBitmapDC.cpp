#include "CLinearBitmapDC.h"

#include <climits>

namespace lumo {

CLinearBitmapDC::~CLinearBitmapDC()
{
    deinitBitmapDC();
}

void CLinearBitmapDC::deinitBitmapDC()
{
    setPixelMemory(nullptr, 0, 0);
    frame.resize(0, 0);
}

long CLinearBitmapDC::resize(int w, int h)
{
    if (w == getWidth() && h == getHeight() && (getPixels() != nullptr || w <= 0 || h <= 0))
        return 0;
    deinitBitmapDC();
    if (w <= 0 || h <= 0 || static_cast<long long>(w) * 4 * h > INT_MAX)
        return 0;
    frame.resize(w, h);
    setPixelMemory(frame.pixels(), w, h);
    return 0;
}

void CLinearBitmapDC::blitToSurface(PixelSurface& surface, int x, int y)
{
    if (getPixels() == nullptr)
        return;
    surface.blit(getPixels(), getWidth(), getHeight(), getStride(), x, y);
    // The frame's memory is where drawing goes on; read it again as the native layer does.
    setPixelMemory(frame.pixels(), frame.width(), frame.height());
}

} // namespace lumo
