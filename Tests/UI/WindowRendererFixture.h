#pragma once
// What the window renderer tests share: the view tests' tree with the real renderer in place of
// the stand-in, the compiled window fixture "windows.xml" (run-time templates of real views with
// the renderer's timers), a headless window system made current, and helpers that open a
// window from a template, render it, paint its content view and read its surface.
//
// Time moves only with the manual clock; tick() moves it one render period and pumps.
#include "CEditorContentView.h"
#include "CPalette.h"
#include "GraphicSetHelpers.h"
#include "CEditorWindow.h"
#include "CGlobalSettings.h"
#include "CWindowRenderer.h"
#include "NativeView.h"
#include "NativeWindow.h"
#include "ViewTestSupport.h"
#include "WindowSystem.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

extern "C" const unsigned char lumo_test_description_windows[];
extern "C" const size_t lumo_test_description_windows_size;

namespace lumo::rendertest {

using testsupport::errorLines;
using testsupport::str;
using viewtest::Attrs;
using viewtest::CPaintView;
using wmtest::Lines;

// A paint view that also records the sectors it was drawn into and the threads that drew it,
// from every drawing thread. Its shade can be set by full name before the view exists, so that
// a window opened afresh draws in the state another one reached; it can decline a frame.
class CSectorPaintView : public CPaintView {
public:
    static CObject* create() { return new CSectorPaintView; }

    static std::map<std::string, int>& shades()
    {
        static std::map<std::string, int> byName;
        return byName;
    }

    long init() override
    {
        if (long error = CPaintView::init())
            return error;
        const auto found = shades().find(str(getFullName()));
        if (found != shades().end())
            shade = found->second;
        return 0;
    }

    bool prepareDraw() override { return !declines; }

    // With covers set, the fill is told to the renderer as painting its area opaquely, as an
    // opaque frame's fill is.
    bool getOpaqueDrawArea(const CSector& sector, CRectangleInt& area) const override
    {
        return covers && getFilledRectCover(sector, getFullAreaIndex(), &looks[0], area);
    }

    void draw(const CSector& sector) const override
    {
        CPaintView::draw(sector);
        std::lock_guard<std::mutex> lock(mutex);
        CSector& s = const_cast<CSector&>(sector);
        sectors.insert({s.getIndex().x, s.getIndex().y});
        threads.insert(std::this_thread::get_id());
    }

    std::set<std::thread::id> takeThreads()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::set<std::thread::id> out;
        out.swap(threads);
        return out;
    }

    bool declines = false;
    bool covers = false;
    mutable std::set<std::thread::id> threads;

    std::set<std::pair<int, int>> takeSectors()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::set<std::pair<int, int>> out;
        out.swap(sectors);
        return out;
    }

    mutable std::mutex mutex;
    mutable std::set<std::pair<int, int>> sectors;
};

// The renderer with its close requests counted, as the host's drop of a view must make one.
class CCountingRenderer : public CWindowRenderer {
public:
    static CObject* create() { return new CCountingRenderer; }
    long onCloseWindow() override
    {
        ++closeRequests;
        return CWindowRenderer::onCloseWindow();
    }
    int closeRequests = 0;
};

class WindowRendererTest : public viewtest::ViewTest {
protected:
    static CObjectHandlers& rendererHandlers()
    {
        static CObjectHandlers handlers;
        static bool filled = false;
        if (!filled) {
            CWindowRenderer::registerHandlers(handlers);
            filled = true;
        }
        return handlers;
    }

    void SetUp() override
    {
        ViewTest::SetUp();
        CObject::Creators[CString(CWindowRenderer::Tag)] =
            CObject::CObjectCreator{&CCountingRenderer::create, &rendererHandlers()};
        registerCreator("test:paint-view", &CSectorPaintView::create, &CView::registerHandlers);
        registerCreator(CGlobalSettings::Tag, &CGlobalSettings::create, &CGlobalSettings::registerHandlers);
        system.makeCurrent();
        CResourceReader::addMemoryResource(CString("windows.xml"), lumo_test_description_windows,
                                           static_cast<int>(lumo_test_description_windows_size));
        const long error = ui->loadXMLData(CString("windows.xml"), true);
        ASSERT_EQ(error, 0) << ::testing::PrintToString(errorLines(error));
        console.take();
        evtest::journal().take();
    }

