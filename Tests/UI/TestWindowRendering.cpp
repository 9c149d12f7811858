// The rendering cycle of a window opened from the compiled fixture (300 × 200: three columns and
// two rows of sectors): the first pass draws every sector whole and takes the snapshots; later
// passes draw exactly the dirty sectors and invalidate exactly those, flipped; paint copies the
// sectors under its rectangle into the content view, so the surface equals a window drawn
// afresh in the same state; render workers share the drawing (part of the ThreadSanitizer run);
// the edge cases of the snapshot rules; a steady pass allocates nothing from the system.
#include "AllocationCounter.h"
#include "CSector.h"
#include "CSectorMap.h"
#include "CWorkerThreadPool.h"
#include "PngWriter.h"
#include "SnapshotFolder.h"
#include "ThreadStart.h"
#include "ViewSnapshot.h"
#include "WindowRendererFixture.h"

#include <cstring>

namespace lumo::rendertest {
namespace {

using Sectors = std::vector<std::pair<int, int>>;

class WindowRendering : public WindowRendererTest {
protected:
    void SetUp() override
    {
        WindowRendererTest::SetUp();
        host = std::make_shared<NativeView>(NativeRect{0.0, 0.0, 800.0, 700.0});
        ASSERT_EQ(root->setAttribute(CString("ParentWindow"), static_cast<void*>(host.get()), true), 0);
    }

    // The embedded main window, first pass done and painted.
    CView* openMain(const char* name = "main")
    {
        CView* main = open(ui, "test:main-window", name);
        EXPECT_NE(main, nullptr) << ::testing::PrintToString(lastError);
        if (main != nullptr)
            paint(rendererOf(main));
        return main;
    }

    static int red(const CColor& ramp, int shade)
    {
        int r = 0, g = 0, b = 0;
        ramp.getRGB(r, g, b, shade);
        return r;
    }

    static std::set<std::pair<int, int>> asSet(const Sectors& list) { return {list.begin(), list.end()}; }

    // Every sector of the window made dirty at once (its views redraw whole).
    static void redrawEverything(CView* main)
    {
        main->redrawAll();
        main->redrawAllChilds();
    }

    static std::vector<NativeRect> flippedRects(const Sectors& sectors)
    {
        std::vector<NativeRect> rects;
        for (const auto& [column, row] : sectors)
            rects.push_back({column * 128.0, 200.0 - (row * 128.0 + 128.0), 128.0, 128.0});
        return rects;
    }

    // Whether the surface's pixels inside a window rectangle (top-down) equal another's.
    static bool sameArea(const PixelSurface& a, const PixelSurface& b, int x, int y, int w, int h)
    {
        for (int j = y; j < y + h && j < a.height(); ++j)
            if (std::memcmp(a.pixelAt(x, j), b.pixelAt(x, j), static_cast<size_t>(std::min(w, a.width() - x)) * 4) != 0)
                return false;
        return true;
    }

