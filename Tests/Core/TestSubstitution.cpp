// Brace references in attribute values, on a small editor-like tree: the worked examples of
// the descriptions, and values whose references never settle.
#include "TestObjectFixture.h"

namespace lumo::objtest {
namespace {

class SubstitutionTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        CObject* project = add(CObject::SharedObject.get(), "core:object", "project");
        set(project, "app-name", "Dravel");
        set(project, "app-full-name", "Quenlor Dravel");
        set(project, "app-version", "1.2.0");
        // The three levels between ui and view matter: {eq-full-name} read from view has to climb
        // through panel and main-window to find this value.
        CObject* ui = add(root, "core:object", "ui");
        set(ui, "eq-full-name", "ui.eq");
        // The object and its attribute share one name, which is why the example path ends in
        // frames-per-second and is followed by frames-per-second again.
        CObject* globalData = add(ui, "core:object", "global-data");
        set(add(globalData, "core:object", "frames-per-second"), "frames-per-second", "30");
        // The window has a color but no background, so the same value {/^?Panel} gives Blue for
        // color and its default Panel for background.
        window = add(ui, "core:object", "main-window");
        set(window, "window-full-name", "ui.main-window");
        set(window, "is-show-hints", "true");
        set(window, "title-message", "Hints are on");
        set(window, "color", "Blue");
        set(window, "knob-full-name", "ui.main-window.knob");
        panel = add(window, "core:object", "panel");
        set(panel, "title", "Panel title");
        set(panel, "param-registry", "registry-main");
        // Gets no attributes here, so what the examples read comes from an ancestor, a path or a
        // default; {@title?none} gives none for that reason.
        view = add(panel, "core:object", "view");
    }

    static void set(CObject* object, const char* name, const char* value)
    {
        EXPECT_EQ(object->setAttribute(CString(name), CString(value), true), 0);
    }

    CObject* window = nullptr;
    CObject* panel = nullptr;
    CObject* view = nullptr;
};

struct Example {
    const char* attribute;
    const char* value;
    const char* stored;
};

class WorkedExamples : public SubstitutionTest, public ::testing::WithParamInterface<Example> {};

TEST_P(WorkedExamples, SetOnAChildView)
{
    const Example& c = GetParam();
    // The attribute matters as much as the value: {/^} names no attribute and so reads the one
    // being set. For param-registry that gives registry-main, while other-registry finds nothing,
    // has no default, and is set to an empty text with the result still 0.
    EXPECT_EQ(view->setAttribute(CString(c.attribute), CString(c.value), true), 0);
    EXPECT_EQ(str(view->getStringAttribute(CString(c.attribute))), c.stored) << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WorkedExamples,
    ::testing::Values(
        Example{"label", "{*/^ title}", "Panel title"},
        Example{"color", "{/^?Panel}", "Blue"},
        Example{"background", "{/^?Panel}", "Panel"},
        Example{"label", "{/^ title?Untitled}", "Panel title"},
        Example{"label", "{/^ subtitle?Untitled}", "Untitled"},
        Example{"unknown-value-char", "{/^??}", "?"},
        Example{"param-registry", "{/^}", "registry-main"},
        Example{"other-registry", "{/^}", ""},
        Example{"do-update-when-focused", "{?false}", "false"},
        Example{"font-name", "{?shared::font.base}", "shared::font.base"},
        Example{"label-full-name", "{full-name}", "ui.main-window.panel.view"},
        Example{"fps", "{*/ui.global-data.frames-per-second frames-per-second}", "30"},
        Example{"is-visible", "{*/{window-full-name} is-show-hints}", "true"},
        Example{"hint", "{/{window-full-name} title-message}", "Hints are on"},
        Example{"version", "{/shared::project app-full-name} v{/shared::project app-version}", "Quenlor Dravel v1.2.0"},
        Example{"caption", "{/shared::project app-name} Settings", "Dravel Settings"},
        Example{"range-name", "{eq-full-name}.min-max-freq", "ui.eq.min-max-freq"},
        Example{"swatch", "{/^ knob-full-name}./ui.color-swatch", "ui.main-window.knob./ui.color-swatch"},
        // The own attribute only, then an ancestor's.
        Example{"own", "{@title?none}", "none"},
        Example{"inherited", "{title?none}", "Panel title"},
        // A path that finds nothing gives the default.
        Example{"label", "{/nonexistent x?d}", "d"},
        // Texts whose last "{" has no "}" after it stay as they are.
        Example{"label", "a{b", "a{b"},
        Example{"label", "{title} {", "{title} {"}),
    [](const ::testing::TestParamInfo<Example>& info) { return "Case" + std::to_string(info.index); });

