// The picture button drawn in its view states: one image of its set, aligned in its area, taken
// from the range of the state ("Pushed", "Active") in the colour of the state ("Hover",
// "Active"); its compact size is the image's.
#include "CButton.h"
#include "CViewState.h"
#include "PixelCompare.h"
#include "ViewImageSupport.h"

namespace lumo::viewtest {
namespace {

using uitest::samePixels;

const char* const ButtonSuite = "Button";

// Greys of the colours the button may be drawn in.
constexpr unsigned char Plain = 10, Hover = 40, Active = 60;

// Draws a button into a sector and compares the pixels with a plain rectangle painted by the test.
// SetUp provides the image set, the palette and the root view, and picture() builds a button on
// them with its three view states. Each image and colour differs from the others, so a wrong
// choice of either changes the picture.
class ButtonDraw : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        registerCreator("imageset", &CImageSetObject::create, &CImageSetObject::registerHandlers);
        registerCreator(CButton::Tag, &CButton::create, &CButton::registerHandlers);
        graphics = std::make_unique<SharedGraphics>(shared);
        // Image 0 a full 10 × 10 square; "Pushed" its left half; "Active" its top three rows; a
        // second plain image 6 × 4 at index 1 of the default range.
        CImageSet set;
        addLayer(*set.createImage(0), 0, 10, 10);
        addLayer(*set.createImage(1), 0, 6, 4);
        // The layer is 10 × 10 but only columns 0 to 4 are filled, and in the next image only rows
        // 0 to 2. The image size therefore stays 10 × 10, and a centred button keeps its offset of
        // 15 in these states too.
        addLayer(*set.createImage(2), 0, 10, 10, {{0, 5}});
        addLayer(*set.createImage(3), 0, 10, 10, {{0, 3}}, true);
        set.setRange(CString("Pushed"), 2, 2);
        set.setRange(CString("Active"), 3, 3);
        graphics->addImageSet("btn", set);
        // The state colours are entries named after the button's colour plus the state: "Btn" with
        // the colour state "Hover" is expected to draw in "Btn_Hover".
        graphics->addPalette("buttons", paletteBytes({{"Default", 5}, {"Panel", 7}, {"Btn", Plain},
                                                      {"Btn_Hover", Hover}, {"Btn_Active", Active}}));
        root = makeRoot("root", 128, 128, {{"palette", "buttons"}});
        ASSERT_NE(root, nullptr);
    }

    void TearDown() override
    {
        ViewTest::TearDown();
        // The shared graphics are dropped only after the base class has torn down, so they outlast
        // that step.
        graphics.reset();
    }

    // The button covers 20 × 20 from (10, 10), twice the size of image 0, which leaves 10 pixels
    // of play for each alignment. Returns null, with the failure already recorded, when the button
    // cannot be made.
    CButton* picture(const char* alignH, const char* alignV)
    {
        auto* made = dynamic_cast<CButton*>(makeObject(
            root, CButton::Tag, "button",
            {{"placement", "overlay"}, {"width", "20"}, {"height", "20"}, {"outer-border", "L10 T10"},
             {"image-set", "shared::is.btn"}, {"color", "Btn"}, {"is-picture", "true"}, {"pic-alignment-h", alignH},
             {"pic-alignment-v", alignV}}));
        EXPECT_NE(made, nullptr) << ::testing::PrintToString(lastError);
        if (made == nullptr)
            return nullptr;
        // "attrs" lists what a state overrides. Hover changes only the colour and pushed only the
        // range, so the two can be combined; active changes both.
        const struct {
            const char* name;
            const char* attrs;
            const char* colorState;
            const char* range;
        } states[] = {{"state-hover", "color-state", "Hover", ""},
                      {"state-pushed", "image-set-range", "", "Pushed"},
                      {"state-active", "color-state image-set-range", "Active", "Active"}};
        for (const auto& s : states) {
            // Cuts off the six characters of "state-", leaving the name that setState() and
            // unsetState() are given, such as "hover".
            const std::string stateName = std::string(s.name).substr(6);
            // Both durations are 0, so a test can draw right after switching a state without
            // waiting for a transition.
            EXPECT_NE(makeObject(made, CViewState::Tag, s.name,
                                 {{"state-name", stateName.c_str()}, {"state-attrs", s.attrs},
                                  {"color-state", s.colorState}, {"image-set-range", s.range},
                                  {"morph-duration", "0"}, {"duration", "0"}}),
                      nullptr)
                << ::testing::PrintToString(lastError);
        }
        drain(root);
        return made;
    }

