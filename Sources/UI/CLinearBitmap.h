#pragma once
// A 32-bit software raster: rows top-down, 4 bytes per pixel (red, green, blue, and a fourth byte
// that colour drawing leaves alone), stride width × 4. Every primitive works in fixed point and
// its rounding is part of its contract, so that any picture can be compared pixel for pixel:
//
//   8-bit weight a   d + ((a (s - d)) >> 8)            filled rectangles
//   16-bit weight w  (s w + d (65536 - w) + 32768) >> 16   spans, merges, area fills
//   23-bit weight W  (s W + d (8388608 - W)) >> 23     one-pixel lines
//
// Shifts of negative values round towards minus infinity. Weights are clamped to their range
// (negative opacity draws nothing, opacity above 1 draws fully).
//
// Rectangles and spans are not clipped: callers pass areas inside the raster (a debug build
// asserts it). Polylines, curves, fills and image layers clip to the rectangle of the call,
// which is first cut to the raster.
//
// A raster is drawn by one thread at a time; ramps, layers and brushes are only read.
#include "CCheckedObject.h"
#include "CPoint.h"
#include "CRectangleInt.h"

#include <cstdint>

namespace lumo {

class CBrush;
class CColor;
class CImageLayer;
class CLineDrawer;

class CLinearBitmap : public CCheckedObject {
public:
    // Column weights of the page path of drawImageLayer: byte offsets of the left samples in
    // the upper and lower page rows, then shade and coverage weights of the right and left
    // samples.
    struct CXPos {
        int32_t upper;
        int32_t lower;
        int32_t shadeRight;
        int32_t shadeLeft;
        int32_t coverRight;
        int32_t coverLeft;
    };
    // Column records a draw keeps on the stack; wider draws take one pool block.
    static constexpr int StackColumns = 128;

    CLinearBitmap() = default;
    virtual ~CLinearBitmap();
    CLinearBitmap(const CLinearBitmap&) = delete;
    CLinearBitmap& operator=(const CLinearBitmap&) = delete;

    // The same size keeps the pixels; another takes an uninitialised block. A size that is
    // zero, negative or too large to address leaves the raster empty. Returns 0.
    virtual long resize(int width, int height);

    unsigned char* getPixels() const { return pixels; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getStride() const { return stride; }
    unsigned char* pixelAt(int x, int y) const { return pixels + static_cast<long>(y) * stride + x * 4; }

    // ---- Sizes and copies (all four bytes of a pixel) ----
    void copyFrom(const CLinearBitmap& src);
    void copyFromArea(const CLinearBitmap& src, const CRectangleInt& area);
    // Only between rasters of the same size: (d 65536 + w (s - d) + 32768) >> 16 per byte,
    // w = 65536 × opacity; a full weight copies.
    void mergeFrom(const CLinearBitmap& src, double opacity);
    void mergeFromArea(const CLinearBitmap& src, double opacity, const CRectangleInt& area);
    // Bytes above 150 lose 4, bytes above 80 lose 70.
    void fadeOut();

    // ---- Rectangles ----
    void drawFilledRect(const CRectangleInt& rect, const CColor* ramp, int shade, double opacity) const;
    // The weight (0 to 255) drawFilledRect blends the ramp's colour with; 255 stores it, so that
    // nothing of what lay below stays.
    static int getFillWeight(const CColor* ramp, double opacity);
    // XOR of the fourth byte with m3 and of R, G, B with m0, m1, m2; the double is unused.
    void drawInvertedRect(const CRectangleInt& rect, unsigned char m3, unsigned char m0, unsigned char m1,
                          unsigned char m2, double) const;

    // ---- Spans with a 16-bit weight (inclusive ends; nothing for a reversed span) ----
    // These three store the colour at w >= 65536.
    void drawLineH(int x0, int x1, int y, int r, int g, int b, int w) const;
    void drawLineV(int x, int y0, int y1, int r, int g, int b, int w) const;
    // Row y0 + k takes rgb[3k .. 3k + 2].
    void drawLineVGrad(int x, int y0, int y1, const unsigned char* rgb, int w) const;
    // These two always blend: row y0 + k weighs w[k], or w0 + k × ((w1 - w0) / (y1 - y0)).
    void drawLineVOpacityGrad(int x, int y0, int y1, const unsigned char* rgb, const int* w) const;
    void drawLineVOpacityGrad2(int x, int y0, int y1, const unsigned char* rgb, int w0, int w1) const;

    // ---- Unclipped Bresenham lines: the start pixel is plotted, the end pixel only on the
    // raster's first or last column (x-major) or row (y-major) ----
    void drawLineFast(int x0, int y0, int x1, int y1, unsigned char r, unsigned char g, unsigned char b) const;
    // Blended with a 23-bit weight.
    void drawLineFast(int x0, int y0, int x1, int y1, int r, int g, int b, int w) const;

    // ---- Image layers ----
    // The layer's drawing position at (x, y), resampled bilinearly from its own scale to the
    // visual scale; fullStrength ignores both opacities.
    void drawImageLayer(CImageLayer* layer, int x, int y, const CRectangleInt& clip, const CColor* ramp,
                        double opacity, bool fullStrength, double scale) const;
    // count draws of the layer along a row of tiles, at x, x + pitch, ..., with the bytes of
    // drawImageLayer at each: tiles that abut, drawn one to one, are blended as one span.
    void drawImageLayerTilesX(CImageLayer* layer, int x, int pitch, int count, int y, const CRectangleInt& clip,
                              const CColor* ramp, double opacity, bool fullStrength, double scale) const;

    // ---- Brush polylines ----
    void drawPolyLine(const CPoint* pts, int n, int xoff, int yoff, const CBrush* brush, const CRectangleInt& clip,
                      const CColor* ramp, int shade, double opacity);
    // The line drawer of the last brush polyline; null before the first.
    const CLineDrawer* getLineDrawer() const { return lineDrawer; }

    // ---- One-pixel polylines and curve fills (the call's opacity only) ----
    void drawPolyLineFast(const CPoint* pts, int n, int xoff, int yoff, const CRectangleInt& clip,
                          const CColor* ramp, int shade, double opacity) const;
    // One point per column from floor(xoff + x of point 0).
    void drawPolyLineFastPerPixel(const CPoint* pts, int n, int xoff, int yoff, const CRectangleInt& clip,
                                  const CColor* ramp, int shade, double opacity) const;
    void drawPolyLineFilled(const CPoint* pts, int n, int xoff, int yoff, const CRectangleInt& clip,
                            const CColor* ramp, int shade, double opacity, double height, double top,
                            double valueTop, double valueBottom, bool fixedColour, bool fillAbove) const;
    // Draws only with fixedColour.
    void drawPolyLineFilled2(const CPoint* pts1, const CPoint* pts2, int n, int xoff, int yoff,
                             const CRectangleInt& clip, const CColor* ramp, int shade, double opacity,
                             double height, double top, double valueTop, double valueBottom,
                             bool fixedColour) const;

    // The clip cut to the raster.
    CRectangleInt clipToRaster(const CRectangleInt& clip) const;

protected:
    // Sets the geometry of pixels that a derived raster owns.
    void setPixelMemory(unsigned char* memory, int w, int h);
    // Frees pool pixels this class took; a derived raster with its own memory never calls it.
    void freePoolPixels();

private:
    void assertInside(int x, int y, int w, int h) const;

    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    bool poolPixels = false;
    CLineDrawer* lineDrawer = nullptr;
};

} // namespace lumo