    std::shared_ptr<NativeView> host;
};

TEST_F(WindowRendering, TheFirstPassDrawsEverySectorWholeAndTakesTheSnapshots)
{
    CView* main = open(ui, "test:main-window", "main");
    ASSERT_NE(main, nullptr) << ::testing::PrintToString(lastError);
    CWindowRenderer* renderer = rendererOf(main);
    EXPECT_EQ(renderer->getFrameNumber(), 1);
    CSectorMap* map = renderer->getSectorMap();
    ASSERT_EQ(map->getColumnCount(), 3);
    ASSERT_EQ(map->getRowCount(), 2);
    // Taken from the end of the dirty list, every sector drawn whole and invalidated flipped.
    const Sectors drawn = rendered(renderer);
    EXPECT_EQ(asSet(drawn), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
    // A new view waits to be drawn whole; the sectors come after that, flipped.
    std::vector<NativeRect> expected = {NativeRect{0, 0, 300, 200}};
    for (const NativeRect& rect : flippedRects(drawn))
        expected.push_back(rect);
    EXPECT_EQ(invalid(renderer), expected);
    EXPECT_TRUE(map->getDirtyList().isEmpty());
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 2; ++row) {
            SCOPED_TRACE(::testing::Message() << column << "," << row);
            CSector* sector = map->getSector({column, row});
            EXPECT_EQ(sector->getLocalDirtyArea().width, 128);
            EXPECT_EQ(sector->getLocalDirtyArea().height, 128);
            EXPECT_TRUE(sector->getDirtyRect().isEmpty());
        }
    EXPECT_EQ(child(main, "backdrop")->takeSectors().size(), 6u);
    // The snapshot holds the static views below the first dynamic one: in the meter's sector
    // the backdrop and the panel, not the label above the meter.
    CViewInterface* backdrop = child(main, "backdrop");
    CViewInterface* panel = child(main, "panel");
    CViewInterface* label = child(main, "label");
    CSector* meterSector = map->getSector({1, 0});
    EXPECT_TRUE(meterSector->holdsStaticView(backdrop));
    EXPECT_TRUE(meterSector->holdsStaticView(panel));
    EXPECT_FALSE(meterSector->holdsStaticView(label));
    EXPECT_TRUE(map->getSector({2, 1})->holdsStaticView(backdrop));
    EXPECT_FALSE(map->getSector({2, 1})->holdsStaticView(panel));

    // Painting copies the sectors into the view: the surface shows each view where it lies, and
    // the first paint of the window is logged once, however many sectors it paints.
    console.take();
    ASSERT_GT(expected.size(), 1u);
    paint(renderer);
    EXPECT_EQ(countLines(console.take(), "First paint on: "), 1);
    const PixelSurface& surface = renderer->getContentView()->surface();
    auto* meter = child(main, "meter");
    EXPECT_EQ(surface.pixelAt(155, 12)[0], red(meter->looks[0], 255));
    const std::string file = testsupport::snapshotPath("WindowRenderer", "first-pass.png");
    std::string error;
    ASSERT_TRUE(writeViewSnapshot(*renderer->getContentView(), file, &error)) << error;
    PngImage image;
    ASSERT_TRUE(readPng(file, image, &error)) << error;
    ASSERT_EQ(image.width, 300);
    ASSERT_EQ(image.height, 200);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {160, 20}, {299, 199}, {100, 100}})
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(image.pixels[(static_cast<size_t>(y) * 300 + x) * 3 + c], surface.pixelAt(x, y)[c]);

    // After the second pass paint is no longer the first.
    redrawEverything(main);
    renderPass(renderer);
    paint(renderer);
    EXPECT_EQ(countLines(console.take(), "First paint on: "), 0);
}

