// View states on the manual clock and "render" ticks: glides sampled against the ease-in-out
// curve, descents that jump, percentages written with four decimals, morph steps that complete
// past 0.95 and targets that wait for the running step, the colour-state composition with its
// "/" reset, an empty base opacity, immediate evaluation, and the messages of bad states.
#include "ViewTestSupport.h"

#include <cmath>

namespace lumo::viewtest {
namespace {

using evtest::CListener;
using evtest::journal;

constexpr double Pi = 3.141592653589793;

// The share t runs from 0 to 1 while the sine runs from -1 to 1, so t = 0 gives from, 0.5 gives
// the midpoint and 1 gives to. Beyond 1 the value would turn back towards from, so callers must
// keep t within that range.
double curve(double from, double to, double t)
{
    return from + (to - from) * (1.0 + std::sin(t * Pi - Pi / 2.0)) * 0.5;
}

// Fixture for one view at a time: the renderer's "render" event serves as the frame tick, and the
// probe counts how often the view reports "state-ready". Tests move time through tick, so a sample
// can be compared with an exact point of the curve.
class ViewStates : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // The root refers to its renderer by path before that object exists. The object made next
        // must therefore be called "renderer" and sit under "w", or the path would not lead to it.
        window = makeRoot("w", 300, 200, {{"window", "ui.w.renderer"}});
        ASSERT_NE(window, nullptr);
        renderer = makeObject(window, CWindowRenderer::Tag, "renderer", {});
        ASSERT_NE(renderer, nullptr);
        probe = listener(ui, "probe");
    }

    // Builds the view in steps, as a description does: the view, its states and its command,
    // then its own initChilds.
    CView* buildView(const Attrs& attrs, const std::vector<std::pair<const char*, Attrs>>& states)
    {
        CObject* made = add(window, CView::Tag, "view");
        auto* view = dynamic_cast<CView*>(made);
        if (view == nullptr)
            return nullptr;
        // The checks here are EXPECT because ASSERT returns without a value and cannot stand in a
        // function that returns a pointer. A failed step is reported and building goes on; callers
        // check only the pointer.
        EXPECT_EQ(view->setAttributes(mapOf(attrs), false), 0);
        EXPECT_EQ(view->init(), 0);
        EXPECT_EQ(view->initAttrs(), 0);
        for (const auto& [name, stateAttrs] : states)
            EXPECT_NE(makeObject(view, CViewState::Tag, name, stateAttrs), nullptr)
                << ::testing::PrintToString(lastError);
        // The command turns the view's "state-ready" into "on-event" on the probe, so probe->calls
        // counts finished transitions. The target path depends on the name "probe" given in SetUp.
        EXPECT_NE(makeObject(view, CViewCommand::Tag, "ready",
                             {{"on-event", "state-ready"}, {"run-event", "on-event"}, {"run-event-target", "ui.probe"}}),
                  nullptr);
        const long error = view->initChilds();
        EXPECT_EQ(error, 0) << ::testing::PrintToString(errorLines(error));
        return view;
    }

    void tick(double seconds)
    {
        // The clock must move before the render, since the tick is what makes the view sample the
        // time. The other way round, every sample would lag one step behind.
        advanceClock(seconds);
        render(renderer);
    }

    // Shows whether a view is still animating: it listens to the tick while a transition runs and
    // stops afterwards, so a count left at 1 reveals a transition that never ended.
    int renderListeners() const { return listenerCount("render", renderer); }

    CView* window = nullptr;
    CObject* renderer = nullptr;
    CListener* probe = nullptr;
};

