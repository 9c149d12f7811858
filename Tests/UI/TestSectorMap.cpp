// The sector map with stub views: grid sizes, sector ranges of rectangles, filing views by z,
// dirty sectors and rectangles, snapshots dropped by moves, deletes, hides and redraws, and
// the hit test with its rounding, decorative, hint and redirect rules.
#include "CSector.h"
#include "CSectorMap.h"
#include "ViewAreaSupport.h"
#include "WindowManagerFixture.h"

#include <cmath>
#include <limits>
#include <set>

namespace lumo::wmtest {
namespace {

using Range = CSectorMap::CRange;

// Exercises a map that cuts a window into 128-pixel sectors, files views in them by z, and
// remembers what has to be redrawn. resize() builds the grid and files the tree below the root;
// updates, moves, deletes and hides then mark sectors dirty and drop snapshots, and getViewAt()
// searches the filed views. The tests set up that state by hand: snapshotAll() plays the part of a
// render pass and settle() wipes the dirty marks, so each later check sees the effect of one call.
// Sectors are addressed as {column, row}.
std::vector<std::pair<int, int>> dirtyOf(CSectorMap& map)
{
    std::vector<std::pair<int, int>> out;
    for (const CPointInt& p : map.getDirtyList())
        out.emplace_back(p.x, p.y);
    return out;
}

// Holds one empty map and a 300 x 300 root view. Each test calls resize() itself, after creating
// its views, because that call is what files them.
class SectorMap : public WindowManagerTest {
protected:
    void SetUp() override
    {
        WindowManagerTest::SetUp();
        root = view(ui, "root", {0, 0, 300, 300});
        // view() derives parentView from the object it is given; the root is forced to have none,
        // so that climbing through parents ends here.
        root->parentView = nullptr;
    }

    // An initialised stub view under parent (a view when it is one) with its clip rectangle.
    CStubView* view(CObject* parent, const char* name, CRectangle clip, int32_t z = 0)
    {
        auto* v = dynamic_cast<CStubView*>(add(parent, "test:view", name));
        v->parentView = dynamic_cast<CViewInterface*>(parent);
        v->clip = clip;
        v->layout = clip;
        v->z = z;
        return v;
    }

    // Returns the views in filing order. A missing sector and a missing level both come back
    // empty, so a test that cares about the level itself has to ask findNode().
    std::vector<CViewInterface*> level(CPointInt index, int32_t z)
    {
        std::vector<CViewInterface*> out;
        CSector* sector = map.getSector(index);
        if (sector == nullptr)
            return out;
        if (auto* node = sector->getViewsByZ().findNode(z))
            for (CViewInterface* v : node->value)
                out.push_back(v);
        return out;
    }

    // Every sector's snapshot holds the view (as a render pass would leave it).
    void snapshotAll(CViewInterface* v)
    {
        // The view is added to sectors it does not even touch. That makes it visible exactly which
        // sectors an operation drops it from.
        for (int32_t c = 0; c < map.getColumnCount(); ++c)
            for (int32_t r = 0; r < map.getRowCount(); ++r)
                map.getSector({c, r})->getStaticViews().add(v);
    }

    // Clears both records of damage, the map's list and each sector's rectangle. With only the
    // list cleared, the next update would grow a stale rectangle. Snapshots are left as they are.
    void settle()
    {
        map.getDirtyList().clear();
        for (int32_t c = 0; c < map.getColumnCount(); ++c)
            for (int32_t r = 0; r < map.getRowCount(); ++r)
                map.getSector({c, r})->clearDirtyRect();
    }

