/*
 * Builds the shade ramps of one colour and moves them to and from a stream. update compares the
 * new values with the stored ones and refills the ramps only on a difference; getColor then picks
 * a ramp by position. The values travel in the stream together with the ramps, so a record read
 * back is not rebuilt when the colour asks for the same values. readFromStream and writeToStream
 * must keep the same order of fields.
 */
#include "CDynamicColorData.h"

#include "CInputStream.h"
#include "COutputStream.h"
#include "DoubleEpsilon.h"
#include "ErrorCodes.h"
#include "NumericHelpers.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CDynamicColorData")

namespace lumo {

namespace {

struct Channels {
    int r, g, b;
};

// An unset tone (-1) reads as white.
Channels channelsOf(int tone)
{
    // With -1 all bits are set, so each masked channel is 255; 0x204060 gives 32, 64 and 96.
    return {(tone >> 16) & 0xFF, (tone >> 8) & 0xFF, tone & 0xFF};
}

Channels mix(const Channels& from, const Channels& to, double weight)
{
    // Weight 0 gives a and weight 1 gives b: from 100 to 200 at 0.25 the channel is 125.
    auto channel = [weight](int a, int b) { return roundToIntSaturated(a + (b - a) * weight); };
    return {channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b)};
}

bool same(double a, double b)
{
    return std::fabs(a - b) <= DoubleEpsilon;
}

} // namespace

CDynamicColorData::CDynamicColorData(int rampCount, bool hoverable)
{
    setRampCount(rampCount < 0 ? 0 : rampCount > MaxRamps ? MaxRamps : rampCount);
    if (hoverable)
        hoverRamp = new CColor;
}

CDynamicColorData::~CDynamicColorData() = default;

void CDynamicColorData::setRampCount(int count)
{
    // The old ramps are replaced, not reused, so pointers taken from getColor or getRamp do not
    // outlive this call.
    ramps.clear();
    for (int i = 0; i < count; ++i)
        ramps.add() = new CColor;
}

bool CDynamicColorData::update(double newBrightness, double newContrast, double newOpacity, int newTone, int newTone2,
    int newTone3)
{
    const int n = ramps.getCount();
    if (n == 0)
        return false;
    // A new record holds -1 for contrast and opacity, outside the 0 to 1 that the palette's theme
    // check accepts, so the first update with accepted values does build the ramps.
    if (same(brightness, newBrightness) && same(contrast, newContrast) && same(opacity, newOpacity) && tone == newTone
        && tone2 == newTone2 && tone3 == newTone3)
        return false;
    brightness = newBrightness;
    contrast = newContrast;
    opacity = newOpacity;
    tone = newTone;
    tone2 = newTone2;
    tone3 = newTone3;

    const Channels first = channelsOf(tone);
    const Channels second = channelsOf(tone2);
    const Channels third = channelsOf(tone3);
    for (int i = 0; i < n; ++i) {
        Channels c = first;
        // A single ramp takes the first tone as it is; the test also keeps n - 1 from being a zero
        // divisor.
        if (n >= 2) {
            const double x = static_cast<double>(i) / (n - 1);
            // With three tones the second sits in the middle. Five ramps have x = 0, 0.25, 0.5,
            // 0.75 and 1, giving the first tone, halfway to the second, the second, halfway to the
            // third, and the third.
            if (tone3 == -1)
                c = mix(first, second, x);
            else
                c = x < 0.5 ? mix(first, second, 2 * x) : mix(second, third, 2 * (x - 0.5));
        }
        ramps[i]->assign(c.r, c.g, c.b, contrast, opacity, brightness);
    }
    // Built from the first tone alone, even for a gradient.
    if (hoverRamp.get() != nullptr)
        hoverRamp->assign(first.r, first.g, first.b, contrast, opacity, brightness + HoverBrightness);
    return true;
}

const CColor* CDynamicColorData::getColor(double position) const
{
    const int n = ramps.getCount();
    if (n == 0)
        return nullptr;
    // With five ramps, position 0.6 gives 2.4 and so ramp 2. Position 1.2 gives 4.8, rounded to 5,
    // which is outside and falls to ramp 0, not to the last ramp.
    const int k = roundToIntSaturated(position * (n - 1));
    return ramps[k < 0 || k >= n ? 0 : k].get();
}

long CDynamicColorData::readFromStream(CInputStream& stream)
{
    // Each read runs only if those before it succeeded, so the first error is the one passed on.
    long error = stream.readDouble(brightness);
    if (error == 0)
        error = stream.readDouble(contrast);
    if (error == 0)
        error = stream.readDouble(opacity);
    if (error == 0)
        error = stream.readInt32(tone);
    if (error == 0)
        error = stream.readInt32(tone2);
    if (error == 0)
        error = stream.readInt32(tone3);
    int count = 0;
    if (error == 0 && (error = stream.readInt32(count)) == 0 && (count < 0 || count > MaxRamps))
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CDynamicColorData_readFromStream_BadRampCount Ramp count %1 out of range (0 to 256).",
            CString::itos(count));
    // The stream decides the ramp count, whatever the constructor was given; the palette compares
    // it with the colour's gradient size before handing the record out.
    if (error == 0)
        setRampCount(count);
    for (int i = 0; i < count && error == 0; ++i)
        error = ramps[i]->readFromStream(stream);
    unsigned char hasHover = 0;
    if (error == 0 && (error = stream.read(&hasHover, 1)) == 0) {
        // The flag also decides whether the record is hoverable from now on: 0 drops a hover ramp
        // that was there.
        if (hasHover == 0)
            hoverRamp.reset();
        else {
            if (hoverRamp.get() == nullptr)
                hoverRamp = new CColor;
            error = hoverRamp->readFromStream(stream);
        }
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CDynamicColorData::writeToStream(COutputStream& stream) const
{
    long error = stream.writeDouble(brightness);
    if (error == 0)
        error = stream.writeDouble(contrast);
    if (error == 0)
        error = stream.writeDouble(opacity);
    if (error == 0)
        error = stream.writeInt32(tone);
    if (error == 0)
        error = stream.writeInt32(tone2);
    if (error == 0)
        error = stream.writeInt32(tone3);
    if (error == 0)
        error = stream.writeInt32(ramps.getCount());
    for (int i = 0; i < ramps.getCount() && error == 0; ++i)
        error = ramps[i]->writeToStream(stream);
    // The flag is written even without a hover ramp, because the reader expects the byte in either
    // case.
    const unsigned char hasHover = hoverRamp.get() != nullptr ? 1 : 0;
    if (error == 0)
        error = stream.write(&hasHover, 1);
    if (error == 0 && hasHover != 0)
        error = hoverRamp->writeToStream(stream);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
