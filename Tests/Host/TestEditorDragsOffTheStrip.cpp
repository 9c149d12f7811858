// Drags of the product's sliders and scroller bars that leave their strip, driven by injected
// input where the window's picture draws each control: while the button is held the control keeps
// the pointer (the handle or the list follows it off the strip, over other views), the release
// ends the gesture wherever it happens, and plain moves afterwards, over the control and beside
// it, change nothing that is stored or shown; the wheel then scrolls the list again.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"

#include "CAppDataGlobal.h"
#include "MainWindowBoxes.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

enum class SliderSets { Host, Global };

struct DraggedSlider {
    const char* name;
    const char* opener; // the controls pressed to open its window (see DrawnControlTest)
    const char* path;   // below the window's root
    SliderSets sets;
    const char* what; // host parameter or stored key
};

// The gate threshold in the main window and a precision of the settings window.
const DraggedSlider DraggedSliders[] = {
    {"GateThreshold", "", "gate-panel.gate-threshold", SliderSets::Host, "GatThrs"},
    {"DragPrecision", "title-frame.settings-button", "c.drag-precision", SliderSets::Global, "drag-precision"},
};

void PrintTo(const DraggedSlider& slider, std::ostream* out)
{
    *out << slider.name;
}

class EditorDragsOffTheStrip : public DrawnControlTest {
protected:
    EditorDragsOffTheStrip() : DrawnControlTest("dravel-drags-off-the-strip") { }

    // A script line of a pointer command ("move", "press L", ...) at a pixel of the front window.
    std::string line(const char* command, double px, double py)
    {
        return std::string(command) + " " + frontPoint(px, py);
    }
};

class EditorSliderDraggedOff : public EditorDragsOffTheStrip, public ::testing::WithParamInterface<DraggedSlider> {
protected:
    // What the slider sets, as stored: the engine's normalised value or the stored setting.
    std::string stored(const DraggedSlider& slider)
    {
        if (slider.sets == SliderSets::Host)
            return std::to_string(normalized(slider.what));
        AppDataGlobal.reset();
        return AppDataGlobal.getString(CString(slider.what), CString("<none>")).convertToASCII().getASCIIPtr();
    }
};

// Pressed at the middle of its drawn handle, the slider is dragged along its strip, then far below
// and above it and on: the handle's middle stays at the pointer's x. Released off the strip, the
// value stays as the release left it while the pointer hovers over the handle, along the strip and
// off it, and the handle is drawn as at rest.
TEST_P(EditorSliderDraggedOff, KeepsThePointerOffTheStripAndStopsAtTheRelease)
{
    const DraggedSlider& slider = GetParam();
    FoundSlider found;
    ASSERT_NO_FATAL_FAILURE(findSlider(slider.opener, slider.path, found));
    const PixelBox& box = found.strip;
    const PixelBox& atRest = found.handle;
    const double x = atRest.centreX(), y = atRest.centreY();
    // Towards the side with more room; far enough off the strip to be over other controls.
    const double along = x - box.left < box.right - x ? 1.0 : -1.0;
    const double off = 3.0 * box.height();
    const std::string before = stored(slider);

    run({line("move", x, y), "frames 1", line("press L", x, y), line("move", x + along * 8, y), "frames 2"});
    const PixelBox dragged = handleIn(box);
    EXPECT_NEAR(dragged.centreX(), x + along * 8, 1.5) << "on the strip the handle does not follow";
    const struct {
        const char* where;
        double dx, dy;
    } offStrip[] = {{"below", 20, off}, {"further below", 36, off + 20}, {"above", 52, -off}, {"back below", 44, off}};
    for (const auto& step : offStrip) {
        SCOPED_TRACE(step.where);
        run({line("move", x + along * step.dx, y + step.dy), "frames 2"});
        EXPECT_NEAR(handleIn(box).centreX(), x + along * step.dx, 1.5) << "the handle lost the pointer";
    }
    run({line("release L", x + along * 44, y + off + 16), "frames 4"});
    const std::string released = stored(slider);
    EXPECT_NE(released, before);
    const PixelBox left = handleIn(box);
    EXPECT_NEAR(left.centreX(), x + along * 44, 1.5);

    // Plain moves over the handle, along the strip both ways and off it.
    const double ends[] = {left.centreX(), left.centreX() + 30, box.left + 6.0, box.right - 6.0, left.centreX() - 20};
    std::vector<std::string> hover;
    for (double at : ends) {
        hover.push_back(line("move", at, y));
        hover.push_back("frames 1");
        hover.push_back(line("move", at + 4, y + off));
        hover.push_back("frames 1");
    }
    run(hover);
    EXPECT_EQ(stored(slider), released) << "hovering after the release moved the value";
    restAway();
    EXPECT_EQ(stored(slider), released);
    const PixelBox resting = handleIn(box);
    EXPECT_NEAR(resting.centreX(), left.centreX(), 1.5);
    EXPECT_EQ(resting.width(), atRest.width()) << "the handle keeps a dragged look";
    EXPECT_EQ(resting.height(), atRest.height()) << "the handle keeps a dragged look";
}