    void TearDown() override
    {
        for (const PalettedRoot& root : palettedRoots)
            if (root.isAlive(*ui))
                root.view->getViewColors()->setPalette(nullptr);
        CSectorPaintView::shades().clear();
        CResourceReader::MemoryResList.erase(CString("windows.xml"));
        ViewTest::TearDown();
    }

    // Gives the window's root the fixture's palette, so that its views resolve their colours
    // (without one every frame logs the missing palette).
    void givePalette(CView* window)
    {
        if (paletteBytes.empty()) {
            gfxtest::Writer w;
            const std::vector<std::pair<std::string, unsigned char>> names = {
                {"Default", 5}, {"Disabled", 90}, {"DisabledText", 91}, {"Panel", 7}};
            w.i32(1).i32(static_cast<int>(names.size()));
            for (const auto& [name, shade] : names)
                w.str(name).f64(1.0).raw(gfxtest::Bytes(CColor::TableBytes, shade));
            w.i32(0);
            paletteBytes = w.bytes;
            ASSERT_EQ(gfxtest::loadVia(palette, paletteBytes, gfxtest::Via::Copying), "");
        }
        window->getViewColors()->setPalette(&palette);
        palettedRoots.push_back({window->getFullName(), window});
    }

    // A window from a template under parent; null, with the error's lines in lastError, when it
    // fails (whatever was made is released then).
    CView* open(CObject* parent, const char* tmpl, const char* name, const Attrs& attrs = {})
    {
        const CObject::CAttributeMap map = mapOf(attrs);
        CView* root = nullptr;
        const long error = parent->createChild(root, CString(tmpl), CString(name), true, &map, nullptr);
        lastError = error != 0 ? errorLines(error) : Lines();
        if (error != 0) {
            if (CObject* left = parent->findObject(CString(".") + CString(name)))
                left->release();
            return nullptr;
        }
        return root;
    }

    static CCountingRenderer* rendererOf(CView* root)
    {
        return root != nullptr ? dynamic_cast<CCountingRenderer*>(root->findObject(CString(".window-renderer")))
                               : nullptr;
    }

    template <class T = CSectorPaintView>
    static T* child(CView* root, const char* name)
    {
        return dynamic_cast<T*>(root->findObject(CString(".") + CString(name)));
    }

    static void renderPass(CWindowRenderer* renderer)
    {
        const long error = renderer->render();
        EXPECT_EQ(error, 0) << ::testing::PrintToString(errorLines(error));
    }

    // The sectors the last pass drew, in the order drawn.
    static std::vector<std::pair<int, int>> rendered(CWindowRenderer* renderer)
    {
        std::vector<std::pair<int, int>> out;
        const auto& list = renderer->getSectorMap()->getRenderedList();
        for (int i = 0; i < list.getCount(); ++i)
            out.push_back({list[i].x, list[i].y});
        return out;
    }

    static std::vector<NativeRect> invalid(CWindowRenderer* renderer)
    {
        return renderer->getContentView()->invalidRects();
    }

    // Draws what the content view has waiting (the system's paint).
    static void paint(CWindowRenderer* renderer) { renderer->getContentView()->display(); }

    static std::vector<std::uint8_t> pixels(const PixelSurface& surface)
    {
        return std::vector<std::uint8_t>(surface.pixels(), surface.pixels() + surface.stride() * surface.height());
    }

    // Moves the clock one render period on and runs what is due, then the ticks posted.
    void tick(uint64_t ms = 25)
    {
        clock.advanceMs(ms);
        loop.pump();
        loop.pump();
    }

    static int countLines(const Lines& lines, const std::string& prefix)
    {
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }

    WindowSystem system;
    gfxtest::Bytes paletteBytes;
    CPalette palette;
    // A window given the test palette. It may be gone by tear-down, so it is found again by the
    // name it had, never through the pointer.
    struct PalettedRoot {
        CString name;
        CView* view;
        template <class Registry>
        bool isAlive(Registry& registry) const { return registry.findObject(name) == view; }
    };
    std::vector<PalettedRoot> palettedRoots;
};

} // namespace lumo::rendertest
