// The knob labels: where each value's label sits on the arc (the angle table and the double
// rounding), which values get labels, the rebuild when the scale list changes, and the
// background that small circles leave out.
#include "TestKnobFixture.h"

#include "CSector.h"
#include "CViewArea.h"
#include "PixelCompare.h"

#include <cmath>
#include <numbers>

namespace lumo::knobtest {
namespace {

// The labels of 7 values on an 80 × 70 view (18 × 12 labels, radius 38) lie at the angles
// −36°, 6°, ..., 216°: each offset is the label's centre there, rounded to a tenth and then to a
// whole number.
TEST(KnobLabelArithmetic, SevenValuesSpanTheArcInEqualSteps)
{
    const double degrees[] = {-36, 6, 48, 90, 132, 174, 216};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const double a = degrees[i] * std::numbers::pi / 180.0;
        double left = 0, top = 0;
        CKnobLabels::labelOffset(i, 7, 80, 70, 18, 12, 38, left, top);
        EXPECT_EQ(left, std::round(std::round(10.0 * (31.0 - std::cos(a) * 38.0)) / 10.0));
        EXPECT_EQ(top, std::round(std::round(10.0 * (29.0 - std::sin(a) * 38.0)) / 10.0));
    }
    double left = -1, top = -1;
    CKnobLabels::labelOffset(0, 7, 80, 70, 18, 12, 38, left, top);
    EXPECT_EQ(left, 0.0);
    EXPECT_EQ(top, 51.0);
    CKnobLabels::labelOffset(3, 7, 80, 70, 18, 12, 38, left, top);
    EXPECT_EQ(left, 31.0);
    EXPECT_EQ(top, -9.0);
    CKnobLabels::labelOffset(6, 7, 80, 70, 18, 12, 38, left, top);
    EXPECT_EQ(left, 62.0);
    EXPECT_EQ(top, 51.0);
}

// One value sits straight above the middle; an offset of 2.46 is 2.5 after the first rounding
// and 3 after the second.
TEST(KnobLabelArithmetic, OneValueSitsOnTopAndRoundingIsDouble)
{
    double left = 0, top = 0;
    CKnobLabels::labelOffset(0, 1, 80, 70, 18, 12, 38, left, top);
    EXPECT_EQ(left, 31.0);
    EXPECT_EQ(top, -9.0);
    CKnobLabels::labelOffset(1, 3, 18 + 4.92, 12 + 2 * 38 + 4.92, 18, 12, 38, left, top);
    EXPECT_EQ(left, 3.0);
    EXPECT_EQ(top, 3.0);
}

class KnobLabelsTest : public KnobTest {
protected:
    // A labels view of 80 × 70 at (100, 100) in the knobs' root and its scale list.
    CKnobLabels* labels(const char* smallCircles)
    {
        auto* made = dynamic_cast<CKnobLabels*>(addInitialised(
            knobs, CKnobLabels::Tag, "knob-labels",
            {{"placement", "overlay"}, {"width", "80"}, {"height", "70"}, {"outer-border", "L100 T100"},
             {"image-set", "shared::is.knob"}, {"image-set-range", "LabelBG"}, {"color", "Knob"},
             {"label-radius", "38"}, {"label-width", "18"}, {"label-height", "12"},
             {"use-small-circles", smallCircles}, {"knob-labels-label-tag", "test:knob-label"}}));
        if (made == nullptr)
            return nullptr;
        scale = dynamic_cast<CValueList*>(addInitialised(made, "ui:value-list-manual", "scale", {}));
        return made;
    }

    // The titles of the labels made, "-" for an empty slot.
    static std::vector<std::string> titles(CKnobLabels* l)
    {
        std::vector<std::string> out;
        for (int i = 0; i < l->getLabelCount(); ++i)
            out.push_back(l->getLabel(i) != nullptr ? str(l->getLabel(i)->getStringAttribute(CString("title"))) : "-");
        return out;
    }

    CValueList* scale = nullptr;
};

// The list's values make one label each, placed on the arc at the next layout pass; a new list
// replaces them all; an empty list leaves none.
TEST_F(KnobLabelsTest, LabelsFollowTheScaleList)
{
    CKnobLabels* l = labels("false");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getLabelCount(), 0);
    setItems(scale, {"-12", "-8", "-4", "0", "4", "8", "12"});
    ASSERT_EQ(firstLine(l->onScaleValuesChange()), "");
    ASSERT_EQ(firstLine(knobs->updateDelayedOperations()), "");
    drain();
    ASSERT_EQ(titles(l), (std::vector<std::string>{"-12", "-8", "-4", "0", "4", "8", "12"}));
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        double left = 0, top = 0;
        CKnobLabels::labelOffset(i, 7, 80, 70, 18, 12, 38, left, top);
        EXPECT_DOUBLE_EQ(l->getLabel(i)->getLayoutRect().x, 100 + left);
        EXPECT_DOUBLE_EQ(l->getLabel(i)->getLayoutRect().y, 100 + top);
        EXPECT_DOUBLE_EQ(l->getLabel(i)->getLayoutRect().width, 18);
    }
    EXPECT_DOUBLE_EQ(l->getLabel(0)->getLayoutRect().y, 151);
    setItems(scale, {"lo", "hi"});
    ASSERT_EQ(firstLine(l->onScaleValuesChange()), "");
    drain();
    EXPECT_EQ(titles(l), (std::vector<std::string>{"lo", "hi"}));
    setItems(scale, {});
    ASSERT_EQ(firstLine(l->onScaleValuesChange()), "");
    drain();
    EXPECT_EQ(l->getLabelCount(), 0);
}

// Small circles label every third value and draw no background; without them the background
// (the picture) is drawn.
TEST_F(KnobLabelsTest, SmallCirclesLabelEveryThirdValueWithoutBackground)
{
    const struct {
        const char* smallCircles;
        std::vector<std::string> titles;
        bool background;
    } cases[] = {
        {"true", {"a", "-", "-", "d", "-", "-", "g"}, false},
        {"false", {"a", "b", "c", "d", "e", "f", "g"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smallCircles);
        CKnobLabels* l = labels(c.smallCircles);
        ASSERT_NE(l, nullptr);
        setItems(scale, {"a", "b", "c", "d", "e", "f", "g"});
        ASSERT_EQ(firstLine(l->onScaleValuesChange()), "");
        ASSERT_EQ(firstLine(knobs->updateDelayedOperations()), "");
        EXPECT_EQ(titles(l), c.titles);
        auto sector = viewtest::makeSector(0, 0);
        EXPECT_TRUE(l->getIsPrepareDraw(++frame));
        l->draw(*sector);
        auto expected = viewtest::makeSector(0, 0);
        if (c.background)
            viewtest::paint(expected->getDrawingRaster(), l->getImagePosition().x, l->getImagePosition().y, 6, 4,
                            KnobGrey);
        EXPECT_TRUE(uitest::samePixels(sector->getDrawingRaster(), expected->getDrawingRaster()));
        l->release();
        drain();
    }
}

} // namespace
} // namespace lumo::knobtest
