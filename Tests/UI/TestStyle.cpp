// The style switches in the headless windows: the eight derived attributes for the switch
// combinations, followers told at once, every sector of every open window dirty after a toggle,
// the first failing write ending the run before the redraw, and the pass-through attributes that
// run no style code.
#include "CStyle.h"
#include "WindowRendererFixture.h"

namespace lumo::rendertest {
namespace {

// Counts the style runs.
class CCountingStyle : public CStyle {
public:
    static CObject* create() { return new CCountingStyle; }
    // Counts before calling the base, so a run that ends in an error is counted too.
    long updateStyle() override
    {
        ++runs;
        return CStyle::updateStyle();
    }
    int runs = 0;
};

// A follower whose "draw-opacity" handler refuses while told to.
class CRefusingFollower : public CObject {
public:
    static CObject* create() { return new CRefusingFollower; }
    static void registerHandlers(CObjectHandlers& handlers)
    {
        CObject::registerHandlers(handlers);
        // A value arriving through a binding to the style passes this handler as well, which lets
        // the follower fail a write made in the middle of a style run.
        handlers.regAttribute(CString("draw-opacity"), &_attrDrawOpacity);
    }
    static long _attrDrawOpacity(CObject* object, CAttribute&)
    {
        if (!static_cast<CRefusingFollower*>(object)->refuse)
            return 0;
        // The word starting with "@" does not appear in the reported line; the test expects only
        // "Opacity refused."
        return createErrorCode(0, CString("Tests/UI/TestStyle"), 1, object->getFullName(),
                               CString("@test_refused Opacity refused."));
    }
    // Off at first, so that creating the follower and giving it its first bound value succeed. A
    // test turns it on afterwards.
    bool refuse = false;
};

using Sectors = std::set<std::pair<int, int>>;

class StyleTest : public WindowRendererTest {
protected:
    void SetUp() override
    {
        WindowRendererTest::SetUp();
        // The root is given a bare pointer to this view, so the member has to hold it for as long
        // as the windows may use it.
        host = std::make_shared<NativeView>(NativeRect{0.0, 0.0, 800.0, 700.0});
        ASSERT_EQ(root->setAttribute(CString("ParentWindow"), static_cast<void*>(host.get()), true), 0);
        // Puts the counting class under the style's own tag but keeps CStyle's handlers, so
        // attribute writes take the normal path and only the run count is added.
        registerCreator(CStyle::Tag, &CCountingStyle::create, &CStyle::registerHandlers);
        registerCreator("test:refusing", &CRefusingFollower::create, &CRefusingFollower::registerHandlers);
    }

    // Applying the four switches during creation already runs the style code, so a new style has
    // its derived attributes set and a run count above zero. The result is null if creation
    // failed, and callers must check it.
    CCountingStyle* makeStyle(bool flat, bool shadows, bool spotlight, bool textures)
    {
        auto text = [](bool on) { return on ? "true" : "false"; };
        return dynamic_cast<CCountingStyle*>(makeObject(ui, CStyle::Tag, "style",
                                                        {{"ui-flat-panels", text(flat)},
                                                         {"ui-shadows", text(shadows)},
                                                         {"ui-spotlight", text(spotlight)},
                                                         {"ui-textures", text(textures)},
                                                         {"ui-flat-meters", "false"},
                                                         {"button-image-set", "shared::is.button"}}));
    }

    // The sectors a render pass of the window drew its backdrop into.
    static Sectors drawn(CView* window)
    {
        auto* backdrop = child(window, "backdrop");
        // Discards sectors recorded by earlier passes, so the returned set belongs to this pass
        // alone. A second call with nothing dirty in between returns an empty set.
        backdrop->takeSectors();
        renderPass(rendererOf(window));
        paint(rendererOf(window));
        return backdrop->takeSectors();
    }