    CSectorMap map;
    CStubView* root = nullptr;
};

TEST_F(SectorMap, GridSizes)
{
    struct Case {
        double width, height;
        int32_t columns, rows;
    };
    // A count is the rounded size divided by 128, rounded down, plus one. So 256 gives 2 + 1 = 3
    // columns, 255 gives 1 + 1 = 2, 127.5 rounds to 128 and gives 2, while 127.4 rounds to 127 and
    // gives 1. Zero, negative, NaN and infinite sizes still leave one sector.
    const Case cases[] = {
        {256, 100, 3, 1}, {255, 127.5, 2, 2}, {0, 0, 1, 1},   {127.4, 128, 1, 2},
        {-50, 10, 1, 1},  {NAN, INFINITY, 1, 1}, {1024, 640, 9, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        CSectorMap fresh;
        EXPECT_EQ(fresh.getColumnCount(), 0);
        EXPECT_EQ(fresh.getSector({0, 0}), nullptr);
        ASSERT_EQ(fresh.resize(nullptr, c.width, c.height), 0);
        EXPECT_EQ(fresh.getColumnCount(), c.columns);
        EXPECT_EQ(fresh.getRowCount(), c.rows);
        EXPECT_FALSE(fresh.getIsResizing());
        EXPECT_EQ(fresh.getDirtyList().getCount(), c.columns * c.rows);
        ASSERT_NE(fresh.getSector({c.columns - 1, c.rows - 1}), nullptr);
        CSector& corner = *fresh.getSector({c.columns - 1, c.rows - 1});
        // Rasters are full size even where the window covers only part of the sector, as with a
        // height of 100.
        EXPECT_EQ(corner.getDrawingRaster().getWidth(), 128);
        EXPECT_EQ(corner.getDrawingRaster().getHeight(), 128);
        EXPECT_EQ(corner.getSnapshot().getWidth(), 128);
        EXPECT_EQ(corner.getSnapshot().getHeight(), 128);
        // One past the end and negative indexes give null instead of a neighbouring sector.
        EXPECT_EQ(fresh.getSector({c.columns, 0}), nullptr);
        EXPECT_EQ(fresh.getSector({0, c.rows}), nullptr);
        EXPECT_EQ(fresh.getSector({-1, 0}), nullptr);
    }
}

TEST_F(SectorMap, SectorRanges)
{
    ASSERT_EQ(map.resize(nullptr, 300, 300), 0); // 3 x 3
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        CRectangle rect;
        Range range;
    };
    // Ranges are inclusive, so an empty one is written as first 0, last -1, and a loop from first
    // to last runs zero times. Width 56 from x = 100 ends at pixel 155, and 155 / 128 puts the
    // last column at 1; width 28 ends at 127, still column 0. A rectangle wholly left of the grid
    // is not empty: it is clamped to sector 0.
    const Case cases[] = {
        {"pixels 100..155", {100, 0, 56, 10}, {0, 1, 0, 0}},
        {"pixels 100..127", {100, 0, 28, 10}, {0, 0, 0, 0}},
        {"whole window", {0, 0, 300, 300}, {0, 2, 0, 2}},
        {"halves away from zero", {127.5, 127.5, 1, 1}, {1, 1, 1, 1}},
        {"just below the half", {127.49, 0, 1, 1}, {0, 0, 0, 0}},
        {"clamped to the grid", {-500, 250, 5000, 5000}, {0, 2, 1, 2}},
        {"left of the grid", {-400, -400, 100, 100}, {0, 0, 0, 0}},
        {"one millionth high", {0, 0, 100, 0.000001}, {0, -1, 0, -1}},
        {"negative width", {10, 10, -5, 10}, {0, -1, 0, -1}},
        {"NaN origin", {nan, 0, 10, 10}, {0, -1, 0, -1}},
        {"infinite width", {0, 0, inf, 10}, {0, -1, 0, -1}},
        {"NaN height", {0, 0, 10, nan}, {0, -1, 0, -1}},
        {"huge but finite", {0, 0, 1e300, 1e300}, {0, 2, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sevens appear in no expected range, so an output that the call fails to write shows
        // up, even for the empty results.
        int32_t c0 = 7, c1 = 7, r0 = 7, r1 = 7;
        map.convertAreaToSectorRange(c.rect, c0, c1, r0, r1);
        EXPECT_EQ(c0, c.range.firstColumn);
        EXPECT_EQ(c1, c.range.lastColumn);
        EXPECT_EQ(r0, c.range.firstRow);
        EXPECT_EQ(r1, c.range.lastRow);
    }
    // An empty map maps everything to nothing.
    CSectorMap empty;
    EXPECT_EQ(empty.getSectorRange({0, 0, 100, 100}), Range{});
}

TEST_F(SectorMap, ResizeFilesVisibleViewsAndKeepsOldSectors)
{
    CStubView* a = view(root, "a", {10, 10, 200, 20}, 5);
    CStubView* hidden = view(root, "hidden", {10, 10, 20, 20}, 5);
    hidden->visible = false;
    CStubView* child = view(hidden, "child", {0, 0, 10, 10}, 7);
    CStubView* uninitialised = view(root, "loose", {0, 0, 10, 10}, 5);
    // Still a child object of root, but without a parent view; the level 5 check below expects it
    // not to be filed.
    uninitialised->parentView = nullptr;
    ASSERT_EQ(map.resize(root, 300, 100), 0);
    EXPECT_EQ(level({0, 0}, 0), std::vector<CViewInterface*>{root});
    EXPECT_EQ(level({0, 0}, 5), std::vector<CViewInterface*>{a});
    // The view covers pixels 10 to 209, which reach into column 1 but not into column 2, where
    // pixels start at 256.
    EXPECT_EQ(level({1, 0}, 5), std::vector<CViewInterface*>{a});
    EXPECT_TRUE(level({2, 0}, 5).empty());
    // Children of a hidden view are still visited.
    EXPECT_EQ(level({0, 0}, 7), std::vector<CViewInterface*>{child});

    // Same counts: nothing happens.
    CSector* kept = map.getSector({1, 0});
    settle();
    snapshotAll(a);
    // 310 x 120 gives 3 x 1 sectors, the same as 300 x 100, so dirty marks and snapshots must come
    // through untouched.
    ASSERT_EQ(map.resize(root, 310, 120), 0);
    EXPECT_TRUE(dirtyOf(map).empty());
    EXPECT_TRUE(kept->holdsStaticView(a));

    // 300 -> 400: the sectors of the first three columns stay, a fourth comes, every snapshot
    // goes and every sector is dirty, row by row.
    ASSERT_EQ(map.resize(root, 400, 120), 0);
    EXPECT_EQ(map.getColumnCount(), 4);
    // Comparing pointers shows that the sector object itself was reused, not replaced by an equal
    // one.
    EXPECT_EQ(map.getSector({1, 0}), kept);
    EXPECT_FALSE(kept->holdsStaticView(a));
    EXPECT_EQ(dirtyOf(map), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    // Refiled from scratch: no view twice.
    EXPECT_EQ(level({0, 0}, 5), std::vector<CViewInterface*>{a});

    // Shrinking drops the columns beyond and their dirty entries.
    ASSERT_EQ(map.resize(root, 100, 120), 0);
    EXPECT_EQ(map.getColumnCount(), 1);
    EXPECT_EQ(dirtyOf(map), (std::vector<std::pair<int, int>>{{0, 0}}));
}

// A sector maker that succeeds twice and fails on the third new sector. The counter is static, so
// it lasts between calls; it is reset on failure, which lets the next use start from zero. A call
// whose out is already set is not counted.
long failAfterTwo(CSector*& out)
{
    static int made = 0;
    if (out == nullptr && ++made > 2) {
        made = 0;
        return createErrorCode(0, CString("Tests/UI/TestSectorMap"), 1, CString(), CString("No raster."));
    }
    return CSector::create(out);
}

TEST_F(SectorMap, FailedResizeKeepsTheMapWhole)
{
    ASSERT_EQ(map.resize(root, 200, 100), 0); // 2 x 1
    CSector* first = map.getSector({0, 0});
    settle();
    map.setSectorMaker(&failAfterTwo);
    // 2 x 1 -> 4 x 2 needs six new sectors; the third fails.
    const Lines lines = errorLines(map.resize(root, 400, 200));
    ASSERT_GE(lines.size(), 2u);
    // The maker's own message stays first and the map's entry comes last, so the cause survives on
    // its way up.
    EXPECT_EQ(lines[0], "No raster.");
    EXPECT_TRUE(evtest::startsWith(lines.back(), "Sources/UI/CSectorMap( ")) << lines.back();
    EXPECT_EQ(map.getColumnCount(), 2);
    EXPECT_EQ(map.getRowCount(), 1);
    EXPECT_FALSE(map.getIsResizing());
    EXPECT_EQ(map.getSector({0, 0}), first);
    EXPECT_NE(map.getSector({1, 0}), nullptr);
    // Two sectors had been made before the failure; neither may show up in the grid, which is
    // swapped in whole or not at all.
    EXPECT_EQ(map.getSector({2, 0}), nullptr);
    EXPECT_TRUE(dirtyOf(map).empty());
    // The next attempt builds the grid.
    map.setSectorMaker(&CSector::create);
    ASSERT_EQ(map.resize(root, 400, 200), 0);
    EXPECT_EQ(map.getColumnCount(), 4);
    EXPECT_NE(map.getSector({3, 1}), nullptr);
}

// Sizes that a wild scale gives are refused before any sector is made (the counts are multiplied
// in 64 bits), and the former grid stays; the largest grid taken lists every sector dirty once.
TEST_F(SectorMap, AGridAboveTheLimitsIsRefusedAndTheFormerOneKept)
{
    ASSERT_EQ(map.resize(root, 200, 100), 0); // 2 x 1
    CSector* first = map.getSector({0, 0});
    settle();
    struct Case {
        double width, height;
    };
    // 2e9 pixels would mean 15,625,001 columns and as many rows, a product of about 2.4e14 that
    // does not fit in 32 bits. A height of 16512 gives 129 + 1 = 130 rows in a single column, and
    // the last case gives 65 x 33 = 2145 sectors.
    const Case cases[] = {{2e9, 2e9}, {1e300, 100}, {100, 16512}, {128 * 64, 128 * 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        const Lines lines = errorLines(map.resize(root, c.width, c.height));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_TRUE(evtest::startsWith(lines[0], "A window of ")) << lines[0];
        EXPECT_NE(lines[0].find(" pixels is more than the editor draws."), std::string::npos) << lines[0];
        EXPECT_EQ(map.getColumnCount(), 2);
        EXPECT_EQ(map.getRowCount(), 1);
        EXPECT_EQ(map.getSector({0, 0}), first);
        EXPECT_FALSE(map.getIsResizing());
        EXPECT_TRUE(dirtyOf(map).empty());
    }
    // A larger grid lists every sector dirty once; one already listed keeps its place.
    map.updateSectors({130, 0, 10, 10}, root);
    ASSERT_EQ(dirtyOf(map), (std::vector<std::pair<int, int>>{{1, 0}}));
    ASSERT_EQ(map.resize(root, 128 * 7.5, 128 * 3.5), 0); // 8 x 4
    const auto dirty = dirtyOf(map);
    ASSERT_EQ(dirty.size(), 32u);
    // The earlier entry stays in front, and the rest follow row by row without it: {0, 0}, then
    // {2, 0}, up to {7, 3}.
    EXPECT_EQ(dirty[0], std::make_pair(1, 0));
    EXPECT_EQ(dirty[1], std::make_pair(0, 0));
    EXPECT_EQ(dirty[2], std::make_pair(2, 0));
    EXPECT_EQ(dirty.back(), std::make_pair(7, 3));
    EXPECT_EQ((std::set<std::pair<int, int>>(dirty.begin(), dirty.end()).size()), dirty.size());
}

TEST_F(SectorMap, UpdateSectorsMarksDirtyAndDropsSnapshotsOfStaticViews)
{
    CStubView* still = view(root, "still", {0, 0, 300, 300}, 1);
    CStubView* moving = view(root, "moving", {0, 0, 300, 300}, 2);
    moving->dynamic = true;
    ASSERT_EQ(map.resize(root, 300, 300), 0);
    settle();
    snapshotAll(still);
    snapshotAll(moving);

    map.updateSectors({100, 100, 56, 10}, moving);
    EXPECT_EQ(dirtyOf(map), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));
    // Redrawing a dynamic view leaves the snapshot alone, since the static views in it have not
    // changed.
    EXPECT_TRUE(map.getSector({0, 0})->holdsStaticView(still));
    map.updateSectors({120, 105, 20, 20}, still);
    EXPECT_EQ(dirtyOf(map), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));
    // A static view is part of the snapshot, so its redraw drops the snapshot in the sectors it
    // touches. Rows 105 to 124 all lie in sector row 0, which is why {0, 1} keeps its own.
    EXPECT_FALSE(map.getSector({0, 0})->holdsStaticView(still));
    EXPECT_TRUE(map.getSector({0, 1})->holdsStaticView(still));
    const CRectangle& dirty = map.getSector({0, 0})->getDirtyRect();
    // The two updates are merged into their bounding box: x from 100 to 156, y from 100 to 125.
    // The result is not cut at the sector's edge at 128.
    EXPECT_TRUE(sameRect(dirty, {100, 100, 56, 25})) << dirty;
    // Nothing for an empty rectangle.
    map.updateSectors({0, 200, 100, 0.000001}, still);
    EXPECT_EQ(dirtyOf(map).size(), 2u);
    EXPECT_TRUE(map.getIsViewStatic({0, 2}, still));
    // snapshotAll() put this view into the snapshot as well, yet a dynamic view is not reported as
    // static.
    EXPECT_FALSE(map.getIsViewStatic({0, 2}, moving));
    EXPECT_FALSE(map.getIsViewStatic({5, 5}, still));
}

TEST_F(SectorMap, MovingAndDeletingViews)
{
    CStubView* v = view(root, "v", {10, 10, 50, 50}, 3);
    ASSERT_EQ(map.resize(root, 300, 300), 0);
    settle();
    snapshotAll(v);

    // Within the same sectors: dirty by the old rectangle only, snapshots kept.
    map.moveView(v, {10, 10, 50, 50}, {20, 20, 50, 50});
    EXPECT_EQ(dirtyOf(map), (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_TRUE(sameRect(map.getSector({0, 0})->getDirtyRect(), {10, 10, 50, 50}));
    EXPECT_TRUE(map.getSector({0, 0})->holdsStaticView(v));

    // Across sectors: filed in the new ones, leaves the old one and drops its snapshot there.
    settle();
    v->clip = {200, 140, 50, 50};
    map.moveView(v, {20, 20, 50, 50}, v->clip);
    EXPECT_EQ(level({1, 1}, 3), std::vector<CViewInterface*>{v});
    EXPECT_TRUE(level({0, 0}, 3).empty());
    EXPECT_FALSE(map.getSector({0, 0})->holdsStaticView(v));
    // The destination keeps its snapshot and is not listed dirty: the move deals only with the
    // place the view has left.
    EXPECT_TRUE(map.getSector({1, 1})->holdsStaticView(v));
    EXPECT_EQ(dirtyOf(map), (std::vector<std::pair<int, int>>{{0, 0}}));

    // A dynamic view leaving a sector grows its dirty rectangle instead.
    settle();
    v->dynamic = true;
    // v->clip still holds the old rectangle and is not changed here, so the filing in {0, 0} must
    // come from the rectangles passed in.
    map.moveView(v, v->clip, {10, 10, 5, 5});
    EXPECT_TRUE(sameRect(map.getSector({1, 1})->getDirtyRect(), {200, 140, 50, 50}));
    EXPECT_TRUE(map.getSector({1, 1})->holdsStaticView(v));
    EXPECT_EQ(level({0, 0}, 3), std::vector<CViewInterface*>{v});

    // Deleting removes it where its level exists and marks those sectors.
    settle();
    v->dynamic = false;
    // The rectangle has to be the one the view is filed under, since the sectors to clean are
    // found from it. Here that is the target of the last move, not v->clip.
    map.deleteView(v, {10, 10, 5, 5});
    EXPECT_TRUE(level({0, 0}, 3).empty());
    EXPECT_TRUE(map.getSector({0, 0})->getViewsByZ().findNode(3) != nullptr); // the level stays
    EXPECT_EQ(dirtyOf(map), (std::vector<std::pair<int, int>>{{0, 0}}));
}

TEST_F(SectorMap, HidingAStaticViewDropsOnlyItsSnapshots)
{
    CStubView* a = view(root, "a", {0, 0, 100, 100}, 1);
    CStubView* b = view(root, "b", {150, 0, 100, 100}, 1);
    ASSERT_EQ(map.resize(root, 300, 300), 0);
    settle();
    map.getSector({0, 0})->getStaticViews().add(a);
    map.getSector({1, 0})->getStaticViews().add(b);
    // Pixels 0 to 199 span columns 0 and 1, so both become dirty, but only the named view's
    // snapshot goes and b's in column 1 stays.
    map.clearSnapshot({0, 0, 200, 10}, a);
    EXPECT_FALSE(map.getSector({0, 0})->holdsStaticView(a));
    EXPECT_TRUE(map.getSector({1, 0})->holdsStaticView(b));
    EXPECT_EQ(dirtyOf(map), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));
    // The dirty rectangle is not grown: a sector without a snapshot is drawn whole.
    EXPECT_TRUE(map.getSector({0, 0})->getDirtyRect().isEmpty());
    // A zero width gives an empty range, so even the view that is in a snapshot loses nothing.
    map.clearSnapshot({0, 0, 0, 10}, b);
    EXPECT_TRUE(map.getSector({1, 0})->holdsStaticView(b));
}

TEST_F(SectorMap, HitTest)
{
    CStubView* low = view(root, "low", {0, 0, 100, 100}, 1);
    CStubView* older = view(root, "older", {10, 10, 50, 50}, 2);
    CStubView* newer = view(root, "newer", {10, 10, 20, 20}, 2);
    CStubView* deco = view(root, "deco", {200, 0, 50, 50}, 9);
    deco->decorative = true;
    CStubView* decoHint = view(root, "deco-hint", {200, 60, 50, 50}, 9);
    decoHint->decorative = true;
    decoHint->hint = CString("decoration");
    low->hint = CString("low hint");
    older->hint = CString("older hint");
    // Clip rectangles are in window coordinates, not relative to the parent: this one is hit at
    // (45, 45).
    CStubView* inner = view(older, "inner", {40, 40, 10, 10}, 3);
    CStubView* redirected = view(root, "redirected", {150, 150, 20, 20}, 4);
    // The path climbs to the parent and names a sibling. When such a path resolves to nothing, as
    // with the next view, the lookup returns the view that was hit.
    redirected->redirect = CString("^.low");
    CStubView* badRedirect = view(root, "bad-redirect", {180, 150, 20, 20}, 4);
    badRedirect->redirect = CString("^.nothing");
    CStubView* invisible = view(root, "invisible", {0, 0, 300, 300}, 50);
    // Covers the whole window at the highest z, so it would win nearly every case below if hidden
    // views were not skipped.
    invisible->visible = false;
    CStubView* edge = view(root, "edge", {260, 260, 10, 10}, 6);
    ASSERT_EQ(map.resize(root, 300, 300), 0);

    struct Case {
        const char* name;
        double x, y;
        bool hint;
        CViewInterface* expected;
    };
    // The search goes from high z to low and, within one level, from the latest added to the
    // earliest. A hint lookup tries each hit view and then its ancestors: at (45, 45) inner has no
    // hint and its parent older does; at (20, 20) neither newer nor root has one, so the search
    // moves on to older. Left and top edges belong to a view, right and bottom ones do not, so x =
    // 270 misses a view that starts at 260 and is 10 wide.
    const Case cases[] = {
        {"later-added of one level", 15, 15, false, newer},
        {"earlier one where only it is", 40, 15, false, older},
        {"higher z first", 45, 45, false, inner},
        {"lower level", 80, 80, false, low},
        {"-0.4 rounds to 0 but tests -0.4", -0.4, 10, false, nullptr},
        {"-0.6 is null at once", -0.6, 10, false, nullptr},
        {"left edge inside", 260, 265, false, edge},
        {"right edge outside", 270, 265, false, root},
        {"bottom edge outside", 265, 270, false, root},
        {"outside the grid", 400, 10, false, nullptr},
        {"decorative without hint: never", 210, 10, false, root},
        {"decorative without hint: not for hints", 210, 10, true, nullptr},
        {"decorative with hint: skipped by a plain lookup", 210, 70, false, root},
        {"decorative with hint: found by a hint lookup", 210, 70, true, decoHint},
        {"hint lookup climbs to the ancestor with a hint", 45, 45, true, older},
        {"hint lookup goes on past a view whose chain has none", 20, 20, true, older},
        {"hint lookup with no hint above goes on below", 150, 250, true, nullptr},
        {"redirect to a view", 155, 155, false, low},
        {"redirect naming nothing", 185, 155, false, badRedirect},
        {"NaN", NAN, 10, false, nullptr},
        {"infinity", 10, INFINITY, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CViewInterface* found = map.getViewAt(c.x, c.y, c.hint);
        EXPECT_EQ(found, c.expected) << (found != nullptr ? str(found->getViewObject()->getFullName()) : "null");
    }
}

} // namespace
} // namespace lumo::wmtest
