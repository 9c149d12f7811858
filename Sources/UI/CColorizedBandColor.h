#pragma once
// The colour ramp of one colorized filter band: the band colour's hue applied as a rotation of a
// theme colour (the "modifier"), whose saturation, brightness and opacity stay, so that every band
// has a hue of its own while all keep the theme's look. Without a modifier the band colour itself
// is used, brought to unit perceived brightness when asked.
//
// assign is cached on its inputs: the same band colour (within 2^-52 per channel), the same
// modifier at the same change serial and the same flag leave the ramp alone, so callers may
// assign every frame. A modifier must outlive the band colour or be replaced before it goes.
//
// Value-like; UI thread only.
#include "CColor.h"
#include "DoubleEpsilon.h"

#include <cstdint>

namespace lumo {

class CColorizedBandColor {
public:
    // Inputs closer than this to the cached ones are the same.
    static constexpr double CacheEpsilon = DoubleEpsilon;
    // Perceived brightness at or below this counts as black, which has no brightened form.
    static constexpr double BlackLuminance = 1e-12;

    // Rebuilds the ramp from the band colour and the modifier (may be null) unless the inputs
    // equal the cached ones.
    void assign(const CColor::CColorRGB& rgb, const CColor* modifier, bool optimise);
    // Divides the channels by L = (0.299 R^2.2 + 0.587 G^2.2 + 0.114 B^2.2)^(1/2.2) and clamps
    // them to 0..1; black (L <= BlackLuminance) is left as it is.
    static void optimizeColor(CColor::CColorRGB& c);

    const CColor& getColor() const { return color; }
    CColor& getColor() { return color; }

private:
    CColor color;
    const CColor* cachedModifier = nullptr; // not owned
    uint32_t cachedModifierRevision = 0;
    bool cachedOptimise = false;
    CColor::CColorRGB cachedInput;
    bool isCached = false;
};

} // namespace lumo