    std::shared_ptr<NativeView> host;
};

TEST_F(StyleTest, DerivedAttributesTable)
{
    CCountingStyle* style = makeStyle(true, true, true, true);
    ASSERT_NE(style, nullptr) << ::testing::PrintToString(lastError);
    // Bound to two derived attributes by path, so the style must exist first. Its values show
    // whether a change reaches followers without a further call.
    CObject* overlay = makeObject(ui, "core:object", "overlay",
                                  {{"draw-opacity", "{*/ui.style overlay-texture-opacity}"},
                                   {"color", "{*/ui.style panel-color}"}});
    ASSERT_NE(overlay, nullptr) << ::testing::PrintToString(lastError);
    const struct Case {
        const char* name;
        bool flat, shadows, spotlight, textures;
        // Both flags are the inverse of their switch: light hidden is 1 while the spotlight is
        // off, shadow hidden is 1 while shadows are off.
        int lightHidden, shadowHidden;
        const char* spread;
        // Flat panels give gradient 0.0; otherwise it is 0.66 with the spotlight and 1.0 without.
        // The texture value is 0.75 (flat) or 1.0 (not flat) with textures on, and 0.0 or 0.33
        // with them off.
        double gradient, scroller, texture;
        const char* panel;
        // Follows textures as well as the spotlight: in the fourth row the spotlight is on and
        // textures are off, which gives "Panel" beside "RealisticPanelGradient".
        const char* panelGradient;
    } cases[] = {
        {"all on", true, true, true, true, 0, 0, "1", 0.0, 0.33, 0.75, "Panel", "PanelGradient"},
        {"all off", false, false, false, false, 1, 1, "0", 1.0, 0.0, 0.33, "RealisticPanel", "RealisticPanelGradient"},
        {"spotlight on, flat off", false, true, true, true, 0, 0, "0", 0.66, 0.33, 1.0, "Panel", "PanelGradient"},
        {"flat on, textures off", true, true, true, false, 0, 0, "1", 0.0, 0.33, 0.0, "Panel", "RealisticPanelGradient"},
        {"flat off, textures off", false, true, false, false, 1, 0, "0", 1.0, 0.33, 0.33, "RealisticPanel",
         "RealisticPanelGradient"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::pair<const char*, bool> switches[] = {
            {"ui-flat-panels", c.flat}, {"ui-shadows", c.shadows}, {"ui-spotlight", c.spotlight}, {"ui-textures", c.textures}};
        // The switches are written one by one to the same style, so it passes through mixed states
        // on the way. The derived values must depend on the final four settings only, not on the
        // path to them.
        for (const auto& [name, on] : switches)
            ASSERT_EQ(errorLines(style->setAttribute(CString(name), CString(on ? "true" : "false"), true)), Lines());
        EXPECT_EQ(style->getIntAttribute(CString("is-global-light-hidden")), c.lightHidden);
        EXPECT_EQ(style->getIntAttribute(CString("is-shadow-hidden")), c.shadowHidden);
        EXPECT_EQ(str(style->getStringAttribute(CString("title-frame-spread"))), c.spread);
        EXPECT_DOUBLE_EQ(style->getDoubleAttribute(CString("overlay-gradient-opacity")), c.gradient);
        EXPECT_DOUBLE_EQ(style->getDoubleAttribute(CString("scroller-shadow-opacity")), c.scroller);
        EXPECT_DOUBLE_EQ(style->getDoubleAttribute(CString("overlay-texture-opacity")), c.texture);
        EXPECT_EQ(str(style->getStringAttribute(CString("panel-color"))), c.panel);
        EXPECT_EQ(str(style->getStringAttribute(CString("panel-gradient-color"))), c.panelGradient);
        // Followers are told at once.
        EXPECT_DOUBLE_EQ(overlay->getDoubleAttribute(CString("draw-opacity")), c.texture);
        EXPECT_EQ(str(overlay->getStringAttribute(CString("color"))), c.panel);
    }
}

TEST_F(StyleTest, AToggleRedrawsEverySectorOfEveryOpenWindow)
{
    CView* main = open(ui, "test:main-window", "main");
    ASSERT_NE(main, nullptr) << ::testing::PrintToString(lastError);
    // Opened below the main window's panel, so the redraw has to reach a nested window too.
    CView* dialog = open(child(main, "panel"), "test:window", "dialog", {{"window-x", "40"}, {"window-y", "50"}});
    ASSERT_NE(dialog, nullptr) << ::testing::PrintToString(lastError);
    CCountingStyle* style = makeStyle(true, true, true, true);
    ASSERT_NE(style, nullptr) << ::testing::PrintToString(lastError);
    const Sectors all = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    // Creation applied the switches and redrew; a pass later nothing waits.
    for (CView* window : {main, dialog}) {
        EXPECT_EQ(drawn(window), all);
        // The empty second pass proves that nothing is left dirty, so the full sets after the
        // toggle can only come from the toggle.
        EXPECT_EQ(drawn(window), Sectors{});
    }

    ASSERT_EQ(errorLines(style->setAttribute(CString("ui-spotlight"), CString("false"), true)), Lines());
    EXPECT_EQ(drawn(main), all);
    EXPECT_EQ(drawn(dialog), all);

    // A closed window is no longer asked.
    dialog->release();
    ASSERT_EQ(errorLines(style->setAttribute(CString("ui-spotlight"), CString("true"), true)), Lines());
    EXPECT_EQ(drawn(main), all);
}

TEST_F(StyleTest, TheFirstFailingWriteEndsTheRunBeforeTheRedraw)
{
    CView* main = open(ui, "test:main-window", "main");
    ASSERT_NE(main, nullptr) << ::testing::PrintToString(lastError);
    CCountingStyle* style = makeStyle(true, true, true, true);
    ASSERT_NE(style, nullptr);
    // Turning flat panels off with the spotlight on moves this attribute from 0.0 to 0.66, so the
    // run is certain to write to the follower.
    auto* follower = dynamic_cast<CRefusingFollower*>(
        makeObject(ui, "test:refusing", "follower", {{"draw-opacity", "{*/ui.style overlay-gradient-opacity}"}}));
    ASSERT_NE(follower, nullptr) << ::testing::PrintToString(lastError);
    // The first pass uses up the redraw caused by creation, and the second confirms that no sector
    // is waiting before the failing write.
    drawn(main);
    ASSERT_TRUE(drawn(main).empty());

    follower->refuse = true;
    const Lines lines = errorLines(style->setAttribute(CString("ui-flat-panels"), CString("false"), true));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Opacity refused.");
    bool positioned = false;
    // One line of the error must start with the style's source file. The text stops at the
    // parenthesis, so the position inside the file may change freely.
    for (const std::string& line : lines)
        positioned = positioned || line.rfind("Sources/UI/CStyle(", 0) == 0;
    EXPECT_TRUE(positioned);
    // Step 3 ran, step 4 failed, step 6 did not run, and nothing was redrawn.
    EXPECT_EQ(str(style->getStringAttribute(CString("title-frame-spread"))), "0");
    // 0.75 is the value from before the write; a complete run with flat panels off and textures on
    // would have stored 1.0.
    EXPECT_DOUBLE_EQ(style->getDoubleAttribute(CString("overlay-texture-opacity")), 0.75);
    EXPECT_TRUE(drawn(main).empty());
}

TEST_F(StyleTest, PassThroughAttributesRunNoStyleCode)
{
    CCountingStyle* style = makeStyle(true, true, true, true);
    ASSERT_NE(style, nullptr);
    CObject* meter = makeObject(ui, "core:object", "meter", {{"is-flat", "{*/ui.style ui-flat-meters}"},
                                                            {"image-set", "{*/ui.style button-image-set}"}});
    ASSERT_NE(meter, nullptr) << ::testing::PrintToString(lastError);
    const int runs = style->runs;
    EXPECT_EQ(runs, 4); // once per switch while the attributes were applied
    ASSERT_EQ(style->setAttribute(CString("ui-flat-meters"), CString("true"), true), 0);
    ASSERT_EQ(style->setAttribute(CString("button-image-set"), CString("shared::is.flat"), true), 0);
    EXPECT_EQ(style->runs, runs);
    // The follower has the new value although the run count stood still, so passing an attribute
    // on needs no style run.
    EXPECT_TRUE(meter->getBoolAttribute(CString("is-flat")));
    EXPECT_EQ(str(meter->getStringAttribute(CString("image-set"))), "shared::is.flat");
    ASSERT_EQ(style->setAttribute(CString("ui-textures"), CString("false"), true), 0);
    // A real switch adds exactly one run, which shows that the counter was still working during
    // the unchanged counts above.
    EXPECT_EQ(style->runs, runs + 1);
}

} // namespace
} // namespace lumo::rendertest
