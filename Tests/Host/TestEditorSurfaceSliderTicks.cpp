// The scale ticks beside the equalizer surface's slider bars on the product's editor, with slider
// mode and its hairline views (which the product leaves off) turned on in the product's own
// description: each bar has a ruler of ticks on either side.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "SurfaceEditorTest.h"

#include "SnapshotFolder.h"

#include <cstring>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

class EditorSurfaceSliderTicks : public SurfaceEditorTest {
protected:
    EditorSurfaceSliderTicks() : SurfaceEditorTest("dravel-surface-slider-ticks", DRAVEL_TEST_SURFACE_SLIDER_BUNDLE) { }
    static std::string hairlines(int k) { return std::string(SurfacePath) + ".hairlines#+" + std::to_string(k); }
    // Hides or shows ruler1 or ruler2 of every bar.
    void showRulers(const char* ruler, bool shown)
    {
        auto set = fixtureEntry<DravelProductSetProc>(DRAVEL_PRODUCT_SET);
        ASSERT_NE(set, nullptr);
        for (int k = 0; k < band(0).pointCount; ++k)
            ASSERT_TRUE(set(session->instance()->editor(), (hairlines(k) + "." + ruler).c_str(), "is-hidden",
                            shown ? "false" : "true"));
        session->advanceFrames(2);
    }
};

// What each ruler of a bar draws is what goes when it is hidden: ticks on rows all down the bar,
// ruler1's left of the bar and ruler2's right of it, within ten units, and nothing elsewhere.
TEST_F(EditorSurfaceSliderTicks, EachBarHasTicksOnBothSides)
{
    run({"move " + restPoint(), "frames 2"});
    const int bars = band(0).pointCount;
    ASSERT_EQ(bars, 5);
    const lumo::PixelSurface shown = picture();
    ASSERT_TRUE(shown.writePng(lumo::testsupport::snapshotPath("EqSurface", "slider-ticks.png")));
    for (const char* ruler : {"ruler1", "ruler2"}) {
        SCOPED_TRACE(ruler);
        const bool left = std::string(ruler) == "ruler1";
        ASSERT_NO_FATAL_FAILURE(showRulers(ruler, false));
        const lumo::PixelSurface hidden = picture();
        ASSERT_NO_FATAL_FAILURE(showRulers(ruler, true));
        std::vector<Box> sides;
        for (int k = 0; k < bars; ++k) {
            const Box bar = viewBox(hairlines(k).c_str());
            ASSERT_GT(bar.height, 0);
            sides.push_back(Box{left ? bar.left - 10.0 : bar.left + bar.width, bar.top, 10.0, bar.height});
        }
        int elsewhere = 0;
        std::vector<int> rows(static_cast<size_t>(bars), 0);
        for (int y = 0; y < shown.height(); ++y) {
            std::vector<bool> marked(static_cast<size_t>(bars), false);
            for (int x = 0; x < shown.width(); ++x) {
                if (std::memcmp(shown.pixelAt(x, y), hidden.pixelAt(x, y), 3) == 0)
                    continue;
                bool inSide = false;
                for (int k = 0; k < bars; ++k)
                    if (sides[static_cast<size_t>(k)].holds(x, y, scale)) {
                        marked[static_cast<size_t>(k)] = inSide = true;
                    }
                elsewhere += inSide ? 0 : 1;
            }
            for (int k = 0; k < bars; ++k)
                rows[static_cast<size_t>(k)] += marked[static_cast<size_t>(k)] ? 1 : 0;
        }
        EXPECT_EQ(elsewhere, 0);
        // A tick a dB from -9 to 9 dB.
        for (int k = 0; k < bars; ++k)
            EXPECT_GE(rows[static_cast<size_t>(k)], 15) << "bar " << k;
    }
    EXPECT_EQ(changedPixels(shown, picture(), mainwindow::EqDisplay, scale), 0) << "both shown again";
}

} // namespace
} // namespace dravelhost::test
