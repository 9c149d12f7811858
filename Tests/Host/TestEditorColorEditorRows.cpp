// What the rows of the product's colour editor show, read from the window's pixels: the colour
// list's group headings draw their names (dimmed, as rows that cannot be picked), not blank
// rows.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProbedPopupTest.h"

#include "SnapshotFolder.h"
#include "ViewSnapshot.h"

#include <algorithm>
#include <memory>
#include <string>

namespace dravelhost::test {
namespace {

using namespace lumo;

// The colour list: 180 x 320 units at L8 T8 of the picker, below the 24-unit title bar; its
// scroller takes the rightmost 10 units once the rows overflow.
constexpr double ColorRowsListLeft = 8;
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

} // namespace
} // namespace dravelhost::test