// The host closes the editor while the gate slider is held off its strip: the gesture the host
// saw begin ends (a Release follows the Touch), the value stays as the last held move left it, and
// the pointer shows again.
TEST_F(EditorDragsOffTheStrip, TheEditorClosedDuringASliderDragEndsTheGesture)
{
    const std::string path = "ui.main-window." + std::string(DraggedSliders[0].path);
    const PixelBox box = drawnBox(path);
    ASSERT_FALSE(box.empty());
    const PixelBox handle = handleIn(box);
    ASSERT_FALSE(handle.empty());
    const double x = handle.centreX(), y = handle.centreY();
    const double along = x - box.left < box.right - x ? 1.0 : -1.0;
    log.clear();
    run({line("move", x, y), "frames 1", line("press L", x, y), line("move", x + along * 12, y + 3.0 * box.height()),
         "frames 2"});
    const Lines dragged = log.linesStartingWith("Parameter.SetNormalizedValue");
    ASSERT_FALSE(dragged.empty()) << "the drag moved nothing";
    ASSERT_EQ(log.linesStartingWith("Parameter.Touch"), (Lines{"Parameter.Touch(GatThrs)"}));
    ASSERT_TRUE(log.linesStartingWith("Parameter.Release").empty());
    session->close();
    EXPECT_EQ(log.linesStartingWith("Parameter.Release"), (Lines{"Parameter.Release(GatThrs)"}));
    EXPECT_EQ(log.linesStartingWith("Parameter.SetNormalizedValue"), dragged);
    EXPECT_TRUE(EditorSession::windowSystem().pointer().isCursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Product, EditorSliderDraggedOff, ::testing::ValuesIn(DraggedSliders),
                         [](const ::testing::TestParamInfo<DraggedSlider>& info) {
                             return std::string(info.param.name);
                         });

// The preset manager's preset list over the factory bank, which holds more rows than it shows.
class EditorPresetScrollerDraggedOff : public EditorDragsOffTheStrip {
protected:
    // Opens the manager by its button and finds its preset list.
    void openManager()
    {
        const Box& button = mainwindow::ManagerButton;
        const std::string p = std::to_string(button.centreX() * scale) + " " + std::to_string(button.centreY() * scale);
        run({"move " + p, "frames 1", "press L " + p, "release L " + p, "frames 4"});
        ASSERT_EQ(windowCount(), 2u);
        std::string value;
        for (int serial = 1; serial < 20 && list.empty(); ++serial) {
            const std::string manager =
                "ui.main-window.title-frame.preset-manager-button.popup-" + std::to_string(serial);
            if (probeAttr(manager + ".c.presets.frame.list", "placement", value))
                list = manager + ".c.presets.frame.list";
        }
        ASSERT_FALSE(list.empty());
        restAway();
    }

    // The list's scrolled offset as its scroller last wrote it (0 before any scrolling).
    double offset()
    {
        std::string text;
        return probeAttr(list, "offset-y", text) ? std::atof(text.c_str()) : 0.0;
    }

    std::string list;
};

// The thumb, pressed where it is drawn and dragged off its bar over the rows, keeps scrolling the
// list; released there, plain moves over the bar and the rows leave the list where it was, and the
// wheel, over the rows or the bar, scrolls it again.
TEST_F(EditorPresetScrollerDraggedOff, TheThumbReleasedOffItsBarLeavesTheListStill)
{
    ASSERT_NO_FATAL_FAILURE(openManager());
    const PixelBox bar = drawnBox(list + ".scroller-v");
    const PixelBox thumb = drawnBox(list + ".scroller-v.bar");
    ASSERT_FALSE(thumb.empty()) << "the factory bank's list shows no thumb";
    ASSERT_LT(thumb.height() + 20, bar.height()) << "the thumb has no room to move";
    const PixelBox rows = rowsArea(list);
    ASSERT_FALSE(rows.empty());
    const double x = thumb.centreX(), y = thumb.centreY();
    const double overRows = rows.left + 40;
    ASSERT_LT(overRows + 40, bar.left);
    EXPECT_EQ(offset(), 0.0);

    run({line("move", x, y), "frames 1", line("press L", x, y), line("move", x, y + 6), "frames 2"});
    const double onBar = offset();
    EXPECT_GT(onBar, 0.0) << "the thumb does not drag";
    run({line("move", overRows, y + 12), "frames 2"});
    const double offBar = offset();
    EXPECT_GT(offBar, onBar) << "off its bar the thumb lost the pointer";
    run({line("release L", overRows, y + 12), "frames 4"});
    EXPECT_EQ(offset(), offBar);
    restAway();
    const PixelSurface released = frontPicture();

    std::vector<std::string> hover;
    for (double dy : {-20.0, 0.0, 20.0, 40.0})
        for (double at : {x, overRows, overRows + 40})
            hover.insert(hover.end(), {line("move", at, y + dy), "frames 1"});
    run(hover);
    EXPECT_EQ(offset(), offBar) << "plain moves scroll the list";
    restAway();
    EXPECT_TRUE(changedBox(released, frontPicture()).empty()) << "plain moves changed the list's picture";

    // The wheel towards the list's start, over the rows and then over the bar.
    run({line("move", overRows, rows.centreY()), line("wheel 1", overRows, rows.centreY()), "frames 2"});
    const double wheeled = offset();
    EXPECT_LT(wheeled, offBar) << "the wheel over the rows does nothing";
    const double barMiddle = bar.top + bar.height() / 2.0;
    run({line("move", x, barMiddle), line("wheel -1", x, barMiddle), "frames 2"});
    EXPECT_GT(offset(), wheeled) << "the wheel over the bar does nothing";
}

} // namespace
} // namespace dravelhost::test
