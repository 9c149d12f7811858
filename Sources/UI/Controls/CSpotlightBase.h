#pragma once
// The global light ("ui:spotlight-base"): laid over other views, it brightens what lies below it
// toward a light colour with a bell-shaped spot. The weight at distance d from the centre is a
// rational approximation of e^(−(1.5 d / radius)²): 1 at the centre, about 0.37 at two thirds
// of the radius, 0 from about 2.29 radii on.
//
// "brightness", "color" (a palette colour, shade 255 is the light) and "use-window-size-center"
// are read once in init. The centre ("center-x", "center-y", plus "offset-x", "offset-y") and
// "radius" follow every layout: a text ending in "%" is a share (of the window's or the view's
// size for the centre, of the view's position for the offsets, of the larger side for the
// radius), anything else unscaled pixels. The draw opacity plays no part.
//
// The weights follow the layout, the centre, the radius and the strength alone, so they are
// kept per sector of the window, made by the thread that first draws the sector and dropped by
// prepareDraw (on the UI thread, before any sector is drawn) when any of those changed. A sector
// is drawn by one thread at a time, so sectors may be drawn on several threads at once. Without a
// light or with a radius that is not positive nothing is drawn.
#include "CRectangleInt.h"
#include "CView.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lumo {

class CSpotlightBase : public CView {
public:
    static constexpr const char* Tag = "ui:spotlight-base";
    // The approximation's constants.
    static constexpr double A = 11.768513091756;
    static constexpr double B = 5.82967906616499;
    static constexpr double C = 10.6368849774454;
    // Weights are 1.15 fixed point.
    static constexpr int FullWeight = 32768;

    static CObject* create();

    long init() override;
    long handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip) override;
    bool prepareDraw() override;
    void draw(const CSector& sector) const override;

    // The weight of a pixel at distance d from the centre, in 1.15 fixed point, kept within
    // −FullWeight … FullWeight; 0 without a usable radius.
    int getWeight(double d) const;

    double getBrightness() const { return brightness; }
    double getCenterX() const { return centerX; }
    double getCenterY() const { return centerY; }
    double getRadius() const { return radius; }
    const CColor* getSpotColor() const { return spotColor; }
    bool getUseWindowSizeCenter() const { return useWindowSizeCenter; }

protected:
    // A share of base for a percentage, else scaled pixels.
    double readLength(const char* attribute, double base) const;

    double brightness = 0.0;
    double centerX = 0.0;
    double centerY = 0.0;
    const CColor* spotColor = nullptr;
    double radius = 0.0;
    bool useWindowSizeCenter = false;

private:
    // The weights of the view's pixels in one sector (area, sector-local), row after row. They
    // are kept in 16 bits, which halves what every redraw reads, unless one is the full +32768.
    struct CWeightBlock {
        CRectangleInt area;
        std::unique_ptr<int16_t[]> narrow;
        std::unique_ptr<int[]> wide;
    };
    // What the kept weights were made for.
    struct CWeightKey {
        double left = 0.0, top = 0.0, centerX = 0.0, centerY = 0.0, radius = 0.0, strength = 0.0;
        int columns = 0, rows = 0;
        bool operator==(const CWeightKey&) const = default;
    };
    const CWeightBlock* getWeightBlock(const CSector& sector) const;

    CWeightKey weightKey;
    // One entry per sector of the window, row after row; each made on first use.
    mutable std::vector<std::unique_ptr<CWeightBlock>> weightBlocks;
};

} // namespace lumo