TEST_F(ViewStates, AWidthGlidesUpAlongTheCurveAndJumpsDown)
{
    CView* view = buildView({{"width", "0"}, {"duration", "0.1"}},
                            {{"wide", {{"state-name", "wide"}, {"state-attrs", "width"}, {"width", "22"}, {"duration", "0.1"}}}});
    ASSERT_NE(view, nullptr);
    // The count starts here, so anything the building of the view may have run is left out.
    probe->calls = 0;
    ASSERT_EQ(view->setState(CString("wide"), false), 0);
    // Setting the state starts the glide without moving the width; the first change comes with a
    // tick.
    EXPECT_DOUBLE_EQ(view->getDoubleAttribute(CString("width")), 0.0);
    EXPECT_EQ(renderListeners(), 1);
    double elapsed = 0.0;
    // The steps reach shares 0.2, 0.5, 0.8 and 1.0 of the 0.1 seconds, where the curve gives about
    // 2.10, 11, 19.90 and 22. At the last one the width has arrived but the glide has not yet
    // ended, so the probe is still silent.
    for (double step : {0.02, 0.03, 0.03, 0.02}) {
        tick(step);
        elapsed += step;
        SCOPED_TRACE(elapsed);
        // The clamp matters for the last step: the summed doubles may land slightly above 0.1, and
        // the curve is only meant for shares up to 1.
        EXPECT_NEAR(view->getDoubleAttribute(CString("width")), curve(0, 22, std::min(elapsed / 0.1, 1.0)), 1e-6);
        EXPECT_EQ(probe->calls, 0);
    }
    // Past its end the glide finishes, "state-ready" runs and the tick is no longer heard.
    tick(0.01);
    EXPECT_DOUBLE_EQ(view->getDoubleAttribute(CString("width")), 22.0);
    EXPECT_EQ(probe->calls, 1);
    EXPECT_EQ(renderListeners(), 0);

    // On the way back the width is 0 before any tick, yet the transition still lasts its full
    // time. View and state both carry 0.1, so at 0.05 nothing is reported and at 0.11 the second
    // "state-ready" runs.
    ASSERT_EQ(view->unsetState(CString("wide"), false), 0);
    EXPECT_DOUBLE_EQ(view->getDoubleAttribute(CString("width")), 0.0);
    tick(0.05);
    EXPECT_DOUBLE_EQ(view->getDoubleAttribute(CString("width")), 0.0);
    EXPECT_EQ(probe->calls, 1);
    tick(0.06);
    EXPECT_EQ(probe->calls, 2);
    EXPECT_EQ(renderListeners(), 0);
}