    std::unique_ptr<SharedGraphics> graphics;
    CView* root = nullptr;
    int frameNumber = 0;
};

TEST_F(ButtonDraw, EachViewStateDrawsItsImageInItsColour)
{
    CButton* b = picture("center", "center");
    ASSERT_NE(b, nullptr);
    // The left edge at 10 plus half the spare space, (20 - 10) / 2, gives 15.
    EXPECT_EQ(b->getImageOffset().x, 15);
    EXPECT_EQ(b->getImageOffset().y, 15);
    struct Case {
        const char* name;
        std::vector<const char*> set;
        int x, y, w, h;
        unsigned char grey;
    };
    const Case cases[] = {
        {"plain", {}, 15, 15, 10, 10, Plain},
        {"hover", {"hover"}, 15, 15, 10, 10, Hover},
        {"pushed", {"pushed"}, 15, 15, 5, 10, Plain},
        {"hover-pushed", {"hover", "pushed"}, 15, 15, 5, 10, Hover},
        {"active", {"active"}, 15, 15, 10, 3, Active},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One button serves all cases, so states left over from the previous case are cleared
        // first.
        for (const char* state : {"hover", "pushed", "active"})
            ASSERT_EQ(b->unsetState(CString(state), true), 0);
        for (const char* state : c.set)
            ASSERT_EQ(b->setState(CString(state), true), 0);
        auto sector = makeSector(0, 0);
        ASSERT_TRUE(b->getIsPrepareDraw(++frameNumber));
        b->drawAll(*sector);
        // The snapshot is written before the comparison, so a failing case leaves its picture too.
        writeSnapshot(ButtonSuite, c.name, sector->getDrawingRaster());
        auto expected = makeSector(0, 0);
        paint(expected->getDrawingRaster(), c.x, c.y, c.w, c.h, c.grey);
        // The whole raster is compared, so a stray pixel outside the rectangle fails as well as a
        // wrong one inside.
        EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected->getDrawingRaster()));
    }
}

// The image sits where its alignment puts it, follows "image-set-index", and gives the button
// its compact size.
TEST_F(ButtonDraw, AlignmentIndexAndCompactSize)
{
    // Left and top keep the area's corner at 10, right and bottom give 10 + 20 - 10 = 20.
    // Horizontally, "middle" is expected to act like "center".
    const struct {
        const char* h;
        const char* v;
        int x, y;
    } alignments[] = {{"left", "top", 10, 10}, {"right", "bottom", 20, 20}, {"center", "top", 15, 10},
                      {"middle", "center", 10, 15}};
    for (const auto& a : alignments) {
        SCOPED_TRACE(std::string(a.h) + " " + a.v);
        CButton* b = picture(a.h, a.v);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getImageOffset().x, a.x);
        EXPECT_EQ(b->getImageOffset().y, a.y);
        EXPECT_EQ(b->getDoubleAttribute(CString("compact-width")), 10.0);
        EXPECT_EQ(b->getDoubleAttribute(CString("compact-height")), 10.0);
        // The next round makes another button under the same name, so this one goes first.
        b->release();
    }

    CButton* b = picture("left", "top");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->setAttribute(CString("image-set-index"), 1, true), 0);
    // The compact size is updated explicitly after the index changes, and must then be the 6 × 4
    // of image 1 instead of 10 × 10.
    ASSERT_EQ(b->updateCompactSize(), 0);
    EXPECT_EQ(b->getDoubleAttribute(CString("compact-width")), 6.0);
    EXPECT_EQ(b->getDoubleAttribute(CString("compact-height")), 4.0);
    auto sector = makeSector(0, 0);
    ASSERT_TRUE(b->getIsPrepareDraw(++frameNumber));
    b->drawAll(*sector);
    auto expected = makeSector(0, 0);
    paint(expected->getDrawingRaster(), 10, 10, 6, 4, Plain);
    EXPECT_TRUE(samePixels(sector->getDrawingRaster(), expected->getDrawingRaster()));
}

} // namespace
} // namespace lumo::viewtest
