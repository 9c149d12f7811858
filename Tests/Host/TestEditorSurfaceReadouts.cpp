// The frame band under the product's equalizer: its three editable read-outs follow the band the
// equalizer's selection parameter names, and the sweep's unit labels and channel-group list are
// where the surface looks for them.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductControlsTest.h"
#include "bundle/ProductProbe.h"

#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

constexpr const char* SurfaceReadoutsSurface = "ui.main-window.eq-display.main-container.cs-container.control-surface";
constexpr const char* SurfaceReadoutsBand = "ui.main-window.band-frame";

class EditorSurfaceReadouts : public ProductControlsTest {
protected:
    EditorSurfaceReadouts() : ProductControlsTest("dravel-surface-readouts", DRAVEL_TEST_PRODUCT_PROBE_BUNDLE) { }

    std::string attr(const std::string& path, const char* name)
    {
        char text[256] = "";
        auto probe = fixtureEntry<DravelProductAttrProc>(DRAVEL_PRODUCT_ATTR);
        EXPECT_TRUE(probe != nullptr && probe(session->instance()->editor(), path.c_str(), name, text, sizeof text))
            << path << " " << name;
        return text;
    }
    // The band selection as the surface's click on a band would write it: index + 1, 0 for none.
    void selectBand(int plusOne)
    {
        auto set = fixtureEntry<DravelProductSetParamRealProc>(DRAVEL_PRODUCT_SET_PARAM_REAL);
        const std::string path = std::string(SurfaceReadoutsSurface) + ".group1.ui-param-sel";
        ASSERT_TRUE(set != nullptr && set(session->instance()->editor(), path.c_str(), plusOne)) << plusOne;
        session->advanceFrames(2);
    }
    std::vector<std::string> elements()
    {
        std::vector<std::string> out;
        for (const char* readout : {"freq", "gain", "bw"})
            out.push_back(attr(std::string(SurfaceReadoutsBand) + "." + readout, "element"));
        return out;
    }
};

TEST_F(EditorSurfaceReadouts, ReadoutsFollowTheSelectedBand)
{
    using Elements = std::vector<std::string>;
    // Nothing selected at first: no band behind the read-outs.
    EXPECT_EQ(elements(), (Elements{"-1", "-1", "-1"}));
    struct Step {
        int selection;
        const char* element;
    };
    const std::vector<Step> steps = {{3, "2"}, {1, "0"}, {5, "4"}, {0, "-1"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.selection);
        selectBand(step.selection);
        EXPECT_EQ(elements(), (Elements{step.element, step.element, step.element}));
    }
}

TEST_F(EditorSurfaceReadouts, SweepFindsItsLabelsAndGroupList)
{
    // The unit labels the sweep retitles are the frame band's, holding the units at rest.
    const std::string surface = SurfaceReadoutsSurface;
    EXPECT_EQ(attr(std::string(SurfaceReadoutsBand) + ".x-descr", "title"), "Hz");
    EXPECT_EQ(attr(std::string(SurfaceReadoutsBand) + ".y-descr", "title"), "dB");
    EXPECT_EQ(attr(surface + ".temp-point-audio-groups", "routing-label-mode"), "active-groups-with-channels");
    EXPECT_EQ(attr(surface, "temp-point-filter-mode"), "10");
}

} // namespace
} // namespace dravelhost::test