TEST_F(WindowRendering, OnlyTheDirtySectorsAreDrawnInvalidatedAndPainted)
{
    CView* main = openMain();
    ASSERT_NE(main, nullptr);
    CWindowRenderer* renderer = rendererOf(main);
    auto* backdrop = child(main, "backdrop");
    auto* panel = child(main, "panel");
    auto* meter = child(main, "meter");
    auto* label = child(main, "label");
    for (auto* view : {backdrop, panel, meter, label})
        view->takeSectors();
    const std::vector<std::uint8_t> before = pixels(renderer->getContentView()->surface());

    // The dynamic meter changes: its one sector is drawn from the snapshot, the meter and the
    // label above it drawn again, the static views below it left alone.
    meter->shade = 100;
    meter->redrawAll();
    renderPass(renderer);
    EXPECT_EQ(rendered(renderer), (Sectors{{1, 0}}));
    EXPECT_EQ(invalid(renderer), flippedRects({{1, 0}}));
    EXPECT_EQ(meter->takeSectors(), (std::set<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(label->takeSectors(), (std::set<std::pair<int, int>>{{1, 0}}));
    EXPECT_TRUE(backdrop->takeSectors().empty());
    EXPECT_TRUE(panel->takeSectors().empty());
    paint(renderer);
    const PixelSurface& surface = renderer->getContentView()->surface();
    const std::vector<std::uint8_t> after = pixels(surface);
    // Sectors not drawn keep their bytes; the meter's sector changed.
    PixelSurface old(300, 200);
    old.blit(before.data(), 300, 200, 300 * 4, 0, 0);
    EXPECT_TRUE(sameArea(surface, old, 0, 0, 128, 200));
    EXPECT_TRUE(sameArea(surface, old, 256, 0, 44, 200));
    EXPECT_TRUE(sameArea(surface, old, 128, 128, 128, 72));
    EXPECT_FALSE(sameArea(surface, old, 128, 0, 128, 128));

    // A static view changing: the sectors under it, drawn whole since their snapshots held it.
    panel->shade = 60;
    panel->redrawAll();
    renderPass(renderer);
    EXPECT_EQ(asSet(rendered(renderer)), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}}));
    EXPECT_EQ(invalid(renderer), flippedRects(rendered(renderer)));
    EXPECT_EQ(panel->takeSectors(), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}}));
    EXPECT_EQ(backdrop->takeSectors(), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}}));
    paint(renderer);
    EXPECT_EQ(surface.pixelAt(60, 80)[0], red(panel->looks[0], 60));

    // A dynamic view changing part of itself: only that part of its sector is drawn again.
    meter->shade = 180;
    meter->redrawArea(CRectangle(0, 0, 8, 8));
    renderPass(renderer);
    EXPECT_EQ(rendered(renderer), (Sectors{{1, 0}}));
    EXPECT_EQ(meter->takeSectors(), (std::set<std::pair<int, int>>{{1, 0}}));
    EXPECT_TRUE(panel->takeSectors().empty());
    paint(renderer);
    EXPECT_EQ(surface.pixelAt(152, 12)[0], red(meter->looks[0], 180));
    EXPECT_EQ(surface.pixelAt(152, 38)[0], red(meter->looks[0], 100));
    meter->redrawAll();
    renderPass(renderer);
    paint(renderer);

    // The painted surface equals a window drawn whole in the same state.
    const std::vector<std::uint8_t> incremental = pixels(surface);
    CSectorPaintView::shades()["ui.main.meter"] = 180;
    CSectorPaintView::shades()["ui.main.panel"] = 60;
    main->release();
    main = openMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(pixels(rendererOf(main)->getContentView()->surface()), incremental);
}

// Mended: a view's opacity (and draw opacity) reaches the children it lets draw outside itself
// (a knob's scale labels): fading it in and out draws them again where they reach beyond it,
// instead of leaving them cut at its edge or their former look standing there.
TEST_F(WindowRendering, AnOpacityChangeRedrawsTheChildrenDrawnOutsideTheView)
{
    for (const char* attribute : {"opacity", "draw-opacity"}) {
        SCOPED_TRACE(attribute);
        CView* main = openMain();
        ASSERT_NE(main, nullptr);
        CWindowRenderer* renderer = rendererOf(main);
        auto* panel = child(main, "panel");
        // Below the panel (20..160 x 30..120), in sector (1, 1), which the panel does not reach.
        const CObject::CAttributeMap attrs = mapOf({{"placement", "overlay"}, {"width", "60"}, {"height", "20"},
                                                    {"outer-border", "L130 T100"}, {"unclip-level", "-2"}});
        CSectorPaintView* spill = nullptr;
        ASSERT_EQ(panel->createChild(spill, CString("test:paint-view"), CString("spill"), false, nullptr, &attrs), 0);
        spill->shade = 220;
        drain(main);
        redrawEverything(main);
        renderPass(renderer);
        paint(renderer);
        const PixelSurface& surface = renderer->getContentView()->surface();
        const std::vector<std::uint8_t> backdropPixel(surface.pixelAt(250, 180), surface.pixelAt(250, 180) + 3);
        ASSERT_EQ(surface.pixelAt(180, 140)[0], red(spill->looks[0], 220)) << "the child draws outside the panel";
        spill->takeSectors();

        ASSERT_EQ(panel->setAttribute(CString(attribute), 0.0, true), 0);
        renderPass(renderer);
        paint(renderer);
        EXPECT_EQ(std::vector<std::uint8_t>(surface.pixelAt(180, 140), surface.pixelAt(180, 140) + 3), backdropPixel)
            << "the faded child's look stays below the panel";

        ASSERT_EQ(panel->setAttribute(CString(attribute), 1.0, true), 0);
        renderPass(renderer);
        paint(renderer);
        EXPECT_TRUE(spill->takeSectors().count({1, 1}) == 1) << "the child was not drawn again beyond the panel";
        EXPECT_EQ(surface.pixelAt(180, 140)[0], red(spill->looks[0], 220));
        main->release();
    }
}

