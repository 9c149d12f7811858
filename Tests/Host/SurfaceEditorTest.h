// The product's editor with its equalizer surface driven by injected input, as a user drags it:
// the bands read back as the editor and the engine hold them, the saved state, the pictures and
// the surface's read-out attributes.
#pragma once

// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductControlsTest.h"

#include "bundle/ProductProbe.h"
#include "bundle/SurfaceProbe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace dravelhost::test {

// The equalizer's axes: frequency logarithmic from 20 to 16000 Hz, gain linear from -9 to +9 dB.
constexpr double SurfaceMinFreq = 20.0, SurfaceMaxFreq = 16000.0;
constexpr double SurfaceMinGainDb = -9.0, SurfaceMaxGainDb = 9.0;
constexpr const char* SurfacePath = "ui.main-window.eq-display.main-container.cs-container.control-surface";

class SurfaceEditorTest : public ProductControlsTest {
protected:
    explicit SurfaceEditorTest(const char* prefsName, const char* bundle = DRAVEL_TEST_PRODUCT_PROBE_BUNDLE)
        : ProductControlsTest(prefsName, bundle)
    {
    }

    DravelSurfaceBandState band(int index)
    {
        DravelSurfaceBandState state;
        auto probe = fixtureEntry<DravelSurfaceBandProc>(DRAVEL_SURFACE_BAND);
        EXPECT_TRUE(probe != nullptr && probe(session->instance()->editor(), index, &state));
        return state;
    }
    DravelSurfaceGroupState group(int index, int channelGroup = -1)
    {
        DravelSurfaceGroupState state;
        auto probe = fixtureEntry<DravelSurfaceGroupProc>(DRAVEL_SURFACE_GROUP);
        EXPECT_TRUE(probe != nullptr && probe(session->instance()->editor(), index, channelGroup, &state));
        EXPECT_EQ(state.found, 1) << index;
        return state;
    }
    // Band `index`'s value of "eq-params.<what>" as the engine stores it (channel group 0), after
    // a short block of silence has taken in what the editor sent.
    double engine(const char* what, int index)
    {
        takeIn();
        double value = -1.0;
        auto probe = fixtureEntry<DravelSurfaceEngineValueProc>(DRAVEL_SURFACE_ENGINE_VALUE);
        EXPECT_TRUE(probe != nullptr && probe(session->instance()->parameters(), what, index, 0, &value)) << what;
        return value;
    }
    // One block of silence through the instance: the audio side applies what the editor sent.
    void takeIn()
    {
        float in[2][SilentBlock] = {}, out[2][SilentBlock] = {};
        float* inputs[] = {in[0], in[1]};
        float* outputs[] = {out[0], out[1]};
        EXPECT_TRUE(session->instance()->process(inputs, outputs, SilentBlock));
        ++silentBlocks;
    }
    static constexpr int SilentBlock = 64;
    // The blocks of silence the instance has run so far.
    int silentBlocks = 0;
    // The engine's gain of the band in dB (it stores a factor).
    double engineGainDb(int index) { return 20.0 * std::log10(engine("gain", index)); }
    bool write(const char* what, int index, double value)
    {
        auto probe = fixtureEntry<DravelSurfaceWriteProc>(DRAVEL_SURFACE_WRITE);
        return probe != nullptr && probe(session->instance()->editor(), what, index, value);
    }
    std::string attr(const char* path, const char* name)
    {
        char text[256] = "";
        auto probe = fixtureEntry<DravelProductAttrProc>(DRAVEL_PRODUCT_ATTR);
        EXPECT_TRUE(probe != nullptr && probe(session->instance()->editor(), path, name, text, sizeof text))
            << path << " " << name;
        return text;
    }
    std::string surfaceAttr(const char* name) { return attr(SurfacePath, name); }
    // The layout box of the view at that path, in units from the main window's top-left.
    Box viewBox(const char* path)
    {
        double rect[4] = {};
        auto probe = fixtureEntry<DravelSurfaceViewRectProc>(DRAVEL_SURFACE_VIEW_RECT);
        EXPECT_TRUE(probe != nullptr && probe(session->instance()->editor(), path, rect)) << path;
        return Box{rect[0] / scale, rect[1] / scale, rect[2] / scale, rect[3] / scale};
    }
    static std::string at(double x, double y)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%g %g", x, y);
        return text;
    }
    // Where band `index`'s marker is drawn, in units.
    void markerOf(int index, double& x, double& y)
    {
        const DravelSurfaceBandState state = band(index);
        EXPECT_EQ(state.found, 1) << index;
        x = (state.surfaceX + state.markerX) / scale;
        y = (state.surfaceY + state.markerY) / scale;
    }
    // Units of height per dB on the gain axis.
    double unitsPerDb()
    {
        const DravelSurfaceBandState state = band(0);
        return state.areaHeight / scale / (SurfaceMaxGainDb - SurfaceMinGainDb);
    }
    void restAndSettle()
    {
        run({"move " + restPoint(), "frames 2"});
        // Past the unhold time, so that the layers read the engine's values back.
        session->advanceMs(300);
        session->advanceFrames(2);
    }
    std::vector<unsigned char> savedState()
    {
        std::vector<unsigned char> bytes;
        EXPECT_TRUE(session->instance()->saveState(bytes)) << session->instance()->error();
        return bytes;
    }

    // A picture's pixel at a point in units.
    const unsigned char* pixel(const lumo::PixelSurface& picture, double x, double y)
    {
        return picture.pixelAt(static_cast<int>(std::lround(x * scale)), static_cast<int>(std::lround(y * scale)));
    }
    static int difference(const unsigned char* a, const unsigned char* b)
    {
        return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
    }
    // The pixels of the box that stand out from its top-left corner: a label's box holds text.
    int inked(const lumo::PixelSurface& shown, const Box& box)
    {
        const unsigned char* ground = pixel(shown, box.left, box.top);
        int count = 0;
        for (double y = box.top; y < box.top + box.height; y += 1.0 / scale)
            for (double x = box.left; x < box.left + box.width; x += 1.0 / scale)
                count += difference(pixel(shown, x, y), ground) > 40 ? 1 : 0;
        return count;
    }
    // A band marker is drawn centred on (x, y): a disc of one colour around it, on something
    // else twelve units above and below it (beyond its selection ring).
    bool markerDrawnAt(const lumo::PixelSurface& picture, double x, double y)
    {
        const unsigned char* centre = pixel(picture, x, y);
        for (const auto& [dx, dy] : {std::pair{-2.0, 0.0}, std::pair{2.0, 0.0}, std::pair{0.0, -2.0}, std::pair{0.0, 2.0}})
            if (difference(centre, pixel(picture, x + dx, y + dy)) > 12)
                return false;
        return difference(centre, pixel(picture, x, y - 12.0)) > 24 && difference(centre, pixel(picture, x, y + 12.0)) > 24;
    }
};

} // namespace dravelhost::test
