#pragma once
// Anti-aliasing brushes for the raster tests, made here from their definition: stamp
// fx + 16 fy is a disc of radius width / 2 centred (halfWidth + fx / 16, halfWidth + fy / 16) from
// the stamp's corner, each byte the covered share of its pixel (sampled 16 × 16) times 255. The
// widths and stamp sizes are those of the product's brush set.
#include "CBrush.h"

#include <cmath>
#include <memory>

namespace lumo::uitest {

struct BrushShape {
    double width;
    int stampSize;
};

inline constexpr BrushShape ProductBrushes[] = {{1.2, 3},  {1.5, 3},  {1.6, 3}, {1.8, 3},  {1.9, 3},  {2.0, 3},
                                                {2.25, 4}, {2.5, 4},  {2.8, 4}, {3.15, 5}, {3.5, 5}, {4.4, 6}};

inline std::unique_ptr<CBrush> makeBrush(double width, int N)
{
    auto brush = std::make_unique<CBrush>();
    brush->width = width;
    brush->halfWidth = width / 2;
    brush->stampSize = N;
    brush->subPixelBits = 4;
    CBuffer<unsigned char, 48> stamps;
    stamps.allocinit(N * N * 256);
    const double r = width / 2;
    for (int fy = 0; fy < 16; ++fy)
        for (int fx = 0; fx < 16; ++fx) {
            const double cx = r + fx / 16.0, cy = r + fy / 16.0;
            unsigned char* s = stamps.getPtr() + (fy * 16 + fx) * N * N;
            for (int py = 0; py < N; ++py)
                for (int px = 0; px < N; ++px) {
                    int inside = 0;
                    for (int sy = 0; sy < 16; ++sy)
                        for (int sx = 0; sx < 16; ++sx) {
                            const double dx = px + (sx + 0.5) / 16 - cx, dy = py + (sy + 0.5) / 16 - cy;
                            inside += dx * dx + dy * dy <= r * r;
                        }
                    s[py * N + px] = static_cast<unsigned char>(std::lround(inside * 255.0 / 256.0));
                }
        }
    if (brush->setStamps(stamps) != 0)
        return nullptr;
    return brush;
}

} // namespace lumo::uitest
