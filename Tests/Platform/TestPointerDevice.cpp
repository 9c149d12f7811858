/*
 * Exercises a pointer device that keeps its state in memory and logs the calls made on it. The
 * tests drive location, mouse following, cursor hiding and button bits, then compare the resulting
 * state and, for the first three, the log. Moving the location directly stays out of the log,
 * while warps, follow changes and cursor calls enter it in the order made.
 */
#include "PointerDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumo {
namespace {

TEST(PointerDevice, WarpsAndFollowChangesAreRecordedInOrder)
{
    PointerDevice pointer;
    pointer.setLocation({5, 6});
    EXPECT_TRUE(pointer.calls().empty()) << "the device moving the pointer is no call";
    pointer.setFollowsMouse(false);
    pointer.warp({120, 500});
    pointer.setFollowsMouse(true);
    EXPECT_EQ(pointer.location(), (NativePoint{120, 500}));
    EXPECT_TRUE(pointer.followsMouse());
    // Each entry fills only the field its kind uses: a follow change carries the flag, a warp the
    // point. The others stay at their defaults and still take part in the comparison.
    const std::vector<PointerCall> expected = {
        {PointerCall::FollowMouse, {}, false},
        {PointerCall::Warp, {120, 500}, false},
        {PointerCall::FollowMouse, {}, true},
    };
    EXPECT_EQ(pointer.calls(), expected);
    pointer.clearCalls();
    EXPECT_TRUE(pointer.calls().empty());
}

TEST(PointerDevice, CursorHidesNestAndASurplusShowIsIgnored)
{
    struct Step {
        bool hide;
        int depth;
        bool visible;
    };
    // The depth stops at 0 instead of going to -1; otherwise the hide after the surplus show would
    // only return it to 0 and leave the cursor visible.
    const Step steps[] = {
        {true, 1, false}, {true, 2, false}, {false, 1, false}, {false, 0, true},
        {false, 0, true}, // more shows than hides: the next hide still hides
        {true, 1, false}, {false, 0, true},
    };
    PointerDevice pointer;
    EXPECT_TRUE(pointer.isCursorVisible());
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        s.hide ? pointer.hideCursor() : pointer.showCursor();
        EXPECT_EQ(pointer.cursorHideDepth(), s.depth);
        EXPECT_EQ(pointer.isCursorVisible(), s.visible);
        // Even the surplus show is logged although it changes no state, which is why the log ends
        // up as long as the table.
        EXPECT_EQ(pointer.calls().back().kind, s.hide ? PointerCall::HideCursor : PointerCall::ShowCursor);
    }
    EXPECT_EQ(pointer.calls().size(), std::size(steps));
}

TEST(PointerDevice, ButtonsAreBitsAndOutOfRangeButtonsAreIgnored)
{
    PointerDevice pointer;
    pointer.setButtonDown(0, true);
    pointer.setButtonDown(3, true);
    pointer.setButtonDown(31, true);
    pointer.setButtonDown(32, true);
    pointer.setButtonDown(-1, true);
    // Bits 0, 3 and 31 give 1 + 8 + 0x80000000; the calls for 32 and -1 add nothing.
    EXPECT_EQ(pointer.buttons(), 0x80000009u);
    EXPECT_TRUE(pointer.isButtonDown(3));
    EXPECT_FALSE(pointer.isButtonDown(1));
    EXPECT_FALSE(pointer.isButtonDown(32));
    EXPECT_FALSE(pointer.isButtonDown(-1));
    pointer.setButtonDown(3, false);
    // A repeated release must clear the bit again and not toggle it back on.
    pointer.setButtonDown(3, false);
    EXPECT_EQ(pointer.buttons(), 0x80000001u);
}

} // namespace
} // namespace lumo
