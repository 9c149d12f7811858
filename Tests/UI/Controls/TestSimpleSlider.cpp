// The simple slider on the real engine side: travel and drag scale from the view and handle
// sizes, the handle's hit area, a drag that follows the pointer one to one (finer with Shift) as
// one undo step, the double-click reset, the wheel, the grab spot kept for the pointer's return,
// and the pixels of the bar, shadow and handle at both ends of the value.
#include "CImageSetObject.h"
#include "CSimpleSlider.h"
#include "GestureFixture.h"
#include "PixelCompare.h"
#include "ViewImageSupport.h"

#include <algorithm>
#include <memory>

namespace lumo::gesturetest {
namespace {

using uitest::samePixels;

const char* const SliderSuite = "SimpleSlider";

// The greys of the slider's colours; the sector's background is 40.
constexpr unsigned char SliderPitGrey = 20;
constexpr unsigned char SliderShadowGrey = 30;
constexpr unsigned char SliderHandleGrey = 200;
constexpr unsigned char SliderHoverGrey = 220;

// A slider whose description body holds its handle on "ui.gain" and its gesture controller, as
// the editor's slider template does.
class CSliderUnderTest : public CSimpleSlider {
public:
    static CObject* create() { return new CSliderUnderTest; }
    long initAttrs() override
    {
        if (long error = CSimpleSlider::initAttrs())
            return error;
        CObject::CAttributeMap param;
        param[CString("bridge")] = CString("ui.gain");
        CObject* made = nullptr;
        if (long error = createChild(made, CString(CUIParam::Tag), CString("ui-param"), false, nullptr, &param))
            return error;
        CObject::CAttributeMap ctl;
        ctl[CString("ui-param")] = CString("^ui-param");
        ctl[CString("is-vertical")] = getBoolAttribute(CString("is-vertical")) ? CString("true") : CString("false");
        ctl[CString("sensitivity")] = CString("1.0");
        ctl[CString("timer-tag")] = CString("ui:update-timer");
        return createChild(made, CString(CUIParamController::Tag), CString("ui-param-controller"), false, nullptr,
                           &ctl);
    }
};

// The same slider on a handle of its own attribute, as the settings' precisions and the colour
// editor's contrast and opacity are: no bridge clamps what it stores.
class CAttributeSliderUnderTest : public CSimpleSlider {
public:
    static CObject* create() { return new CAttributeSliderUnderTest; }
    long initAttrs() override
    {
        if (long error = CSimpleSlider::initAttrs())
            return error;
        CObject::CAttributeMap param;
        param[CString("is-simple-attr")] = CString("true");
        param[CString("shared-attribute-value")] = CString("0.5");
        CObject* made = nullptr;
        if (long error = createChild(made, CString(CUIParam::Tag), CString("ui-param"), false, nullptr, &param))
            return error;
        CObject::CAttributeMap ctl;
        ctl[CString("ui-param")] = CString("^ui-param");
        ctl[CString("is-vertical")] = CString("false");
        ctl[CString("sensitivity")] = CString("1.0");
        ctl[CString("timer-tag")] = CString("ui:update-timer");
        return createChild(made, CString(CUIParamController::Tag), CString("ui-param-controller"), false, nullptr,
                           &ctl);
    }
};

// A slider without a controller child.
class CBareSlider : public CSimpleSlider {
public:
    static CObject* create() { return new CBareSlider; }
};

class SimpleSliderTest : public GestureTest {
protected:
    void SetUp() override
    {
        GestureTest::SetUp();
        reg("imageset", &CImageSetObject::create, &CImageSetObject::registerHandlers);
        reg("test:slider", &CSliderUnderTest::create, &CSimpleSlider::registerHandlers);
        reg("test:bare-slider", &CBareSlider::create, &CSimpleSlider::registerHandlers);
        reg("test:attribute-slider", &CAttributeSliderUnderTest::create, &CSimpleSlider::registerHandlers);
        ASSERT_NE(addInitialised(CObject::SharedObject.get(), "test:folder", "is", {}), nullptr);
        graphics = std::make_unique<viewtest::SharedGraphics>(CObject::SharedObject.get());
        // Horizontal: a 20 × 10 handle (dragged: 20 × 6), bar pieces 4, 2 and 4 wide and 4 high,
        // a 24 × 14 shadow. Vertical: a 10 × 20 handle. Every layer is drawn centred on its
        // position.
        CImageSet set;
        auto centred = [](CImage& image, int w, int h) {
            std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 4), 255);
            ASSERT_EQ(image.addLayer().compile(0, pixels.data(), w, h, 32, -(w / 2), -(h / 2), 0, 0, w, 1, 1.0,
                                               false, 0),
                      0);
        };
        const int sizes[2][6][2] = {{{20, 10}, {20, 6}, {4, 4}, {2, 4}, {4, 4}, {24, 14}},
                                    {{10, 20}, {6, 20}, {4, 4}, {4, 2}, {4, 4}, {14, 24}}};
        for (int range = 0; range < 2; ++range)
            for (int i = 0; i < 6; ++i)
                centred(*set.createImage(range * 10 + i), sizes[range][i][0], sizes[range][i][1]);
        set.setRange(CString("HSlider"), 0, 5);
        set.setRange(CString("VSlider"), 10, 15);
        graphics->addImageSet("sliders", set);
        graphics->addPalette("sliders", viewtest::paletteBytes({{"Default", 5},
                                                                 {"CSSliderBarPit", SliderPitGrey},
                                                                 {"Shadow", SliderShadowGrey},
                                                                 {"CSSliderBar", SliderHandleGrey},
                                                                 {"CSSliderBar_Hover", SliderHoverGrey}}));
        root = dynamic_cast<CView*>(
            addInitialised(ui, CView::Tag, "sliders",
                           {{"is-root-view", "true"}, {"palette", "sliders"}, {"width", "300"}, {"height", "200"}}));
        ASSERT_NE(root, nullptr);
        console.take();
    }

