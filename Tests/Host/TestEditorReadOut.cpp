// An editable read-out on the output gain's bridge, placed by the test in the product's main
// window (the product's knob read-outs are read-only) and typed into with injected keys only: a
// number is one change step of the engine's undo history, a text the converter cannot read is
// none and leaves the value.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProbedPopupTest.h"

#include <string>

namespace dravelhost::test {
namespace {

using namespace lumo;

constexpr const char* ReadOutPath = "ui.main-window.fixture-readout";
// Where the fixture stands in the main window: right of the equalizer, above the mode row.
constexpr double ReadOutLeft = 410, ReadOutTop = 250, ReadOutWidth = 60, ReadOutHeight = 20;

class EditorReadOut : public ProbedPopupTest {
protected:
    EditorReadOut() : ProbedPopupTest("dravel-readout") { }

    DravelProductParamState state()
    {
        DravelProductParamState out;
        auto probe = fixtureEntry<DravelProductParamProc>(DRAVEL_PRODUCT_PARAM);
        EXPECT_NE(probe, nullptr);
        if (probe != nullptr) {
            EXPECT_TRUE(probe(session->instance()->editor(), (std::string(ReadOutPath) + ".ui-param").c_str(), &out));
        }
        return out;
    }

    // Clicks at the box's right end, clears it and types the text, then Return.
    void type(const std::string& text)
    {
        const std::string at = std::to_string(ReadOutLeft + ReadOutWidth - 2) + " " +
                               std::to_string(ReadOutTop + ReadOutHeight / 2);
        Lines lines = {"move " + at, "press L " + at, "release L " + at, "frames 2"};
        for (int i = 0; i < 12; ++i)
            lines.push_back("key backspace");
        for (char c : text)
            lines.push_back(std::string("key ") + c);
        lines.push_back("key return");
        lines.push_back("frames 4");
        run(lines);
    }
};

TEST_F(EditorReadOut, ANumberIsOneStepAndATextNothing)
{
    auto create = fixtureEntry<DravelProductCreateProc>(DRAVEL_PRODUCT_CREATE);
    ASSERT_NE(create, nullptr);
    const std::string attrs =
        "placement=overlay;width=" + std::to_string(ReadOutWidth) + ";height=" + std::to_string(ReadOutHeight) +
        ";outer-border=L" + std::to_string(ReadOutLeft) + " T" + std::to_string(ReadOutTop) +
        ";z-index=100000;font-name=shared::font.base;text-color=/Text;is-read-only=false;is-focusable=true;is-accept-enter=true;"
        "text-alignment=right;text-alignment-v=center;bridge=ui.outgain-bridge;group-selector=ui.groupsel;"
        "ui-param-tag=ui:ui-param;ui-param-controller-tag=ui:ui-param-controller;needs-ui-param-controller=false;"
        "is-vertical-controller=true;update-fps=0;element=0;default-value=";
    ASSERT_TRUE(create(session->instance()->editor(), "ui.main-window", "ui:readout", "fixture-readout", attrs.c_str()));
    run({"frames 4"});
    const DravelProductParamState start = state();
    ASSERT_EQ(start.found, 1);
    ASSERT_GE(start.undoEntries, 0);

    type("3");
    const DravelProductParamState typed = state();
    EXPECT_EQ(typed.undoEntries, start.undoEntries + 1) << "one step";
    EXPECT_NE(typed.bridge, start.bridge);
    EXPECT_EQ(typed.uiParam, typed.bridge);
    const std::string step = typed.lastUndo;
    EXPECT_NE(step.find(" change"), std::string::npos) << step;
    std::string shown;
    ASSERT_TRUE(probeAttr(ReadOutPath, "title", shown));
    EXPECT_EQ(shown.rfind("3", 0), 0u) << shown;

    type("abc");
    const DravelProductParamState after = state();
    EXPECT_EQ(after.undoEntries, typed.undoEntries) << "no step";
    EXPECT_EQ(after.bridge, typed.bridge);
    ASSERT_TRUE(probeAttr(ReadOutPath, "title", shown));
    EXPECT_EQ(shown.rfind("3", 0), 0u) << "the box shows the value again: " << shown;
}

} // namespace
} // namespace dravelhost::test
