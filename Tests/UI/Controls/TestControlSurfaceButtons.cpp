// The wheel and the side buttons on the equalizer surface.
#include "CClipboard.h"
#include "TestControlSurfaceEventsFixture.h"

namespace lumo::cstest {
namespace {

using ButtonsIndex = CControlSurfaceStructs::CCSPointIndex;

// Each test starts with bands 2 and 3 at type 1 and gain 0, at 500 and 2000. Band 2 is the one the
// tests act on, and band 3 is the neighbour that must stay still unless it is selected too. The
// helpers turn plain numbers into the text attributes the mouse handlers take and pass the
// handler's result back for the caller to check.
class ControlSurfaceButtonsTest : public ControlSurfaceEventsTest {
protected:
    void SetUp() override
    {
        ControlSurfaceEventsTest::SetUp();
        // A fatal assertion in the base set-up returns only from that function, so without this
        // check the code below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        makeEventsSurface();
        writeBand(2, 1.0, 500.0, 0.0);
        writeBand(3, 1.0, 2000.0, 0.0);
        frame();
    }

    // The assertions end only this helper when they fail; the calling test goes on. The second one
    // makes sure the move landed on the band meant, as later checks on that band would otherwise
    // prove nothing.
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

    // Button 1 steps the type forward and 2 steps it back. Other numbers can be passed too, to
    // show that they leave the type alone.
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
    // With five types the indices run from 0 to 4, so button 1 at 4 wraps to 0 and button 2 at 0
    // wraps to 4. Buttons 3 and 0 leave type 3 as it is.
    const std::vector<Case> cases = {
        {1.0, 1, 2.0}, {2.0, 2, 1.0}, {4.0, 1, 0.0}, {0.0, 2, 4.0}, {3.0, 3, 3.0}, {3.0, 0, 3.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " button " + std::to_string(c.button));
        writeBand(2, c.from, 500.0, 0.0);
        // Read after writeBand, so that the set-up write is not taken for the button's own change.
        const int record = undoRecord();
        ASSERT_EQ(firstLine(sideButton(c.button)), "");
        settle();
        EXPECT_DOUBLE_EQ(mode(2), c.to);
        // Its own step, submitted at once.
        EXPECT_NE(undoRecord(), record);
        // An id of -1 means that the bridge holds no open undo step. Compare the test with the
        // button held, where the id equals the current record.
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

    // Types are named from here on, so only the missing hover can hold back the step. Without this
    // line the last check would pass for the same reason as the first half.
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
    // The expected step is delta times WheelPrecision, and with shift also times ShiftPrecision: a
    // delta of 2 gives 2 * WheelPrecision, and -1 gives the same unit downwards.
    const std::vector<Case> cases = {{"up", 2.0, false, 2.0 * WheelPrecision},
                                     {"down", -1.0, false, -WheelPrecision},
                                     {"fine", 1.0, true, ShiftPrecision * WheelPrecision}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hoverBand(2);
        // Read anew in each pass because the changes add up: the "down" case starts from the
        // bandwidth the "up" case left.
        const double before = bw(2);
        const double other = bw(3);
        const int record = undoRecord();
        ASSERT_EQ(firstLine(wheel(c.delta, c.shift)), "");
        settle();
        EXPECT_NEAR(bw(2), before + c.step, 1e-9);
        // The neighbour is compared without the tolerance above, since nothing should have been
        // written to it.
        EXPECT_DOUBLE_EQ(bw(3), other);
        EXPECT_NE(undoRecord(), record);
        EXPECT_EQ(bwBridge->getUndoDataId(), -1);
        s->prepareDraw();
        EXPECT_TRUE(s->getActivePoint() == ButtonsIndex(0, 2));
    }
}

// Bandwidth is read here on a scale from 0 to 1. Deltas of 1000 and -1000 overshoot both ends, so
// the result must sit exactly on the limit.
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
    // An unchanged record shows that the wheel made no empty undo step either, which the bandwidth
    // alone would not reveal.
    const int record = undoRecord();
    ASSERT_EQ(firstLine(wheel(3.0, false)), "");
    settle();
    EXPECT_DOUBLE_EQ(bw(2), before);
    EXPECT_EQ(undoRecord(), record);
}

TEST_F(ControlSurfaceButtonsTest, WheelWithTheButtonHeldChangesEverySelectedBandInTheGesturesStep)
{
    // Emptied first so that the selection holds just bands 2 and 3. The wheel must then act on the
    // selection and not on a single hovered band.
    s->getSelection()->clearSelectedPoints(true);
    s->getSelection()->selectPoint(ButtonsIndex(0, 2), true);
    s->getSelection()->selectPoint(ButtonsIndex(0, 3), true);
    const double before2 = bw(2);
    const double before3 = bw(3);
    const int record = undoRecord();
    // The held state is set and taken back by hand, as no press or release event is sent in this
    // test.
    s->setIsButtonDown(true);
    ASSERT_EQ(firstLine(wheel(1.0, false)), "");
    settle();
    EXPECT_NEAR(bw(2), before2 + WheelPrecision, 1e-9);
    EXPECT_NEAR(bw(3), before3 + WheelPrecision, 1e-9);
    // The changes joined the gesture's open step, which its release submits.
    EXPECT_EQ(undoRecord(), record);
    EXPECT_EQ(bwBridge->getUndoDataId(), record);
    s->setIsButtonDown(false);
}

TEST_F(ControlSurfaceButtonsTest, RightClickOnABandOffersItsTypesAndTheAnswerSetsIt)
{
    nameFilterTypes({"Off", "Peaking", "Low-shelf", "Hi-shelf", "Low-pass"});
    // The same map serves the press and the release, so both happen at exactly the same spot on
    // band 2.
    CObject::CAttributeMap press = params({{"x", std::to_string(band(2).x)}, {"y", std::to_string(band(2).y)}});
    ASSERT_EQ(firstLine(s->onMousePressR(press)), "");
    ASSERT_EQ(s->popups.size(), 1u);
    // The popup marks the band's present type by its index from zero: type 1 is "Peaking", the
    // second name in the list.
    EXPECT_EQ(s->popups[0]["selected-item"], "1");
    ASSERT_EQ(s->getSelection()->getSelectedPoints().getCount(), 1);
    EXPECT_TRUE(s->getSelection()->getSelectedPoints()[0] == ButtonsIndex(0, 2));
    // The release on the band keeps the selection to it.
    ASSERT_EQ(firstLine(s->onMouseReleaseR(press)), "");
    EXPECT_EQ(s->getSelection()->getSelectedPoints().getCount(), 1);
    // "Hi-shelf", the fourth entry of the list.
    CObject::CAttributeMap answer = params({{"index", "3"}});
    ASSERT_EQ(firstLine(s->runEvent(CString("popup-result"), answer)), "");
    settle();
    EXPECT_DOUBLE_EQ(mode(2), 3.0);
    // Band 3 was not selected by the click, so the answer must pass it by.
    EXPECT_DOUBLE_EQ(mode(3), 1.0);
}

TEST_F(ControlSurfaceButtonsTest, RightReleaseOnEmptySpaceSelectsTheEditLayersPointsOutsideSliderMode)
{
    for (bool slider : {false, true}) {
        SCOPED_TRACE(slider ? "slider mode" : "bands");
        // The first pass leaves points selected, which would make the slider pass fail its count
        // of 0.
        s->getSelection()->clearSelectedPoints(true);
        s->setIsSliderMode(slider);
        frame();
        CObject::CAttributeMap release = params({{"x", "1"}, {"y", "1"}});
        ASSERT_EQ(firstLine(s->onMouseReleaseR(release)), "");
        EXPECT_EQ(s->getSelection()->getSelectedPoints().getCount(), slider ? 0 : s->getDrawPoints().getCount());
    }
}

TEST_F(ControlSurfaceButtonsTest, CopyingTheFrequencyShowsANoticeUntilItsTimerTicks)
{
    // The notice attributes are given when a surface is made, so the one from SetUp is released
    // and s is set to a new one.
    s->release();
    makeEventsSurface({{"copy-freq-to-clipboard", "true"}, {"freq-notify-parent", "^"},
                       {"freq-notify-tag", "ui:freq-notify"}});
    s->getSelection()->clearSelectedPoints(true);
    // This text has no dot, so the search below fails if the press copies nothing.
    CClipboard::setText(CString("before"));
    CObject::CAttributeMap press = params({{"x", std::to_string(band(2).x)}, {"y", std::to_string(band(2).y)}});
    ASSERT_EQ(firstLine(s->onMousePressR(press)), "");
    // The frequency with two decimals.
    CString text;
    CClipboard::getText(text);
    const std::string copied = str(text);
    const size_t dot = copied.find('.');
    ASSERT_NE(dot, std::string::npos) << copied;
    // The dot and two digits make three characters: in "500.00" the length is 6 and the dot is at
    // 3.
    EXPECT_EQ(copied.size() - dot, 3u) << copied;
    CObject* notice = s->getFreqNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(str(notice->getName()), "freq-notify");
    // The "^" given as the parent attribute leads to the surface's own parent, so the notice is a
    // sibling of the surface and is looked for among the parent's children below.
    EXPECT_EQ(notice->getParent(), s->getParent());
    // Nothing else happens on the press or the release: no popup, no selection.
    ASSERT_EQ(firstLine(s->onMouseReleaseR(press)), "");
    EXPECT_TRUE(s->popups.empty());
    EXPECT_EQ(s->getSelection()->getSelectedPoints().getCount(), 0);
    // A second click replaces the notice.
    ASSERT_EQ(firstLine(s->onMousePressR(press)), "");
    ASSERT_NE(s->getFreqNotice(), nullptr);
    pumpEvents();
    // The former one has gone; the new one took a name of its own while the former was there.
    std::vector<std::string> notices;
    // rfind with position 0 tests for a prefix, so a notice whose name was extended to keep it
    // unique is counted as well.
    for (int i = 0; i < s->getParent()->getChilds().getCount(); ++i)
        if (str(s->getParent()->getChilds()[i]->getName()).rfind("freq-notify", 0) == 0)
            notices.push_back(str(s->getParent()->getChilds()[i]->getName()));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], str(s->getFreqNotice()->getName()));
    // The timer's tick takes it away.
    ASSERT_EQ(firstLine(s->runEvent(CString("freq-notify-timer"))), "");
    EXPECT_EQ(s->getFreqNotice(), nullptr);
    pumpEvents();
    for (int i = 0; i < s->getParent()->getChilds().getCount(); ++i)
        EXPECT_NE(str(s->getParent()->getChilds()[i]->getName()).rfind("freq-notify", 0), 0u);
}

// With an empty parent attribute the press returns an error, yet the clipboard has already
// changed: the copy comes first and is not undone when the notice fails.
TEST_F(ControlSurfaceButtonsTest, ANoticeWithoutItsParentIsReportedAfterTheCopy)
{
    s->release();
    makeEventsSurface({{"copy-freq-to-clipboard", "true"}, {"freq-notify-parent", ""},
                       {"freq-notify-tag", "ui:freq-notify"}});
    CClipboard::setText(CString("before"));
    CObject::CAttributeMap press = params({{"x", "10"}, {"y", "10"}});
    EXPECT_NE(firstLine(s->onMousePressR(press)), "");
    CString text;
    CClipboard::getText(text);
    EXPECT_NE(str(text), "before");
    EXPECT_EQ(s->getFreqNotice(), nullptr);
}

} // namespace
} // namespace lumo::cstest
