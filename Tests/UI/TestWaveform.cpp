// The scrolling waveform: whole steps and the jump past half a span, slots dropped as they
// scroll out, the polyline's points, column mode's columns, repeats and silence with the
// rebuild while little is silent, pixels of columns and half-second markers drawn through the
// view's service into two sectors, and the degenerate settings that prepare and draw nothing.
#include "BrushTestSupport.h"
#include "CWaveform.h"
#include "PixelCompare.h"
#include "ViewTestSupport.h"

#include <cmath>

namespace lumo::viewtest {
namespace {

using uitest::samePixels;

const char* const WaveformSuite = "Waveform";

// Span 2 s over 200 pixels (0.01 s a pixel), 50 steps a second (2 pixels a step).
void configure(CWaveform& wave)
{
    wave.span = 2.0;
    wave.stepRate = 50.0;
    wave.delay = 0.0;
    wave.silenceFrom = 100.0;
}

// One slot in the middle of every pixel's time from 0 to 2 s; slot k spans −0.5 + k/400 to
// 0.25 above it.
void fillSlots(CWaveform& wave)
{
    for (int k = 0; k < 200; ++k) {
        CWaveform::CWaveformElement& e = wave.addSlot(k * 0.01 + 0.005).add();
        e.minimum = -0.5 + k / 400.0;
        e.maximum = e.minimum + 0.25;
    }
}

class Waveform : public ViewTest {};

TEST_F(Waveform, ScrollingInWholeStepsAndJumpingPastHalfASpan)
{
    CWaveform wave;
    configure(wave);
    const CRectangle rect(10, 20, 200, 80);
    wave.prepareDraw(rect, false, 0.0);
    EXPECT_EQ(wave.getWidth(), 200);
    EXPECT_EQ(wave.getScrollTime(), 0.0);
    // 0.03 s is one and a half steps: one step of 2 pixels, 0.02 s.
    wave.prepareDraw(rect, false, 0.03);
    EXPECT_NEAR(wave.getScrollTime(), 0.02, 1e-15);
    wave.prepareDraw(rect, false, 0.035);
    EXPECT_NEAR(wave.getScrollTime(), 0.02, 1e-15);
    // A clock going back does not scroll.
    wave.prepareDraw(rect, false, 0.0);
    EXPECT_NEAR(wave.getScrollTime(), 0.02, 1e-15);
    // 1.5 s on is more than half the span: the picture restarts at now.
    wave.prepareDraw(rect, false, 1.52);
    EXPECT_EQ(wave.getScrollTime(), 1.52);

    // Slots left of the picture (less one pixel's time) go.
    fillSlots(wave);
    wave.prepareDraw(rect, false, 2.5);
    EXPECT_EQ(wave.getScrollTime(), 2.5);
    ASSERT_FALSE(wave.getSlots().isEmpty());
    EXPECT_GE(wave.getSlots().begin().key(), 2.5 - 2.0 * (1.0 + 1.0 / 200.0));
    EXPECT_EQ(wave.getSlots().getCount(), 200 - 49);
}

TEST_F(Waveform, ThePolylineHasAPointPerSlotUpToTheFirstBeyondTheEnd)
{
    CWaveform wave;
    configure(wave);
    wave.delay = 0.5;
    fillSlots(wave);
    const CRectangle rect(10, 20, 200, 80);
    wave.prepareDraw(rect, false, 2.0);
    // The end time is 1.5 s: slots up to 1.505 s, the first beyond it included.
    ASSERT_EQ(wave.getPointCount(), 151);
    for (int k : {0, 75, 150}) {
        SCOPED_TRACE(k);
        const double f = 1.0 - (1.5 - (k * 0.01 + 0.005)) / 2.0;
        EXPECT_DOUBLE_EQ(wave.getPoint(k).x, 200.0 * f + 10.0);
        EXPECT_DOUBLE_EQ(wave.getPoint(k).y, (1.0 - (-0.5 + k / 400.0)) * 80.0 + 20.0);
    }
}

TEST_F(Waveform, ColumnsMarkersAndTheirPixels)
{
    CView* root = makeRoot("root", 256, 256);
    ASSERT_NE(root, nullptr);
    CView* view = makeView(root, "wave", {{"placement", "overlay"}, {"width", "256"}, {"height", "128"}});
    ASSERT_NE(view, nullptr);
    drain(root);

    CWaveform wave;
    configure(wave);
    fillSlots(wave);
    const CRectangle rect(10, 20, 200, 80);
    wave.prepareDraw(rect, true, 2.0);
    ASSERT_TRUE(wave.hasColumns());
    EXPECT_EQ(wave.getColumnCapacity(), 201);
    // M = 60 and H = 40: shown column i holds slot i.
    for (int i : {0, 1, 100, 199}) {
        SCOPED_TRACE(i);
        const double low = -0.5 + i / 400.0;
        EXPECT_EQ(wave.getShownColumn(i).top, static_cast<int>(std::floor(low * 40.0 + 60.0)));
        EXPECT_EQ(wave.getShownColumn(i).bottom, static_cast<int>(std::floor((low + 0.25) * 40.0 + 60.0)));
    }

    CColor ramp, marker;
    ramp.assignConstant(200);
    marker.assignConstant(100);
    auto brush = uitest::makeBrush(1.0, 4);
    for (int column = 0; column < 2; ++column) {
        SCOPED_TRACE(column);
        auto sector = makeSector(column, 0);
        ASSERT_TRUE(view->getIsPrepareDraw(column + 1));
        view->drawWaveform(*sector, rect, wave, brush.get(), &ramp, 255, &marker, 255, true);
        auto expected = makeSector(column, 0);
        CLinearBitmap& e = expected->getDrawingRaster();
        auto line = [&](int x, int y0, int y1, unsigned char grey) {
            x -= column * 128;
            if (x >= 0 && x < 128)
                forPixels(e, x, y0, 1, y1 - y0 + 1, [grey](unsigned char* p) { p[0] = p[1] = p[2] = grey; });
        };
        // Markers on every half second of the scroll time, at 10, 60, 110, 160 and 210.
        for (int x : {10, 60, 110, 160, 210})
            line(x, 20, 100, 100);
        for (int i = 0; i < 200; ++i) {
            const double low = -0.5 + i / 400.0;
            line(10 + i, static_cast<int>(std::floor(low * 40.0 + 60.0)),
                 static_cast<int>(std::floor((low + 0.25) * 40.0 + 60.0)), 200);
        }
        EXPECT_TRUE(samePixels(sector->getDrawingRaster(), e));
        writeSnapshot(WaveformSuite, "columns-" + std::to_string(column), sector->getDrawingRaster());
        // Without a brush the service draws nothing.
        auto untouched = makeSector(column, 0);
        CLinearBitmap before;
        copyRaster(untouched->getDrawingRaster(), before);
        view->drawWaveform(*untouched, rect, wave, nullptr, &ramp, 255, &marker, 255, true);
        EXPECT_TRUE(samePixels(untouched->getDrawingRaster(), before));
    }
}

TEST_F(Waveform, EmptyColumnsRepeatOrFallSilentAndShortSilenceRebuilds)
{
    CWaveform wave;
    configure(wave);
    // Slots end 0.1 s before the end time 2.0; silence counts from there.
    for (int k = 0; k < 190; ++k)
        wave.addSlot(k * 0.01 + 0.005).add().minimum = -0.25;
    wave.silenceFrom = 1.9;
    const CRectangle rect(0, 0, 200, 80);
    wave.prepareDraw(rect, true, 2.0);
    EXPECT_EQ(wave.getEmptyColumns(), 10);
    for (int i = 190; i < 200; ++i)
        EXPECT_EQ(wave.getShownColumn(i).top, 40) << i;
    EXPECT_EQ(wave.getShownColumn(189).top, 30);
    // Fewer than 50 silent columns: the next frame rebuilds, and a late slot still appears.
    wave.addSlot(1.985).add().minimum = -0.5;
    wave.prepareDraw(rect, true, 2.0);
    EXPECT_EQ(wave.getShownColumn(198).top, 20);
    EXPECT_EQ(wave.getEmptyColumns(), 1);

    // Before silenceFrom an empty column repeats the one on its left.
    CWaveform gaps;
    configure(gaps);
    gaps.addSlot(1.505).add().minimum = -0.75;
    gaps.prepareDraw(rect, true, 2.0);
    EXPECT_EQ(gaps.getShownColumn(150).top, 10);
    EXPECT_EQ(gaps.getShownColumn(199).top, 10);
    EXPECT_EQ(gaps.getShownColumn(100).top, 40);
}

TEST_F(Waveform, DegenerateSettingsPrepareAndDrawNothing)
{
    struct Case {
        const char* name;
        double span, stepRate, width;
    };
    for (const Case& c : {Case{"no width", 2.0, 50.0, 0.5}, Case{"no span", 0.0, 50.0, 200.0},
                          Case{"negative span", -2.0, 50.0, 200.0}, Case{"no step rate", 2.0, 0.0, 200.0}}) {
        SCOPED_TRACE(c.name);
        CWaveform wave;
        configure(wave);
        wave.span = c.span;
        wave.stepRate = c.stepRate;
        fillSlots(wave);
        const CRectangle rect(0, 0, c.width, 80);
        wave.prepareDraw(rect, true, 5.0);
        wave.prepareDraw(rect, false, 5.0);
        EXPECT_EQ(wave.getScrollTime(), 0.0);
        EXPECT_FALSE(wave.hasColumns());
        EXPECT_EQ(wave.getPointCount(), 0);
        auto sector = makeSector(0, 0);
        CLinearBitmap before;
        copyRaster(sector->getDrawingRaster(), before);
        CColor ramp;
        ramp.assignConstant(200);
        wave.drawWaveform(rect, &sector->getDrawingRaster(), 0, 0, CRectangleInt{0, 0, 128, 128}, &ramp, 255, 1.0,
                          &ramp, 255, nullptr, true);
        EXPECT_TRUE(samePixels(sector->getDrawingRaster(), before));
    }
}

} // namespace
} // namespace lumo::viewtest
