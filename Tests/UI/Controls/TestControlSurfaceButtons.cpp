// The wheel and the side buttons on the equalizer surface.
#include "TestControlSurfaceEventsFixture.h"

namespace lumo::cstest {
namespace {

using ButtonsIndex = CControlSurfaceStructs::CCSPointIndex;

class ControlSurfaceButtonsTest : public ControlSurfaceEventsTest {
protected:
    void SetUp() override
    {
        ControlSurfaceEventsTest::SetUp();
        if (HasFatalFailure())
            return;
        makeEventsSurface();
        writeBand(2, 1.0, 500.0, 0.0);
        writeBand(3, 1.0, 2000.0, 0.0);
        frame();
    }

    void hoverBand(int i)
    {
        ASSERT_EQ(firstLine(s->hoverAt(band(i).x, band(i).y)), "");
        ASSERT_TRUE(s->getHoveredPoint() == ButtonsIndex(0, i));
    }

    long wheel(double delta, bool shift)
    {
        CObject::CAttributeMap map = params({{"delta", std::to_string(delta)}, {"is-shift", shift ? "true" : "false"}});
        return s->onMouseWheel(map);
    }

    long sideButton(int which)
    {
        CObject::CAttributeMap map = params({{"xbutton", std::to_string(which)}});
        return s->onMouseXButtonRelease(map);
    }
};

TEST_F(ControlSurfaceButtonsTest, SideButtonsStepTheHoveredBandsTypeAndWrap)
{
    nameFilterTypes({"Off", "Peaking", "Low-shelf", "Hi-shelf", "Low-pass"});
    hoverBand(2);
    struct Case {
        double from;
        int button;
        double to;
    };
    const std::vector<Case> cases = {
        {1.0, 1, 2.0}, {2.0, 2, 1.0}, {4.0, 1, 0.0}, {0.0, 2, 4.0}, {3.0, 3, 3.0}, {3.0, 0, 3.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " button " + std::to_string(c.button));
        writeBand(2, c.from, 500.0, 0.0);
        const int record = undoRecord();
        ASSERT_EQ(firstLine(sideButton(c.button)), "");
        settle();
        EXPECT_DOUBLE_EQ(mode(2), c.to);
        // Its own step, submitted at once.
        EXPECT_NE(undoRecord(), record);
        EXPECT_EQ(modeBridge->getUndoDataId(), -1);
    }
}

TEST_F(ControlSurfaceButtonsTest, SideButtonsDoNothingWithoutTypesOrWithoutAHoveredBand)
{
    // The layer's list names no type: there is nothing to step to.
    hoverBand(2);
    const int record = undoRecord();
    ASSERT_EQ(firstLine(sideButton(1)), "");
    ASSERT_EQ(firstLine(sideButton(2)), "");
    settle();
    EXPECT_DOUBLE_EQ(mode(2), 1.0);
    EXPECT_EQ(undoRecord(), record);

    nameFilterTypes({"Off", "Peaking", "Low-shelf"});
    ASSERT_EQ(firstLine(s->clearHoveredPoints()), "");
    ASSERT_FALSE(s->getHoveredPoint().isDefined());
    ASSERT_EQ(firstLine(sideButton(1)), "");
    settle();
    EXPECT_DOUBLE_EQ(mode(2), 1.0);
}

TEST_F(ControlSurfaceButtonsTest, WheelChangesTheHoveredBandsBandwidthAndMakesItActive)
{
    struct Case {
        const char* name;
        double delta;
        bool shift;
        double step;
    };
    const std::vector<Case> cases = {{"up", 2.0, false, 2.0 * WheelPrecision},
                                     {"down", -1.0, false, -WheelPrecision},
                                     {"fine", 1.0, true, ShiftPrecision * WheelPrecision}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hoverBand(2);
        const double before = bw(2);
        const double other = bw(3);
        const int record = undoRecord();
        ASSERT_EQ(firstLine(wheel(c.delta, c.shift)), "");
        settle();
        EXPECT_NEAR(bw(2), before + c.step, 1e-9);
        EXPECT_DOUBLE_EQ(bw(3), other);
        EXPECT_NE(undoRecord(), record);
        EXPECT_EQ(bwBridge->getUndoDataId(), -1);
        s->prepareDraw();
        EXPECT_TRUE(s->getActivePoint() == ButtonsIndex(0, 2));
    }
}

TEST_F(ControlSurfaceButtonsTest, WheelKeepsTheBandwidthInsideItsRange)
{
    hoverBand(2);
    ASSERT_EQ(firstLine(wheel(1000.0, false)), "");
    settle();
    EXPECT_DOUBLE_EQ(bw(2), 1.0);
    ASSERT_EQ(firstLine(wheel(-1000.0, false)), "");
    settle();
    EXPECT_DOUBLE_EQ(bw(2), 0.0);
}

TEST_F(ControlSurfaceButtonsTest, WheelOverNothingChangesNothing)
{
    ASSERT_EQ(firstLine(s->clearHoveredPoints()), "");
    const double before = bw(2);
    const int record = undoRecord();
    ASSERT_EQ(firstLine(wheel(3.0, false)), "");
    settle();
    EXPECT_DOUBLE_EQ(bw(2), before);
    EXPECT_EQ(undoRecord(), record);
}

TEST_F(ControlSurfaceButtonsTest, WheelWithTheButtonHeldChangesEverySelectedBandInTheGesturesStep)
{
    s->getSelection()->clearSelectedPoints(true);
    s->getSelection()->selectPoint(ButtonsIndex(0, 2), true);
    s->getSelection()->selectPoint(ButtonsIndex(0, 3), true);
    const double before2 = bw(2);
    const double before3 = bw(3);
    const int record = undoRecord();
    s->isButtonDown = true;
    ASSERT_EQ(firstLine(wheel(1.0, false)), "");
    settle();
    EXPECT_NEAR(bw(2), before2 + WheelPrecision, 1e-9);
    EXPECT_NEAR(bw(3), before3 + WheelPrecision, 1e-9);
    // The changes joined the gesture's open step, which its release submits.
    EXPECT_EQ(undoRecord(), record);
    EXPECT_EQ(bwBridge->getUndoDataId(), record);
    s->isButtonDown = false;
}

} // namespace
} // namespace lumo::cstest