TEST_F(SubstitutionTest, LinkExamplesLeaveLiveLinks)
{
    CObject* fps = root->findObjectInternal(CString("ui.global-data.frames-per-second"));
    // The star form ties fps to its source. The change to 60 below is made on the source alone,
    // and view must show it without being set again.
    ASSERT_EQ(view->setAttribute(CString("fps"), CString("{*/ui.global-data.frames-per-second frames-per-second}"),
                                 true),
              0);
    ASSERT_EQ(view->setAttribute(CString("is-visible"), CString("{*/{window-full-name} is-show-hints}"), true), 0);
    EXPECT_EQ(fps->setAttribute(CString("frames-per-second"), 60, true), 0);
    EXPECT_EQ(view->getIntAttribute(CString("fps")), 60);
    EXPECT_EQ(window->setAttribute(CString("is-show-hints"), CString("false"), true), 0);
    EXPECT_EQ(str(view->getStringAttribute(CString("is-visible"))), "false");
}

// The counterpart of the links: without the star, the text found at set time is stored, so a later
// change of the panel title does not reach label.
TEST_F(SubstitutionTest, ReferencesLeaveNoState)
{
    ASSERT_EQ(view->setAttribute(CString("label"), CString("{/^ title}"), true), 0);
    EXPECT_EQ(panel->setAttribute(CString("title"), CString("Changed"), true), 0);
    EXPECT_EQ(str(view->getStringAttribute(CString("label"))), "Panel title");
}

// A child whose name is a reference to its own full name: every pass brings the reference back.
TEST_F(SubstitutionTest, SelfReproducingValueEndsWithAnError)
{
    CObject* odd = add(root, "core:object", "{full-name}");
    // The test depends on this: root adds no prefix, so the full name is exactly the reference
    // text, and resolving it gives the same text back.
    ASSERT_EQ(str(odd->getFullName()), "{full-name}");
    ASSERT_EQ(odd->setAttribute(CString("label"), CString("before"), true), 0);
    // The console is expected to hold exactly one line below, so lines from the setup have to go.
    console.lines.clear();

    const std::vector<std::string> lines = errorLines(odd->setAttribute(CString("label"), CString("{full-name}"), true));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Brace references of attribute 'label' still unresolved after " +
                            std::to_string(CObject::MaxExpansionPasses) + " passes.");
    // Nothing half-expanded is stored.
    EXPECT_EQ(str(odd->getStringAttribute(CString("label"))), "before");
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0], "Brace references of attribute 'label' still unresolved after " +
                                    std::to_string(CObject::MaxExpansionPasses) + " passes. // {full-name}");

    // A growing value stops the same way, and so does the form with a String value.
    CAttribute value;
    value = "{full-name}{full-name}";
    EXPECT_FALSE(errorLines(odd->setAttribute(CString("label"), value, true)).empty());
    EXPECT_EQ(str(odd->getStringAttribute(CString("label"))), "before");

    // {} reads the attribute being set, and its stored text brings the braces back.
    CObject* other = add(root, "core:object", "other");
    other->setAttribute(CString("loop"), 1, true);
    // assignString puts the braces in directly, where setAttribute would try to resolve them. The
    // number set before makes the attribute exist, so that findAttribute has something to return.
    other->findAttribute(CString("loop"))->assignString(CString("{}"));
    EXPECT_FALSE(errorLines(other->setAttribute(CString("loop"), CString("{}"), true)).empty());
}

TEST_F(SubstitutionTest, ManyReferencesWithinTheLimitResolve)
{
    std::string value;
    std::string expected;
    // Exactly as many references as there are passes, so a limit that struck one pass early would
    // fail here.
    for (int i = 0; i < CObject::MaxExpansionPasses; ++i) {
        value += "{title}";
        expected += "Panel title";
    }
    ASSERT_EQ(view->setAttribute(CString("long"), CString(value.c_str()), true), 0);
    EXPECT_EQ(str(view->getStringAttribute(CString("long"))), expected);
}

} // namespace
} // namespace lumo::objtest
