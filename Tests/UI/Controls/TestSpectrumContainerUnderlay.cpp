// The extra record's colour with "use-underlay": the import-colour param's element 0 in the
// channel group that "ui-param-spec-underlay-group" names (its value minus 1), 0 for none;
// without the attribute, the param's element 1; with it but no underlay param, a refusal.
#include "SpectrumSlotsFixture.h"

#include <cmath>

namespace lumo::bridgetest {
namespace {

class SpectrumContainerUnderlayTest : public SpectrumSlotsTest {
protected:
    // The underlay handle comes first: the colour handle's first report recolours at once, and
    // with "use-underlay" that needs the underlay param registered already.
    static std::vector<const char*> underlayHandles()
    {
        return {"ui-param-spec-underlay-group", "ui-param-import-color", "ui-param-import-slots"};
    }

    // Element 0 of the import colours differs per channel group (4, 6, 9), element 1 is 7.
    void colourGroups()
    {
        const int colours[] = {4, 6, 9};
        for (int group = 0; group < 3; ++group)
            ASSERT_EQ(writeRealIn("ui-param-import-color", 0, colours[group], group), "") << group;
        ASSERT_EQ(writeReal("ui-param-import-color", 1, 7.0), "");
        for (int group = 0; group < 3; ++group)
            ASSERT_EQ(roundedColour(group), colours[group]) << group;
    }

    int roundedColour(int group)
    {
        return static_cast<int>(std::lround(static_cast<double>(handleOf("ui-param-import-color")->getRealValue(0, group))));
    }
};

TEST_F(SpectrumContainerUnderlayTest, TheUnderlayGroupChoosesTheExtraRecordsColour)
{
    ASSERT_EQ(makeContainer(underlayHandles(), {{"use-underlay", "true"}},
                            {{"ui-param-import-color", {{"is-update-on-any-group", "true"}}}}),
              "");
    drain();
    ASSERT_NO_FATAL_FAILURE(colourGroups());
    // Underlay 0 is none: colour 0, not element 1 and not the current group's element 0.
    EXPECT_EQ(container->extraRecord.colorIndex, 0);
    EXPECT_EQ(container->mainRecord.colorIndex, 4);
    const struct {
        double underlay;
        int colour;
    } cases[] = {{3.0, 9}, {2.0, 6}, {1.0, 4}, {0.0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.underlay);
        ASSERT_EQ(writeReal("ui-param-spec-underlay-group", 0, c.underlay), "");
        EXPECT_EQ(container->extraRecord.colorIndex, c.colour);
        // The main record keeps the current group's colour.
        EXPECT_EQ(container->mainRecord.colorIndex, 4);
    }
    // A colour change in the underlay's group reaches the extra record when the colour handle
    // hears every group (a handle hears only its own group by default).
    ASSERT_EQ(writeReal("ui-param-spec-underlay-group", 0, 2.0), "");
    ASSERT_EQ(writeRealIn("ui-param-import-color", 0, 11.0, 1), "");
    EXPECT_EQ(container->extraRecord.colorIndex, 11);
}

TEST_F(SpectrumContainerUnderlayTest, WithoutTheAttributeTheExtraRecordTakesElementOne)
{
    ASSERT_EQ(makeContainer(underlayHandles()), "");
    drain();
    ASSERT_NO_FATAL_FAILURE(colourGroups());
    for (double underlay : {0.0, 3.0}) {
        SCOPED_TRACE(underlay);
        ASSERT_EQ(writeReal("ui-param-spec-underlay-group", 0, underlay), "");
        EXPECT_EQ(container->extraRecord.colorIndex, 7);
    }
}

// A description may list the colour handle before the underlay handle: each handle reports as it
// is made, so the colour's first report comes before the underlay param is registered. The
// container loads all the same and takes the underlay's colour once its handles are made.
TEST_F(SpectrumContainerUnderlayTest, TheHandlesMayComeInAnyOrder)
{
    ASSERT_EQ(makeContainer(underlayHandles(), {{"use-underlay", "true"}}), "");
    drain();
    ASSERT_NO_FATAL_FAILURE(colourGroups());
    ASSERT_EQ(writeReal("ui-param-spec-underlay-group", 0, 3.0), "");
    ASSERT_EQ(container->extraRecord.colorIndex, 9);
    container->release();
    container = nullptr;
    drain();

    const std::vector<const char*> colourFirst = {"ui-param-import-color", "ui-param-import-slots",
                                                  "ui-param-spec-underlay-group"};
    ASSERT_EQ(makeContainer(colourFirst, {{"use-underlay", "true"}}), "");
    drain();
    EXPECT_EQ(container->extraRecord.colorIndex, 9);
    EXPECT_EQ(container->mainRecord.colorIndex, 4);
    ASSERT_EQ(writeReal("ui-param-spec-underlay-group", 0, 2.0), "");
    EXPECT_EQ(container->extraRecord.colorIndex, 6);
}

// Recolouring refuses before it touches the import records or rebuilds anything: already when the
// colour handle first reports, and at every later recolouring.
TEST_F(SpectrumContainerUnderlayTest, UseUnderlayWithoutItsParamIsRefused)
{
    const std::string made = makeContainer({"ui-param-import-color", "ui-param-import-slots"}, {{"use-underlay", "true"}});
    EXPECT_NE(made.find("Unable to find underlay group UI parameter."), std::string::npos) << made;
    ASSERT_NE(container, nullptr);
    drain();
    const int records = container->importRecords.getCount();
    const int extraColour = container->extraRecord.colorIndex;
    const std::vector<std::string> lines =
        testsupport::errorLines(container->updateParamState(handleOf("ui-param-import-color"), 0, 0));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("Unable to find underlay group UI parameter."), std::string::npos) << lines[0];
    EXPECT_EQ(container->importRecords.getCount(), records);
    EXPECT_EQ(container->extraRecord.colorIndex, extraColour);
}

} // namespace
} // namespace lumo::bridgetest