TEST_F(ViewStates, PercentagesAreWrittenWithFourDecimalsAndMixedFormsApplyAtOnce)
{
    // Each case is sampled at 0, 0.05 and 0.11 seconds of a 0.1 second glide. From 50% to 100% the
    // midpoint is 75.0000%, while a width that changes from percent to a plain length is written
    // exactly as the state gives it.
    struct Case {
        const char* name;
        const char* base;
        const char* target;
        std::vector<std::string> written; // at the start, halfway, at the end
    };
    const std::vector<Case> cases = {
        {"up in percent", "50%", "100%", {"50.0000%", "75.0000%", "100.0000%"}},
        // The smaller of curve and target: a descent takes its target at the first step.
        {"down in percent", "100%", "50%", {"50.0000%", "50.0000%", "50.0000%"}},
        {"percent to length", "100%", "22", {"22", "22", "22"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CView* view = buildView({{"width", c.base}},
                                {{"half", {{"state-name", "half"}, {"state-attrs", "width"}, {"width", c.target},
                                           {"duration", "0.1"}}}});
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->setState(CString("half"), false), 0);
        EXPECT_EQ(text(view, "width"), c.written[0]);
        tick(0.05);
        EXPECT_EQ(text(view, "width"), c.written[1]);
        tick(0.06);
        EXPECT_EQ(text(view, "width"), c.written[2]);
        // Every case adds a view of the same name to the same window, so the old one goes before
        // the next is built.
        view->release();
    }
}

TEST_F(ViewStates, AMorphStepCompletesPastNinetyFivePercentOfItsCurve)
{
    CView* view = buildView({{"color-state", "Base"}},
                            {{"hover", {{"state-name", "hover"}, {"state-attrs", "color-state"}, {"color-state", "Hover"},
                                        {"morph-duration", "1"}}}});
    ASSERT_NE(view, nullptr);
    probe->calls = 0;
    ASSERT_EQ(view->setState(CString("hover"), false), 0);
    // A reference, not a copy: the checks after each tick read the transition as it then stands.
    const CViewBaseState::CMorphTransition& morph = view->getStateData()->morphTransition;
    EXPECT_TRUE(view->getIsMorphRunning());
    EXPECT_EQ(str(morph.next.key), "hover");
    EXPECT_EQ(str(morph.next.colorState), "BaseHover");
    // At 0.85 the curve gives about 0.9455, just under the 0.95 that completes a step, so the
    // current look is still the base one with its empty key.
    tick(0.85);
    EXPECT_NEAR(morph.blendFactor, curve(0, 1, 0.85), 1e-9);
    EXPECT_EQ(str(morph.current.key), "");
    EXPECT_TRUE(view->getIsRedrawAll());
    // 0.86 of the duration passes 0.95 on the curve: the step is done.
    tick(0.01);
    // At 0.86 the curve gives about 0.9524. The next look becomes the current one and the blend
    // returns to 0, but the morph counts as running until one more tick finds nothing left to do;
    // only then does "state-ready" run.
    EXPECT_EQ(str(morph.current.key), "hover");
    EXPECT_EQ(morph.blendFactor, 0.0);
    EXPECT_TRUE(view->getIsMorphRunning());
    EXPECT_EQ(probe->calls, 0);
    tick(0.01);
    EXPECT_FALSE(view->getIsMorphRunning());
    EXPECT_EQ(probe->calls, 1);
    EXPECT_EQ(str(view->getCurrentColorState()), "BaseHover");
}

TEST_F(ViewStates, ASecondStateWaitsForTheRunningStep)
{
    CView* view = buildView({{"color-state", "Base"}, {"morph-duration", "1"}},
                            {{"a", {{"state-name", "a"}, {"state-attrs", "color-state"}, {"color-state", "A"}, {"morph-duration", "1"}}},
                             {"b", {{"state-name", "b"}, {"state-attrs", "color-state"}, {"color-state", "B"}, {"morph-duration", "1"}}}});
    ASSERT_NE(view, nullptr);
    const CViewBaseState::CMorphTransition& morph = view->getStateData()->morphTransition;
    ASSERT_EQ(view->setState(CString("a"), false), 0);
    tick(0.3);
    // The second state arrives at 0.3 of the first step. It changes only the final target; the
    // step towards "a" keeps its own target and its elapsed time.
    ASSERT_EQ(view->setState(CString("b"), false), 0);
    EXPECT_EQ(str(morph.next.key), "a");
    EXPECT_EQ(str(morph.finalState.key), "a b");
    // 0.3 + 0.56 = 0.86 completes the first step, and the next one heads for both states together.
    tick(0.56);
    EXPECT_EQ(str(morph.current.key), "a");
    EXPECT_EQ(str(morph.next.key), "a b");
    EXPECT_EQ(str(morph.next.colorState), "BaseAB");
    // The second step is timed from its own start: 0.85 is not enough again and 0.86 is.
    tick(0.85);
    EXPECT_EQ(str(morph.current.key), "a");
    tick(0.01);
    EXPECT_EQ(str(morph.current.key), "a b");
}

TEST_F(ViewStates, ColourStatesComposeInNameOrderAndASlashStartsAgain)
{
    const std::vector<std::pair<const char*, Attrs>> states = {
        {"active", {{"state-name", "active"}, {"state-attrs", "color-state"}, {"color-state", "Active"}}},
        {"hover", {{"state-name", "hover"}, {"state-attrs", "color-state"}, {"color-state", "Hover"}}},
        {"plain", {{"state-name", "b-plain"}, {"state-attrs", "color-state image-set-range"},
                   {"color-state", "/Plain"}, {"image-set-range", "flat"}}},
        {"other", {{"state-name", "other"}, {"state-attrs", "image-set-range"}, {"image-set-range", "other"}}},
    };
    struct Case {
        const char* set;
        std::string colorState;
        std::string imageSetRange;
        std::string key;
    };
    // Names are sorted before they are joined, so "hover active" gives ButtonActiveHover. With
    // "b-plain" the slash drops Button and Active, and Hover is added to Plain. The image set
    // range is replaced, not joined: "other" comes after "flat" and wins. A name without a state
    // object still enters the key but leaves the look alone.
    for (const Case& c : {Case{"hover active", "ButtonActiveHover", "", "active hover"},
                          Case{"active b-plain hover", "PlainHover", "flat", "active b-plain hover"},
                          Case{"b-plain other", "Plain", "other", "b-plain other"},
                          Case{"unknown", "Button", "", "unknown"}}) {
        SCOPED_TRACE(c.set);
        CView* view = buildView({{"color-state", "Button"}}, states);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->setState(CString(c.set), true), 0);
        const CViewBaseState::CMorphState& target = view->getStateData()->morphTransition.finalState;
        EXPECT_EQ(str(target.key), c.key);
        EXPECT_EQ(str(target.colorState), c.colorState);
        EXPECT_EQ(str(target.imageSetRange), c.imageSetRange);
        // Immediate: the look is taken at once; the morph ends on the next tick.
        EXPECT_EQ(str(view->getCurrentColorState()), c.colorState);
        tick(0.01);
        EXPECT_FALSE(view->getIsMorphRunning());
        view->release();
    }
}

TEST_F(ViewStates, AnEmptyBaseOpacityStartsAtZeroAndGlidesWithItsState)
{
    CView* view = buildView({{"has-view-states", "true"}},
                            {{"shown", {{"state-name", "shown"}, {"state-attrs", "opacity"}, {"opacity", "1.0"},
                                        {"duration", "0.1"}}}});
    ASSERT_NE(view, nullptr);
    // The view has no opacity of its own, and with view states enabled that reads as 0 rather than
    // as opaque.
    EXPECT_DOUBLE_EQ(view->getOpacity(), 0.0);
    ASSERT_EQ(view->setState(CString("shown"), false), 0);
    tick(0.05);
    EXPECT_NEAR(view->getOpacity(), 0.5, 1e-9);
    tick(0.06);
    EXPECT_DOUBLE_EQ(view->getOpacity(), 1.0);
    ASSERT_EQ(view->unsetState(CString("shown"), false), 0);
    // Fading out is a descent, so the opacity is 0 without a tick.
    EXPECT_DOUBLE_EQ(view->getOpacity(), 0.0);
}

