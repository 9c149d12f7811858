#pragma once
// Drawing what a fuzzed data set loaded: every image layer at visual scales 0.75 to 2.25 under
// pseudo-random clips, and every brush stroked along a polyline that crosses the raster's edges.
// The sanitizers watch every read of the set's pixels and every write to the raster.
#include "CBrushSet.h"
#include "CColor.h"
#include "CImage.h"
#include "CImageSet.h"
#include "CLinearBitmap.h"

#include <cstdint>

namespace lumo::fuzzing {

// A small deterministic generator, seeded from the input so that a crash reproduces.
class ClipSource {
public:
    explicit ClipSource(uint32_t seed) : state(seed * 2654435761u + 1) { }
    int next(int bound)
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<uint32_t>(bound));
    }
    CRectangleInt clip(int w, int h)
    {
        // Some clips reach beyond the raster, as a caller's might.
        const int x = next(w + 20) - 10, y = next(h + 20) - 10;
        return CRectangleInt{x, y, next(w + 10), next(h + 10)};
    }

private:
    uint32_t state;
};

inline void drawImageSet(const CImageSet& set, uint32_t seed)
{
    CLinearBitmap raster;
    raster.resize(96, 80);
    CColor ramp;
    ramp.assign(200, 120, 40, 0.5, 0.8, 0);
    ClipSource random(seed);
    const double scales[] = {0.75, 1.0, 1.5, 2.25};
    int drawn = 0;
    for (int i = 0; i < set.getImageCount() && drawn < 200; ++i) {
        CImage* image = set.getImage(i);
        if (image == nullptr)
            continue;
        for (int l = 0; l < image->getLayerCount() && drawn < 200; ++l, ++drawn)
            for (const double scale : scales)
                raster.drawImageLayer(&image->getLayer(l), random.next(80) - 20, random.next(70) - 20,
                                      random.clip(96, 80), &ramp, random.next(3) * 0.5, random.next(4) == 0, scale);
    }
}

inline void strokeBrushSet(const CBrushSet& set, uint32_t seed)
{
    CLinearBitmap raster;
    raster.resize(64, 48);
    CColor ramp;
    ramp.assignLinear(255, 255, 255);
    ClipSource random(seed);
    for (int i = 0; i < set.getBrushCount() && i < 32; ++i) {
        // A stamp every quarter width: a brush far below a pixel only costs time, not coverage.
        if (set.getBrush(i)->width < 0.25)
            continue;
        CPoint pts[6];
        for (CPoint& p : pts)
            p = CPoint(random.next(140) - 38.5, random.next(120) - 36.25);
        raster.drawPolyLine(pts, 6, random.next(5) - 2, random.next(5) - 2, set.getBrush(i), random.clip(64, 48), &ramp,
                            255, 0.25 * random.next(5));
    }
}

} // namespace lumo::fuzzing
