#pragma once
// The numbers of one themable colour (up to three tones, brightness, contrast, opacity) and the
// ramps built from them: one ramp per gradient step, and a lighter hover ramp when the colour is
// hoverable. The dynamic palette owns every record, keyed by colour name, and keeps them in its
// cache in the stream form below so that an editor opens without rebuilding the Lab ramps.
//
// Stream form, little-endian: float64 brightness, contrast, opacity; int32 tone, tone2, tone3
// (0xRRGGBB, -1 unset); int32 ramp count (0 to MaxRamps); the ramps (CColor stream form);
// uint8 has-hover; the hover ramp when has-hover is not 0.
//
// Ramps keep their addresses while the record lives, except across readFromStream, so views may
// hold pointers to them; a rebuild changes the shades in place.
#include "CColor.h"
#include "CInitArray.h"
#include "CPtrKeeper.h"

namespace lumo {

class CInputStream;
class COutputStream;

class CDynamicColorData {
public:
    // More steps than shades would make a gradient no finer, and a larger count in a stored
    // record can only be damage.
    static constexpr int MaxRamps = 256;
    // The hover ramp is this much lighter than ramp 0.
    static constexpr double HoverBrightness = 10.0;

    // rampCount empty ramps (clamped to 0 to MaxRamps) and, when hoverable, an empty hover ramp.
    CDynamicColorData(int rampCount, bool hoverable);
    ~CDynamicColorData();
    CDynamicColorData(const CDynamicColorData&) = delete;
    CDynamicColorData& operator=(const CDynamicColorData&) = delete;

    // Stores the values and rebuilds every ramp; false, with nothing changed, when each double
    // lies within the double epsilon of the stored one and the tones are equal. A record without
    // ramps stores nothing and answers false.
    bool update(double brightness, double contrast, double opacity, int tone, int tone2, int tone3);

    // Ramp round(position * (n - 1)); ramp 0 for a step outside the gradient; null for a record
    // without ramps (the palette answers its default ramp then).
    const CColor* getColor(double position) const;
    CColor* getRamp(int i) const { return ramps[i].get(); }
    int getRampCount() const { return ramps.getCount(); }
    // Null unless hoverable.
    const CColor* getHoverRamp() const { return hoverRamp.get(); }
    bool isHoverable() const { return hoverRamp.get() != nullptr; }

    double getBrightness() const { return brightness; }
    double getContrast() const { return contrast; }
    double getOpacity() const { return opacity; }
    int getTone(int i) const { return i == 0 ? tone : i == 1 ? tone2 : tone3; }

    // A failing read keeps what was read before it; a ramp count outside 0 to MaxRamps is refused
    // before any ramp is replaced.
    long readFromStream(CInputStream& stream);
    long writeToStream(COutputStream& stream) const;

private:
    void setRampCount(int count);

    double brightness = -1.0;
    double contrast = -1.0;
    double opacity = -1.0;
    int tone = -1;
    int tone2 = -1;
    int tone3 = -1;
    CInitArray<CPtrKeeper<CColor*>, 16> ramps;
    CPtrKeeper<CColor*> hoverRamp;
};

} // namespace lumo