    void TearDown() override
    {
        GestureTest::TearDown();
        graphics.reset();
    }

    // A slider at (10, 10) of the size, laid out, showing the handle's value.
    CSimpleSlider* slider(const char* width, const char* height, bool vertical = false, const char* tag = "test:slider")
    {
        auto* made = dynamic_cast<CSimpleSlider*>(
            addInitialised(root, tag, "slider",
                           {{"placement", "overlay"}, {"width", width}, {"height", height}, {"outer-border", "L10 T10"},
                            {"image-set", "shared::is.sliders"}, {"image-set-range", vertical ? "VSlider" : "HSlider"},
                            {"is-vertical", vertical ? "true" : "false"}}));
        EXPECT_NE(made, nullptr);
        if (made == nullptr)
            return nullptr;
        drain();
        EXPECT_EQ(firstLine(root->updateDelayedOperations()), "");
        sliderParam = dynamic_cast<CUIParam*>(made->findObject(CString(".ui-param")));
        return made;
    }

    // The pointer's place in the window for a point of the slider.
    void pointerIn(CSimpleSlider* s, double x, double y)
    {
        const CRectangle& area = s->getLayoutRect();
        pointerAt(area.x + x, area.y + y);
    }

    static long mouse(CSimpleSlider* s, const char* event, double x, double y,
                      std::initializer_list<std::pair<const char*, bool>> flags = {})
    {
        CObject::CAttributeMap params;
        params[CString("x")] = x;
        params[CString("y")] = y;
        for (const auto& [name, on] : flags)
            params[CString(name)] = on;
        return s->runEvent(CString(event), params);
    }

    // Presses the handle at its local point (x, y), drags by (dx, dy) and moves there.
    void dragHandle(CSimpleSlider* s, double x, double y, double dx, double dy, bool fine = false)
    {
        pointerIn(s, x, y);
        EXPECT_EQ(mouse(s, "mouse-press", x, y), 0);
        pointerIn(s, x + dx, y + dy);
        EXPECT_EQ(mouse(s, "mouse-move", x + dx, y + dy, {{"is-shift", fine}}), 0);
    }