TEST_F(WindowRendering, RenderWorkersDrawWithTheUIThreadWhenThreeOrMoreSectorsAreDirty)
{
    CView* main = openMain();
    ASSERT_NE(main, nullptr);
    CWindowRenderer* renderer = rendererOf(main);
    ASSERT_EQ(renderer->setAttribute(CString("num-threads"), 2, true), 0);
    std::vector<CSectorPaintView*> views;
    for (const char* name : {"backdrop", "panel", "meter", "label"})
        views.push_back(child(main, name));
    for (auto* view : views)
        view->takeThreads();

    // Six dirty sectors: at most the UI thread and two workers draw, and every sector is drawn.
    const std::vector<std::uint8_t> single = pixels(renderer->getContentView()->surface());
    std::set<std::thread::id> threads;
    for (int pass = 0; pass < 5; ++pass) {
        redrawEverything(main);
        renderPass(renderer);
        EXPECT_EQ(rendered(renderer).size(), 6u);
        EXPECT_EQ(invalid(renderer).size(), 6u);
        for (auto* view : views)
            for (const std::thread::id id : view->takeThreads())
                threads.insert(id);
        paint(renderer);
        EXPECT_EQ(pixels(renderer->getContentView()->surface()), single);
    }
    EXPECT_GE(threads.size(), 1u);
    EXPECT_LE(threads.size(), 3u);
    // The workers went back to the pool.
    EXPECT_GE(CWorkerThreadPool::getParkedThreadCount(), 2);

    // Two dirty sectors: the UI thread alone.
    auto* panel = child(main, "panel");
    panel->redrawAll();
    renderPass(renderer);
    EXPECT_EQ(asSet(rendered(renderer)), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}}));
    for (auto* view : views)
        for (const std::thread::id id : view->takeThreads())
            EXPECT_EQ(id, std::this_thread::get_id());
}