TEST_F(ViewStates, SettingAndTogglingRecordNamesAndPlainAttributesFollowAtOnce)
{
    CView* bare = makeView(window, "bare", {});
    ASSERT_NE(bare, nullptr);
    ASSERT_EQ(bare->setState(CString("hover"), false), 0);
    // A view with neither states nor has-view-states accepts the call without error but keeps no
    // state data, so callers must expect a null pointer here.
    EXPECT_EQ(bare->getStateData(), nullptr);

    CView* view = buildView({{"has-view-states", "true"}, {"hint", "plain"}},
                            {{"a", {{"state-name", "a"}, {"state-attrs", "hint"}, {"hint", "from a"}}}});
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->setState(CString("z a"), false), 0);
    // The morph key stays empty although two names are set: the only state here lists hint, and
    // neither color-state nor image-set-range.
    EXPECT_EQ(str(view->getStateData()->morphTransition.finalState.key), "");
    EXPECT_TRUE(view->getIsStateSet(CString("a")) && view->getIsStateSet(CString("z")));
    // A plain attribute has no glide, so it changes within setState and returns to the view's own
    // value within unsetState; no tick is involved.
    EXPECT_EQ(text(view, "hint"), "from a");
    ASSERT_EQ(view->unsetState(CString("a"), false), 0);
    EXPECT_EQ(text(view, "hint"), "plain");
    // The whole argument is one name: "a z" is not set, so both are set.
    ASSERT_EQ(view->toggleState(CString("a z"), false), 0);
    EXPECT_TRUE(view->getIsStateSet(CString("a")));
    ASSERT_EQ(view->toggleState(CString("a"), false), 0);
    EXPECT_FALSE(view->getIsStateSet(CString("a")));
    // Evaluations leave the view's own timings alone, also where no state names them.
    CView* timed = buildView({{"has-view-states", "true"}, {"duration", "0.3"}, {"morph-duration", "0.2"}}, {});
    ASSERT_NE(timed, nullptr);
    ASSERT_EQ(timed->setState(CString("a"), false), 0);
    ASSERT_EQ(timed->unsetState(CString("a"), false), 0);
    EXPECT_EQ(text(timed, "duration"), "0.3");
    EXPECT_EQ(text(timed, "morph-duration"), "0.2");
    // The events of the same names.
    CObject::CAttributeMap params;
    // The toggle above left "a" unset, so the checks below see the effect of the events
    // themselves.
    params[CString("state")] = CString("a");
    ASSERT_EQ(view->runEvent(CString("set-state"), params), 0);
    EXPECT_TRUE(view->getIsStateSet(CString("a")));
    ASSERT_EQ(view->runEvent(CString("unset-state"), params), 0);
    EXPECT_FALSE(view->getIsStateSet(CString("a")));
}

TEST_F(ViewStates, BadStatesAreRefusedWithTheirMessages)
{
    CView* view = makeView(window, "host", {});
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* name;
        CObject* parent;
        Attrs attrs;
        std::string message;
    };
    // Each case has a single defect, so the message can only come from that one. In the reserved
    // case hint is allowed, and one reserved name in the list is enough to refuse the state.
    const std::vector<Case> cases = {
        {"parent not a view", ui, {{"state-name", "x"}, {"state-attrs", "hint"}}, "Parent object is not a view."},
        {"no name", view, {{"state-attrs", "hint"}}, "State name is empty."},
        {"no attributes", view, {{"state-name", "x"}}, "The state-attrs attribute is empty in ui.w.host.bad"},
        {"reserved", view, {{"state-name", "x"}, {"state-attrs", "hint duration"}},
         "Reserved attribute name specified in state-attrs in ui.w.host.bad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(makeObject(c.parent, CViewState::Tag, "bad", c.attrs), nullptr);
        ASSERT_FALSE(lastError.empty());
        EXPECT_EQ(lastError.front(), c.message);
        // A refused object may still be found under its parent. It is released so that the next
        // case can use the name "bad" again.
        if (CObject* left = c.parent->findObject(CString(".bad")))
            left->release();
    }
    EXPECT_EQ(makeObject(ui, CViewCommand::Tag, "lost", {{"on-event", "x"}}), nullptr);
    ASSERT_FALSE(lastError.empty());
    EXPECT_EQ(lastError.front(), "Parent object is not a view.");
}

} // namespace
} // namespace lumo::viewtest
