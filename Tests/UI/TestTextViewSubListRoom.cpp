// A list whose rows open sub-lists, sized to its text: the room of the arrow each such row shows
// at its right end is part of the list's width, so the arrow never covers the longest row's
// last letters (a quick preset menu's "Factory ROM" row). Lists without sub-lists keep their
// width.
#include "TextViewSupport.h"

namespace lumo::textviewtest {
namespace {

class TextViewSubListRoom : public TextViewTest {
protected:
    static int subListRoomAt(const PixelSurface& surface, int x, int y) { return surface.pixelAt(x, y)[0]; }

    // A compact list of the rows, the second one opening list 1 when withSubList.
    CRecordingTextView* subListRoomList(const char* name, bool withSubList)
    {
        CFixtureDynList* source = makeDynList((std::string(name) + "-source").c_str());
        if (source == nullptr)
            return nullptr;
        source->lists[0] = {{"Aa"}, {"Bbbbbb", false, withSubList ? 1 : -1}, {"Cc"}};
        source->lists[1] = {{"Sub"}};
        return makeTextView("test:tv-list", name,
                            {{"text-source", ("ui." + std::string(name) + "-source").c_str()}, {"width", "compact"}});
    }
};

TEST_F(TextViewSubListRoom, ASubListRowWidensTheListByItsArrowAndAGap)
{
    ASSERT_NE(openWindow(), nullptr);
    CRecordingTextView* plain = subListRoomList("plain", false);
    CRecordingTextView* nested = subListRoomList("nested", true);
    ASSERT_NE(plain, nullptr) << ::testing::PrintToString(lastError);
    ASSERT_NE(nested, nullptr) << ::testing::PrintToString(lastError);
    ASSERT_NE(nested->getSubListArrow(), nullptr);
    layout();

    const double plainWidth = plain->getDoubleAttribute(CString("compact-width"));
    const double nestedWidth = nested->getDoubleAttribute(CString("compact-width"));
    // The synthetic font's glyphs: six of the longest row.
    EXPECT_GT(plainWidth, 0.0);
    const double arrow = nested->getSubListArrow()->primary.getDrawWidth(1.0);
    EXPECT_DOUBLE_EQ(nestedWidth - plainWidth, 2.0 * arrow);
    EXPECT_DOUBLE_EQ(nested->getLayoutRect().width, nestedWidth);
}

TEST_F(TextViewSubListRoom, TheArrowDrawsRightOfTheLongestRowsText)
{
    ASSERT_NE(openWindow(), nullptr);
    CRecordingTextView* nested = subListRoomList("drawn", true);
    ASSERT_NE(nested, nullptr) << ::testing::PrintToString(lastError);
    layout();
    const PixelSurface& s = frame();
    const CRectangle area = nested->getLayoutRect();
    const double arrow = nested->getSubListArrow()->primary.getDrawWidth(1.0);
    // Row 1 (13 high): the synthetic glyphs hang 10 below the line's top, so row + 11 crosses
    // the text and row + 7 the arrow, which is centred on the line. The text's last glyph (4 of
    // its 5-unit advance) ends an arrow and a gap left of the view's end; from there to the
    // arrow nothing is drawn.
    const int row = 13;
    const int textEnd = static_cast<int>(area.x + area.width - 2.0 * arrow);
    EXPECT_EQ(subListRoomAt(s, textEnd - 2, row + 11), TextGrey);
    for (int x = textEnd; x < textEnd + static_cast<int>(arrow); ++x) {
        EXPECT_NE(subListRoomAt(s, x, row + 11), TextGrey) << x;
        EXPECT_NE(subListRoomAt(s, x, row + 7), TextGrey) << x;
    }
    // The arrow in the text grey at the right end.
    EXPECT_EQ(subListRoomAt(s, static_cast<int>(area.x + area.width) - 3, row + 7), TextGrey);
}

} // namespace
} // namespace lumo::textviewtest
