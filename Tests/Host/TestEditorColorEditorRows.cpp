// What the rows of the product's colour editor show, read from the window's pixels: the colour
// list's group headings draw their names (dimmed, as rows that cannot be picked), not blank
// rows.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProbedPopupTest.h"

#include "SnapshotFolder.h"
#include "ViewSnapshot.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace dravelhost::test {
namespace {

using namespace lumo;

// The colour list: 240 x 320 units at L6 T8 of the picker, below the 24-unit title bar; its
// scroller stands at its right once the rows overflow.
constexpr double ColorRowsListLeft = 6;
constexpr double ColorRowsListTop = 24 + 8;
constexpr double ColorRowsListWidth = 170;

class EditorColorEditorRows : public ProbedPopupTest {
protected:
    EditorColorEditorRows() : ProbedPopupTest("dravel-color-editor-rows") { }

    // Pixels of the band of the front window (units from its top, height in units) that stand
    // clearly brighter than the band's darkest pixel: the ink of a text drawn in it.
    static int colorRowsInk(const PixelSurface& shot, double scale, double top, double height)
    {
        const int x0 = static_cast<int>(ColorRowsListLeft * scale);
        const int x1 = static_cast<int>((ColorRowsListLeft + ColorRowsListWidth) * scale);
        const int y0 = static_cast<int>(top * scale), y1 = static_cast<int>((top + height) * scale);
        int darkest = 3 * 255;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = shot.pixelAt(x, y);
                darkest = std::min(darkest, p[0] + p[1] + p[2]);
            }
        int ink = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = shot.pixelAt(x, y);
                if (p[0] + p[1] + p[2] >= darkest + 3 * 30)
                    ++ink;
            }
        return ink;
    }
};

TEST_F(EditorColorEditorRows, TheFirstGroupHeadingShowsItsName)
{
    std::string popup;
    ASSERT_NO_FATAL_FAILURE(openPopup("ui:uicolor-editor", "", ".picker", "color-fill", popup));
    session->advanceFrames(4);
    const std::shared_ptr<NativeView> content = EditorSession::windowSystem().orderedWindows().front()->contentView();
    ASSERT_NE(content, nullptr);
    const PixelSurface shot = composeView(*content);
    ASSERT_TRUE(writeViewSnapshot(*content, testsupport::snapshotPath("ColorEditorRows", "color-list.png")));
    // The first row is the heading "Base colors"; the row below it, "Panel", is the selected
    // colour. Both show text.
    EXPECT_GT(colorRowsInk(shot, scale, ColorRowsListTop + 2, 14), 20) << "the heading row is blank";
    EXPECT_GT(colorRowsInk(shot, scale, ColorRowsListTop + 22, 14), 20);
}

// "Mouse icons in hints" is shown whole beside the scroller at the editor's scale of 1: its row
// ends in the low "s", not in the "t" whose stem rises above the small letters, as the row "View
// with a hint" above it does.
TEST_F(EditorColorEditorRows, TheLongestTitleShowsItsLastLetter)
{
    std::string popup;
    ASSERT_NO_FATAL_FAILURE(openPopup("ui:uicolor-editor", "", ".picker", "color-fill", popup));
    session->advanceFrames(4);
    ASSERT_EQ(scale, 1.0);
    const std::shared_ptr<NativeView> content = EditorSession::windowSystem().orderedWindows().front()->contentView();
    ASSERT_NE(content, nullptr);
    const PixelSurface shot = composeView(*content);
    // The rows' area: the list's box (its "L" border and width) less its scroller.
    const std::string selector = popup + ".picker.color-selector";
    const std::string border = attr(selector, "outer-border");
    ASSERT_EQ(border.rfind('L', 0), 0u) << border;
    const int rowsLeft = static_cast<int>(std::atof(border.c_str() + 1));
    const int rowsRight = rowsLeft + static_cast<int>(std::atof(attr(selector, "width").c_str()) -
                                                      std::atof(attr(selector + ".list.scroller-v", "width").c_str()));
    ASSERT_GT(rowsRight - rowsLeft, 100);
    // Rows 17 units apart, centred 15 + 17 n below the list's top (the heading row 0 is taller):
    // row 7 "View with a hint", row 8 "Mouse icons in hints". The top of the ink of a row's last
    // letter, in pixels from the row's band; -1 for a row without ink.
    const auto lastLetterTop = [&](int row) {
        const int y0 = static_cast<int>(ColorRowsListTop + 15 + 17 * row - 7), y1 = y0 + 14;
        const auto inked = [&](int x, int y) {
            const unsigned char* p = shot.pixelAt(x, y);
            return p[0] + p[1] + p[2] >= 3 * 150;
        };
        int end = -1;
        for (int x = rowsLeft; x < rowsRight; ++x)
            for (int y = y0; y < y1; ++y)
                if (inked(x, y))
                    end = x;
        for (int y = y0; end >= 0 && y < y1; ++y)
            for (int x = end - 3; x <= end; ++x)
                if (inked(x, y))
                    return y - y0;
        return -1;
    };
    const int t = lastLetterTop(7), s = lastLetterTop(8);
    ASSERT_GE(t, 0);
    ASSERT_GE(s, 0);
    EXPECT_GT(s, t) << "the row ends in a letter as tall as the \"t\" of \"View with a hint\"";
}

} // namespace
} // namespace dravelhost::test