    // The handle's local centre.
    static CPoint handleAt(CSimpleSlider* s)
    {
        const CRectangle& area = s->getLayoutRect();
        return CPoint(s->getHandlePosition().x - area.x, s->getHandlePosition().y - area.y);
    }

    void setGainValue(double automation)
    {
        gainBridge->setRealValue(0, 0, CSubDouble(automation * 10.0));
        drain();
    }

    std::unique_ptr<CSector> drawn(CSimpleSlider* s, const std::string& snapshot)
    {
        auto sector = viewtest::makeSector(0, 0);
        EXPECT_TRUE(s->getIsPrepareDraw(++frame));
        s->drawAll(*sector);
        viewtest::writeSnapshot(SliderSuite, snapshot, sector->getDrawingRaster());
        return sector;
    }

    std::unique_ptr<viewtest::SharedGraphics> graphics;
    CView* root = nullptr;
    CUIParam* sliderParam = nullptr;
    int frame = 0;
};

// Travel is the view's length less the handle's along the slider's axis; the drag scale its
// inverse, and 0 when nothing is left to travel.
TEST_F(SimpleSliderTest, TravelAndDragScaleFollowTheSizes)
{
    const struct {
        const char* name;
        const char* width;
        const char* height;
        bool vertical;
        double travel, scale;
    } cases[] = {
        {"130 units, 20-unit handle", "130", "20", false, 110.0, 1.0 / 110.0},
        {"handle as long as the bar", "20", "20", false, 0.0, 0.0},
        {"vertical 100 high, 20-unit handle", "20", "100", true, 80.0, 1.0 / 80.0},
        {"height does not count across", "130", "60", false, 110.0, 1.0 / 110.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSimpleSlider* s = slider(c.width, c.height, c.vertical);
        ASSERT_NE(s, nullptr);
        EXPECT_DOUBLE_EQ(s->getTravel(), c.travel);
        EXPECT_EQ(s->getDragScale(), c.scale);
        s->release();
    }
}

// A drag of 55 pixels on a 130-unit slider with a 20-unit handle moves the value by 0.5: the
// handle stays under the pointer. With Shift the move is the shift factor of it. Each gesture is
// one undo step that the engine stores.
TEST_F(SimpleSliderTest, ADragFollowsThePointerOneToOneAsOneStep)
{
    const struct {
        const char* name;
        bool fine;
        double dx;
        double expected; // from 0.2
    } cases[] = {
        {"55 px right", false, 55.0, 0.7},
        {"22 px left", false, -22.0, 0.0},
        {"55 px right with Shift", true, 55.0, 0.2 + 0.5 * CDragInfo::fineFactorOf(0.5)},
        {"beyond the end holds at 1", false, 200.0, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSimpleSlider* s = slider("130", "20");
        ASSERT_NE(s, nullptr);
        ASSERT_NE(sliderParam, nullptr);
        setGainValue(0.2);
        EXPECT_DOUBLE_EQ(s->getValue(), 0.2);
        const size_t steps = history().size();
        const CPoint at = handleAt(s);
        dragHandle(s, at.x + 3.0, at.y - 2.0, c.dx, 0.0, c.fine);
        EXPECT_TRUE(s->getIsDragging());
        EXPECT_NEAR(sliderParam->getAutomationValue(0, -1)[0], c.expected, 1e-12);
        EXPECT_EQ(mouse(s, "mouse-release", at.x + 3.0 + c.dx, at.y - 2.0), 0);
        EXPECT_FALSE(s->getIsDragging());
        drain();
        EXPECT_NEAR(s->getValue(), c.expected, 1e-12);
        EXPECT_NEAR(gainOf(0)[0], c.expected * 10.0, 1e-9);
        ASSERT_EQ(history().size(), steps + 1);
        EXPECT_EQ(history().back(), "Gain change (Main)");
        s->release();
    }
}

// Vertical sliders place the handle along y, value 0 at the top; across they sit in the middle.
TEST_F(SimpleSliderTest, AVerticalSliderPlacesItsHandleAlongY)
{
    CSimpleSlider* s = slider("20", "100", true);
    ASSERT_NE(s, nullptr);
    for (double value : {0.0, 0.25, 1.0}) {
        SCOPED_TRACE(value);
        setGainValue(value);
        const CPoint at = handleAt(s);
        EXPECT_DOUBLE_EQ(at.y, std::round(10.0 + value * 80.0));
        EXPECT_DOUBLE_EQ(at.x, 10.0);
    }
}

// A handle as long as the bar leaves nothing to travel: dragging does not move the value.
TEST_F(SimpleSliderTest, WithoutTravelADragChangesNothing)
{
    CSimpleSlider* s = slider("20", "20");
    ASSERT_NE(s, nullptr);
    setGainValue(0.3);
    const CPoint at = handleAt(s);
    dragHandle(s, at.x, at.y, 15.0, 0.0);
    EXPECT_DOUBLE_EQ(sliderParam->getAutomationValue(0, -1)[0], 0.3);
    EXPECT_EQ(mouse(s, "mouse-release", at.x + 15.0, at.y), 0);
    drain();
    EXPECT_NEAR(gainOf(0)[0], 3.0, 1e-9);
}

// Mended: on a handle with no range of its own, a drag past either end stores the end and the
// handle stops there (it left the strip and could not be grabbed again); a value stored past an
// end is drawn at that end, where a press grabs it and the drag follows the pointer from there.
TEST_F(SimpleSliderTest, OnAnAttributeTheHandleStaysOnItsStrip)
{
    const struct {
        const char* name;
        const char* stored;
        double dx;
        double held;  // the value the drag stores
        double shown; // the handle's local x before the drag
    } cases[] = {
        {"dragged past the end", "0.5", 500.0, 1.0, 65.0},
        {"dragged past the start", "0.5", -500.0, 0.0, 65.0},
        {"stored past the start", "-0.57", 11.0, 0.1, 10.0},
        {"stored past the end", "9.94", -11.0, 0.9, 120.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSimpleSlider* s = slider("130", "20", false, "test:attribute-slider");
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(firstLine(sliderParam->setAttribute(CString("shared-attribute-value"), CString(c.stored), true)), "");
        const CPoint at = handleAt(s);
        EXPECT_DOUBLE_EQ(at.x, c.shown);
        dragHandle(s, at.x, at.y, c.dx, 0.0);
        ASSERT_TRUE(s->getIsDragging()) << "the drawn handle was not grabbed";
        EXPECT_NEAR(sliderParam->getAutomationValue(0, -1)[0], c.held, 1e-9);
        EXPECT_EQ(mouse(s, "mouse-release", at.x + c.dx, at.y), 0);
        EXPECT_NEAR(sliderParam->getAutomationValue(0, -1)[0], c.held, 1e-9);
        EXPECT_DOUBLE_EQ(handleAt(s).x, 10.0 + c.held * 110.0);
        s->release();
    }
}

// The hit area is 40 % of the handle's size on each side of its position, boundaries included;
// a press beside the handle does not jump, and a double-click resets only on the handle.
TEST_F(SimpleSliderTest, OnlyThePressOnTheHandleGrabsIt)
{
    CSimpleSlider* s = slider("130", "20");
    ASSERT_NE(s, nullptr);
    setGainValue(0.5);
    const CPoint at = handleAt(s);
    EXPECT_DOUBLE_EQ(at.x, 10.0 + 55.0);
    EXPECT_DOUBLE_EQ(at.y, 10.0);
    const struct {
        const char* name;
        double dx, dy;
        bool inside;
    } cases[] = {
        {"centre", 0, 0, true},          {"8 px right", 8, 0, true},     {"8 px left, 4 up", -8, -4, true},
        {"8.5 px right", 8.5, 0, false}, {"4.5 px down", 0, 4.5, false}, {"on the bar far left", -50, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s->getIsInsideBar(at.x + c.dx, at.y + c.dy), c.inside);
        pointerIn(s, at.x + c.dx, at.y + c.dy);
        EXPECT_EQ(mouse(s, "mouse-press", at.x + c.dx, at.y + c.dy), 0);
        EXPECT_EQ(s->getIsDragging(), c.inside);
        if (c.inside) {
            EXPECT_DOUBLE_EQ(s->getGrabOffset().x, c.dx);
            EXPECT_DOUBLE_EQ(s->getGrabOffset().y, c.dy);
        }
        EXPECT_EQ(mouse(s, "mouse-release", at.x + c.dx, at.y + c.dy), 0);
        EXPECT_DOUBLE_EQ(sliderParam->getAutomationValue(0, -1)[0], 0.5);
    }

    // A double-click beside the handle changes nothing; on it the default (gain 1) returns.
    EXPECT_EQ(mouse(s, "mouse-press", at.x - 50.0, at.y, {{"is-double-click", true}}), 0);
    EXPECT_DOUBLE_EQ(sliderParam->getAutomationValue(0, -1)[0], 0.5);
    EXPECT_EQ(mouse(s, "mouse-press", at.x, at.y, {{"is-double-click", true}}), 0);
    EXPECT_FALSE(s->getIsDragging());
    drain();
    EXPECT_NEAR(sliderParam->getAutomationValue(0, -1)[0], 0.1, 1e-12);
    EXPECT_NEAR(gainOf(0)[0], 1.0, 1e-9);
}

// After the drag the handle has moved with the pointer; the spot where the pointer is put back
// (the handle's new place plus the grab offset) lies over the handle again.
TEST_F(SimpleSliderTest, TheReleaseKeepsTheGrabSpotOverTheHandle)
{
    CSimpleSlider* s = slider("130", "20");
    ASSERT_NE(s, nullptr);
    setGainValue(0.0);
    const CPoint at = handleAt(s);
    dragHandle(s, at.x - 6.0, at.y + 3.0, 33.0, 9.0);
    EXPECT_EQ(mouse(s, "mouse-release", at.x + 27.0, at.y + 12.0), 0);
    const CPoint now = handleAt(s);
    EXPECT_DOUBLE_EQ(now.x, at.x + 33.0);
    EXPECT_DOUBLE_EQ(s->getGrabOffset().x, -6.0);
    EXPECT_DOUBLE_EQ(s->getGrabOffset().y, 3.0);
    EXPECT_TRUE(s->getIsOverHandle());
    EXPECT_TRUE(s->getIsInsideBar(now.x + s->getGrabOffset().x, now.y + s->getGrabOffset().y));
}

// A drag ends at its release wherever that comes: as a cancel (released over another view), or
// lost, when the next move or wheel step names no held button (63). It ends as one undo step at the
// value of the last held move, with the pointer back on the grab spot; moves without a button then
// change nothing, and the wheel steps the value again.
TEST_F(SimpleSliderTest, ADragEndsAtACancelOrAtAMoveWithoutItsButton)
{
    constexpr int NoButton = 63;
    const struct {
        const char* name;
        const char* ending;
        double after; // the value once the ending event ran, from 0.2 dragged to 0.4
    } cases[] = {
        {"cancel", "mouse-cancel", 0.4},
        {"move without a button", "mouse-move", 0.4},
        {"wheel without a button", "mouse-wheel", -1.0}, // a wheel step beyond 0.4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSimpleSlider* s = slider("130", "20");
        ASSERT_NE(s, nullptr);
        ASSERT_NE(sliderParam, nullptr);
        setGainValue(0.2);
        const size_t steps = history().size();
        const CPoint at = handleAt(s);
        dragHandle(s, at.x + 2.0, at.y, 22.0, 0.0);
        ASSERT_TRUE(s->getIsDragging());
        EXPECT_NEAR(sliderParam->getAutomationValue(0, -1)[0], 0.4, 1e-12);

        // Far off the strip.
        pointerIn(s, at.x + 80.0, at.y + 40.0);
        CObject::CAttributeMap params;
        params[CString("x")] = at.x + 80.0;
        params[CString("y")] = at.y + 40.0;
        params[CString("button")] = NoButton;
        params[CString("delta")] = 1.0;
        ASSERT_EQ(s->runEvent(CString(c.ending), params), 0);
        EXPECT_FALSE(s->getIsDragging());
        drain();
        const double after = sliderParam->getAutomationValue(0, -1)[0];
        if (c.after >= 0.0) {
            EXPECT_NEAR(after, c.after, 1e-12);
            EXPECT_TRUE(s->getIsOverHandle()) << "the pointer is not back on the handle";
        } else {
            EXPECT_GT(after, 0.4 + 1e-9);
        }
        ASSERT_GT(history().size(), steps);
        EXPECT_EQ(history()[steps], "Gain change (Main)");
        EXPECT_NEAR(gainOf(0)[0], after * 10.0, 1e-9);

        // Hovering over the handle and along the strip changes nothing.
        for (double x : {handleAt(s).x, handleAt(s).x + 30.0, 5.0, 125.0}) {
            pointerIn(s, x, at.y);
            CObject::CAttributeMap move;
            move[CString("x")] = x;
            move[CString("y")] = at.y;
            move[CString("button")] = NoButton;
            ASSERT_EQ(s->runEvent(CString("mouse-move"), move), 0);
        }
        EXPECT_FALSE(s->getIsDragging());
        EXPECT_NEAR(sliderParam->getAutomationValue(0, -1)[0], after, 1e-12);
        s->release();
    }
}

// The wheel steps element 0 through the controller; Shift makes the step finer.
TEST_F(SimpleSliderTest, TheWheelStepsTheValue)
{
    CSimpleSlider* s = slider("130", "20");
    ASSERT_NE(s, nullptr);
    setGainValue(0.5);
    CObject::CAttributeMap params;
    params[CString("delta")] = 1.0;
    ASSERT_EQ(s->runEvent(CString("mouse-wheel"), params), 0);
    const double coarse = sliderParam->getAutomationValue(0, -1)[0] - 0.5;
    EXPECT_GT(coarse, 0.0);
    setGainValue(0.5);
    params[CString("is-shift")] = true;
    ASSERT_EQ(s->runEvent(CString("mouse-wheel"), params), 0);
    const double fine = sliderParam->getAutomationValue(0, -1)[0] - 0.5;
    EXPECT_GT(fine, 0.0);
    EXPECT_LT(fine, coarse);
}

// The value shown follows the handle; the pointer over the handle switches its colour to
// "Hover", and leaving the view switches it back.
TEST_F(SimpleSliderTest, HoverFollowsThePointerOverTheHandle)
{
    CSimpleSlider* s = slider("130", "20");
    ASSERT_NE(s, nullptr);
    setGainValue(0.0);
    const CPoint at = handleAt(s);
    EXPECT_EQ(mouse(s, "mouse-move", at.x, at.y), 0);
    EXPECT_TRUE(s->getIsOverHandle());
    auto hovered = drawn(s, "hover");
    EXPECT_EQ(hovered->getDrawingRaster().getPixels()[(20 * hovered->getDrawingRaster().getStride()) + 15 * 4],
              SliderHoverGrey);
    ASSERT_EQ(s->runEvent(CString("mouse-exit")), 0);
    EXPECT_FALSE(s->getIsOverHandle());
    auto plain = drawn(s, "after exit");
    EXPECT_EQ(plain->getDrawingRaster().getPixels()[(20 * plain->getDrawingRaster().getStride()) + 15 * 4],
              SliderHandleGrey);
}

// Pixels at both ends of the value: the bar's three pieces in the pit colour, the shadow behind
// the handle unless hidden, the handle flush with the bar's start at 0 and its end at 1; while
// dragged the handle is image 1 and casts no shadow.
TEST_F(SimpleSliderTest, PixelsAtTheEnds)
{
    CSimpleSlider* s = slider("130", "20");
    ASSERT_NE(s, nullptr);
    // The bar: pieces centred on y 20, 4 high; start piece x 10..14 (centred on 12), end piece
    // x 136..140, the middle tiled... drawn once at the handle row, clipped to x 14..136.
    auto bar = [](CLinearBitmap& raster, int handleLeft, bool shadow, bool dragged) {
        viewtest::paint(raster, 10, 18, 4, 4, SliderPitGrey);    // start, centred on x 12
        viewtest::paint(raster, 136, 18, 4, 4, SliderPitGrey);   // end, centred on x 138
        viewtest::paint(raster, handleLeft + 9, 18, 2, 4, SliderPitGrey); // middle, at the handle
        if (shadow) {
            // Clipped to the view, x 10..140.
            const int left = std::max(handleLeft - 2, 10), right = std::min(handleLeft + 22, 140);
            viewtest::paint(raster, left, 13, right - left, 14, SliderShadowGrey);
        }
        if (dragged)
            viewtest::paint(raster, handleLeft, 17, 20, 6, SliderHandleGrey);
        else
            viewtest::paint(raster, handleLeft, 15, 20, 10, SliderHandleGrey);
    };
    const struct {
        const char* name;
        double value;
        bool shadowHidden;
        int handleLeft;
    } cases[] = {
        {"value 0", 0.0, false, 10},
        {"value 1", 1.0, false, 120},
        {"value 0.5 without shadow", 0.5, true, 65},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(s->setAttribute(CString("ui-style-shadow-hidden"), c.shadowHidden ? CString("true") : CString("false"),
                                  true),
                  0);
        EXPECT_EQ(s->getIsShadowHidden(), c.shadowHidden);
        setGainValue(c.value);
        auto sector = drawn(s, c.name);
        auto expected = viewtest::makeSector(0, 0);
        bar(expected->getDrawingRaster(), c.handleLeft, !c.shadowHidden, false);
        EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected->getDrawingRaster()));
    }

    // Dragged at value 0: image 1, no shadow although it is not hidden.
    ASSERT_EQ(s->setAttribute(CString("ui-style-shadow-hidden"), CString("false"), true), 0);
    setGainValue(0.0);
    const CPoint at = handleAt(s);
    pointerIn(s, at.x, at.y);
    ASSERT_EQ(mouse(s, "mouse-press", at.x, at.y), 0);
    ASSERT_TRUE(s->getIsDragging());
    auto sector = drawn(s, "dragged");
    auto expected = viewtest::makeSector(0, 0);
    bar(expected->getDrawingRaster(), 10, false, true);
    EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected->getDrawingRaster()));
    EXPECT_EQ(mouse(s, "mouse-release", at.x, at.y), 0);
}

// The compact size is the handle's; a slider without its controller child does not initialise.
TEST_F(SimpleSliderTest, CompactSizeAndTheMissingController)
{
    CSimpleSlider* s = slider("130", "20");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->updateCompactSize(), 0);
    EXPECT_EQ(s->getDoubleAttribute(CString("compact-width")), 20.0);
    EXPECT_EQ(s->getDoubleAttribute(CString("compact-height")), 10.0);
    s->release();

    CObject* made = nullptr;
    const long error = root->createChild(made, CString("test:bare-slider"), CString("bare"), false, nullptr, nullptr);
    EXPECT_NE(firstLine(error).find("Unable to find object"), std::string::npos) << firstLine(error);
}

} // namespace
} // namespace lumo::gesturetest