int refuseThreadStart(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
{
    return EAGAIN;
}

TEST_F(WindowRendering, AWorkerThatCannotBeHadEndsThePassAndGivesTheTakenThreadsBack)
{
    CView* main = openMain();
    ASSERT_NE(main, nullptr);
    CWindowRenderer* renderer = rendererOf(main);
    // One parked worker from a pass with one thread.
    CWorkerThreadPool::finishPersistentThreads();
    ASSERT_EQ(renderer->setAttribute(CString("num-threads"), 1, true), 0);
    redrawEverything(main);
    renderPass(renderer);
    ASSERT_EQ(CWorkerThreadPool::getParkedThreadCount(), 1);

    // Two wanted: the parked one is taken, the second cannot start.
    ASSERT_EQ(renderer->setAttribute(CString("num-threads"), 2, true), 0);
    redrawEverything(main);
    auto* backdrop = child(main, "backdrop");
    backdrop->takeSectors();
    const ThreadStartRoutine previous = replaceThreadStart(&refuseThreadStart);
    const Lines lines = errorLines(renderer->render());
    replaceThreadStart(previous);
    ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "Error creating thread.");
    EXPECT_EQ(lines[2].rfind("Sources/Core/CWorkerThreadPool( ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("Sources/UI/CWindowRendererRender( ", 0), 0u) << lines[3];
    EXPECT_NE(lines[3].find(" // ui.main.window-renderer"), std::string::npos) << lines[3];
    // Nothing was drawn, the taken thread is back, and the next pass draws what waited.
    EXPECT_TRUE(backdrop->takeSectors().empty());
    EXPECT_EQ(CWorkerThreadPool::getParkedThreadCount(), 1);
    EXPECT_EQ(renderer->getSectorMap()->getDirtyList().getCount(), 6);
    renderPass(renderer);
    EXPECT_EQ(rendered(renderer).size(), 6u);
    EXPECT_EQ(backdrop->takeSectors().size(), 6u);
}

TEST_F(WindowRendering, AWindowDrawnWithWorkersEqualsOneDrawnOnTheUIThread)
{
    CView* main = open(ui, "test:main-window", "main");
    ASSERT_NE(main, nullptr) << ::testing::PrintToString(lastError);
    CWindowRenderer* renderer = rendererOf(main);
    child(main, "meter")->shade = 90;
    ASSERT_EQ(renderer->setAttribute(CString("num-threads"), 2, true), 0);
    redrawEverything(main);
    renderPass(renderer);
    paint(renderer);
    const std::vector<std::uint8_t> withWorkers = pixels(renderer->getContentView()->surface());
    ASSERT_EQ(renderer->setAttribute(CString("num-threads"), 0, true), 0);
    redrawEverything(main);
    renderPass(renderer);
    paint(renderer);
    EXPECT_EQ(pixels(renderer->getContentView()->surface()), withWorkers);
}

TEST_F(WindowRendering, PaintBlitsOnlyTheSectorsUnderItsRectangle)
{
    CView* main = openMain();
    ASSERT_NE(main, nullptr);
    CWindowRenderer* renderer = rendererOf(main);
    CEditorContentView* view = renderer->getContentView();
    std::memset(view->surface().pixels(), 0, static_cast<size_t>(view->surface().stride()) * 200);
    // 10 × 10 at the view's top-left corner, in its upward coordinates.
    view->invalidate(NativeRect{0, 190, 10, 10});
    view->display();
    const PixelSurface& surface = view->surface();
    auto blank = [&surface](int x, int y) {
        const std::uint8_t* p = surface.pixelAt(x, y);
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    };
    EXPECT_FALSE(blank(0, 0));
    EXPECT_FALSE(blank(127, 127));
    EXPECT_TRUE(blank(128, 0));
    EXPECT_TRUE(blank(0, 128));
    EXPECT_TRUE(blank(299, 199));
}

TEST_F(WindowRendering, EdgeCasesOfTheSnapshotRules)
{
    CView* main = openMain();
    ASSERT_NE(main, nullptr);
    CWindowRenderer* renderer = rendererOf(main);
    CSectorMap* map = renderer->getSectorMap();
    auto* backdrop = child(main, "backdrop");
    auto* panel = child(main, "panel");
    backdrop->takeSectors();

    // A dirty rectangle partly outside a sector with a snapshot: only the part inside (on behalf
    // of the dynamic meter, which leaves the snapshots valid).
    map->updateSectors(CRectangle(100, 20, 100, 10), child(main, "meter"));
    renderPass(renderer);
    const CRectangleInt local = map->getSector({1, 0})->getLocalDirtyArea();
    EXPECT_EQ(local.x, 0);
    EXPECT_EQ(local.width, 73);
    EXPECT_EQ(local.y, 20);
    EXPECT_EQ(local.height, 11);
    const CRectangleInt left = map->getSector({0, 0})->getLocalDirtyArea();
    EXPECT_EQ(left.x, 100);
    EXPECT_EQ(left.width, 28);
    // The static backdrop came from the snapshots.
    EXPECT_TRUE(backdrop->takeSectors().empty());

    // Marked only by clearSnapshot: no dirty rectangle, no snapshot, drawn whole.
    map->clearSnapshot(panel->getLayoutRect(), panel);
    EXPECT_TRUE(map->getSector({0, 0})->getStaticViews().isEmpty());
    renderPass(renderer);
    EXPECT_EQ(asSet(rendered(renderer)), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}}));
    EXPECT_EQ(backdrop->takeSectors(), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}}));
    EXPECT_EQ(map->getSector({0, 0})->getLocalDirtyArea().width, 128);
    EXPECT_FALSE(map->getSector({0, 0})->getStaticViews().isEmpty());

    // A sector where no view wants to draw this frame: dropped, not drawn, not invalidated, and
    // its dirty rectangle kept.
    paint(renderer);
    backdrop->declines = true;
    dynamic_cast<CSectorPaintView*>(main)->declines = true;
    map->updateSectors(CRectangle(260, 150, 10, 10), backdrop);
    renderPass(renderer);
    EXPECT_TRUE(rendered(renderer).empty());
    EXPECT_TRUE(invalid(renderer).empty());
    EXPECT_TRUE(map->getDirtyList().isEmpty());
    EXPECT_FALSE(map->getSector({2, 1})->getDirtyRect().isEmpty());
    EXPECT_TRUE(backdrop->takeSectors().empty());

    // A pass with nothing dirty still counts, sends "render" and invalidates nothing.
    evtest::CListener* probe = listener(ui, "probe");
    listen(probe, renderer, "render");
    const int frame = renderer->getFrameNumber();
    renderPass(renderer);
    EXPECT_EQ(renderer->getFrameNumber(), frame + 1);
    EXPECT_EQ(probe->calls, 1);
    EXPECT_TRUE(invalid(renderer).empty());
}

TEST_F(WindowRendering, ViewsBelowOneThatPaintsAWholeSectorAreNotDrawnThereAndThePictureIsTheSame)
{
    CView* main = open(ui, "test:covered-window", "covered");
    ASSERT_NE(main, nullptr) << ::testing::PrintToString(lastError);
    CWindowRenderer* renderer = rendererOf(main);
    CSectorMap* map = renderer->getSectorMap();
    auto* backdrop = child(main, "backdrop");
    auto* cover = child(main, "cover");
    auto* meter = child(main, "meter");
    ASSERT_TRUE(backdrop != nullptr && cover != nullptr && meter != nullptr);
    const PixelSurface& surface = renderer->getContentView()->surface();
    // The picture each state gives with nothing claimed covered.
    auto drawWhole = [&] {
        redrawEverything(main);
        renderPass(renderer);
        paint(renderer);
        return pixels(surface);
    };
    paint(renderer);
    const std::vector<std::uint8_t> plain = drawWhole();
    meter->shade = 100;
    const std::vector<std::uint8_t> plainDimmed = drawWhole();
    meter->shade = 255;
    backdrop->takeSectors();

    cover->covers = true;
    EXPECT_EQ(drawWhole(), plain);
    // The backdrop is drawn wherever the cover leaves some of it, and is still held by the
    // snapshot of the sector it is not drawn in.
    EXPECT_EQ(backdrop->takeSectors(), (std::set<std::pair<int, int>>{{1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
    EXPECT_TRUE(map->getSector({0, 0})->holdsStaticView(backdrop));

    // The dynamic meter redrawn alone: the snapshot below it comes back, nothing below the cover
    // is drawn again, and the picture is the one drawn whole.
    meter->shade = 100;
    map->updateSectors(meter->getLayoutRect(), meter);
    renderPass(renderer);
    paint(renderer);
    EXPECT_EQ(pixels(surface), plainDimmed);
    EXPECT_TRUE(backdrop->takeSectors().empty());
    // A sector no dynamic view draws in keeps its snapshot in its raster until a pass draws over
    // part of it: that pass still finds the picture it drew.
    map->updateSectors(CRectangle(200, 150, 60, 30), meter);
    renderPass(renderer);
    EXPECT_EQ(asSet(rendered(renderer)), (std::set<std::pair<int, int>>{{1, 1}, {2, 1}}));
    paint(renderer);
    EXPECT_EQ(pixels(surface), plainDimmed);
    EXPECT_TRUE(backdrop->takeSectors().empty());

    // A cover that no longer claims the sector: the backdrop is drawn there again.
    cover->covers = false;
    meter->shade = 255;
    EXPECT_EQ(drawWhole(), plain);
    EXPECT_EQ(backdrop->takeSectors().count({0, 0}), 1u);
}

// A sector maker that renders and paints the window being resized, as a tick arriving in the
// middle of a resize would.
CWindowRenderer* ResizingRenderer = nullptr;
int ResizeDraws = 0;

long makeSectorWhileRendering(CSector*& out)
{
    if (ResizingRenderer != nullptr) {
        EXPECT_TRUE(ResizingRenderer->getSectorMap()->getIsResizing());
        EXPECT_EQ(ResizingRenderer->render(), 0);
        CObject::CAttributeMap whole;
        whole[CString("width")] = 300.0;
        whole[CString("height")] = 200.0;
        EXPECT_EQ(ResizingRenderer->runEvent(CString("paint"), whole), 0);
        ++ResizeDraws;
    }
    return CSector::create(out);
}

TEST_F(WindowRendering, WhileTheSectorMapIsResizedNothingIsDrawnOrBlitted)
{
    CView* main = openMain();
    ASSERT_NE(main, nullptr);
    CWindowRenderer* renderer = rendererOf(main);
    CEditorContentView* view = renderer->getContentView();
    std::memset(view->surface().pixels(), 7, static_cast<size_t>(view->surface().stride()) * 200);
    auto* backdrop = child(main, "backdrop");
    backdrop->takeSectors();
    backdrop->redrawAll();
    ResizingRenderer = renderer;
    ResizeDraws = 0;
    renderer->getSectorMap()->setSectorMaker(&makeSectorWhileRendering);
    ASSERT_EQ(renderer->getSectorMap()->resize(main, 600, 400), 0);
    ResizingRenderer = nullptr;
    EXPECT_GT(ResizeDraws, 0);
    EXPECT_TRUE(backdrop->takeSectors().empty());
    EXPECT_EQ(view->surface().pixelAt(10, 10)[0], 7);
}

TEST_F(WindowRendering, ASteadyPassAllocatesNothingFromTheSystem)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    CView* main = openMain();
    ASSERT_NE(main, nullptr);
    CWindowRenderer* renderer = rendererOf(main);
    auto* meter = child(main, "meter");
    auto* panel = child(main, "panel");
    auto* label = child(main, "label");
    givePalette(main);
    // The meter, the label above it and the panel: three sectors, so with threads the workers
    // join in.
    auto cycle = [&](int threads) {
        EXPECT_EQ(renderer->setAttribute(CString("num-threads"), threads, true), 0);
        meter->shade = 255 - meter->shade;
        meter->redrawAll();
        label->redrawAll();
        panel->redrawAll();
        renderPass(renderer);
        paint(renderer);
    };
    for (int threads : {0, 2}) {
        SCOPED_TRACE(threads);
        for (int i = 0; i < 8; ++i)
            cycle(threads);
        testsupport::AllocationCounter counter;
        cycle(threads);
        EXPECT_EQ(counter.allocations(), 0) << counter.describe();
        EXPECT_EQ(counter.frees(), 0) << counter.describe();
    }
}

} // namespace
} // namespace lumo::rendertest
