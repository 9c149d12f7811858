#pragma once
// What the view tests share: the window-manager tree with the view classes registered, the
// window renderer stand-in given handlers for the events a root view runs on it (journalled;
// "update-window-bounds" also sizes the sector map to the root view, as the renderer will),
// the compiled window fixture "views.xml", and helpers that make root and child views with
// attributes, move the editor clock and send "render".
#include "CHIDInfo.h"
#include "CHIDInfoUpdateHandler.h"
#include "CSector.h"
#include "CSectorMap.h"
#include "CView.h"
#include "CViewColors.h"
#include "CViewCommand.h"
#include "CViewState.h"
#include "CPaletteObject.h"
#include "CResourceReader.h"
#include "GraphicSetHelpers.h"
#include "ViewAreaSupport.h"
#include "WindowManagerFixture.h"
#include "WindowSystem.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

extern "C" const unsigned char lumo_test_description_views[];
extern "C" const size_t lumo_test_description_views_size;

namespace lumo::viewtest {

using testsupport::errorLines;
using testsupport::str;
using wmtest::Lines;
using Attrs = std::vector<std::pair<const char*, const char*>>;

inline long rendererEvent(CObject* object, const char* name)
{
    evtest::journal().add(str(object->getFullName()) + ":" + name);
    return 0;
}

inline long onContentReady(CObject* object)
{
    return rendererEvent(object, "content-ready");
}

inline long onUpdateWindowBounds(CObject* object)
{
    if (auto* root = dynamic_cast<CView*>(object->getParent()))
        if (CSectorMap* map = root->getSectorMap())
            if (long error = map->resize(root, root->getLayoutRect().width, root->getLayoutRect().height))
                return error;
    return rendererEvent(object, "update-window-bounds");
}

inline long onFocusLost(CObject* object)
{
    return rendererEvent(object, "focus-lost");
}

// The renderer as the view tests see it: none of its own set-up or release, only the handlers
// above, so that windows open without timers or a native side.
class CStandInRenderer : public CWindowRenderer {
public:
    static CObject* create() { return new CStandInRenderer; }
    long init() override { return CObject::init(); }
    long initAttrs() override { return CObject::initAttrs(); }
    long initChilds() override { return CObject::initChilds(); }
    void performRelease() override { CObject::performRelease(); }
};

// The pointer-state side of the renderer's cursor events, as the window layer will do them:
// both pointer positions move to the target, the pointer-state handlers hear of it, and the
// system pointer is warped. Journalled with the target.
inline long onMoveMouseCursor(CObject* object, CObject::CAttributeMap& params)
{
    auto* manager = dynamic_cast<CWindowSharedData*>(object->findObject(CString("ui.window-shared-data")));
    const double x = params[CString("x")].getDouble(0.0), y = params[CString("y")].getDouble(0.0);
    if (manager != nullptr) {
        CHIDInfo& hid = manager->getHIDInfo();
        hid.x = hid.lastX = x;
        hid.y = hid.lastY = y;
        for (int i = 0; i < manager->getHIDInfoUpdateHandlers().getCount(); ++i)
            manager->getHIDInfoUpdateHandlers()[i]->handleMouseMove();
    }
    if (WindowSystem* system = WindowSystem::current())
        system->pointer().warp(NativePoint{x, y});
    evtest::journal().add(str(object->getFullName()) + ":move-mouse-cursor " + std::to_string(x) + " " +
                          std::to_string(y));
    return 0;
}

// The usable screen area of the fixture's wrap: 0 to 1000 across, 0 to 800 down.
inline long onWrapAroundMouseCursor(CObject* object)
{
    auto* manager = dynamic_cast<CWindowSharedData*>(object->findObject(CString("ui.window-shared-data")));
    if (manager == nullptr)
        return 0;
    const double width = 1000.0, height = 800.0;
    double x = manager->getHIDInfo().x, y = manager->getHIDInfo().y;
    if (x > width - 70.0)
        x -= width - 140.0;
    else if (x < 70.0)
        x += width - 140.0;
    if (y > height - 70.0)
        y -= height - 140.0;
    else if (y < 70.0)
        y += height - 140.0;
    if (x == manager->getHIDInfo().x && y == manager->getHIDInfo().y)
        return 0;
    CObject::CAttributeMap params;
    params[CString("x")] = x;
    params[CString("y")] = y;
    return onMoveMouseCursor(object, params);
}

inline long onUpdateWindowOrigin(CObject* object)
{
    return rendererEvent(object, "update-window-origin");
}

inline long onConstrainWindow(CObject* object)
{
    return rendererEvent(object, "constrain-window");
}

// The renderer moves its window when "x" or "y" is set with its handler: journalled with both.
inline long onWindowPosition(CObject* object, CAttribute&)
{
    evtest::journal().add(str(object->getFullName()) + ":move-window " +
                          std::to_string(object->getIntAttribute(CString("x"))) + " " +
                          std::to_string(object->getIntAttribute(CString("y"))));
    return 0;
}

inline void fillRendererHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regEvent(CString("move-mouse-cursor"), &onMoveMouseCursor);
    handlers.regEvent(CString("wrap-around-mouse-cursor"), &onWrapAroundMouseCursor);
    handlers.regEvent(CString("update-window-origin"), &onUpdateWindowOrigin);
    handlers.regEvent(CString("constrain-window"), &onConstrainWindow);
    handlers.regAttribute(CString("x"), &onWindowPosition);
    handlers.regAttribute(CString("y"), &onWindowPosition);
    handlers.regEvent(CString("content-ready"), &onContentReady);
    handlers.regEvent(CString("update-window-bounds"), &onUpdateWindowBounds);
    handlers.regEvent(CString("focus-lost"), &onFocusLost);
}

// A view that fills its full area with the ramp of the look being drawn (or, when asked, with
// its first colour as resolved for the frame); its colours follow its name unless set.
class CPaintView : public CView {
public:
    static CObject* create() { return new CPaintView; }

    long init() override
    {
        if (long error = CView::init())
            return error;
        unsigned hash = 2166136261u;
        for (char c : str(getFullName()))
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        looks[0].assignLinear(hash & 0xff, (hash >> 8) & 0xff, (hash >> 16) & 0xff);
        looks[1].assignLinear(255 - (hash & 0xff), 255 - ((hash >> 8) & 0xff), (hash >> 24) & 0xff);
        return 0;
    }

    void draw(const CSector& sector) const override
    {
        ++draws;
        const CColor* ramp = useDrawColor ? getDrawColor(sector, 0) : &looks[getDrawLook(sector)];
        drawFilledRect(sector, getFullAreaIndex(), ramp, shade);
    }

    void setBrushSetForTest(const CBrushSet* set) { brushSet = set; }

    CColor looks[2];
    int shade = 255;
    bool useDrawColor = false;
    // Counted from every drawing thread.
    mutable std::atomic<int> draws{0};
};

// A sector of the window at (column, row), its whole area dirty, drawing into its own raster,
// which starts filled with one grey.
inline std::unique_ptr<CSector> makeSector(int column, int row, unsigned char background = 40)
{
    CSector* made = nullptr;
    const long error = CSector::create(made);
    EXPECT_EQ(error, 0);
    isError(error);
    std::unique_ptr<CSector> sector(made);
    sector->getIndex() = CPointInt{column, row};
    sector->getArea() = CRectangleInt{column * CSector::SectorSize, row * CSector::SectorSize, CSector::SectorSize,
                                      CSector::SectorSize};
    sector->getLocalDirtyArea() = CRectangleInt{0, 0, CSector::SectorSize, CSector::SectorSize};
    CLinearBitmap& raster = sector->getDrawingRaster();
    std::memset(raster.getPixels(), background, static_cast<size_t>(raster.getStride()) * raster.getHeight());
    sector->setTargetRaster(&raster);
    return sector;
}

// Gives every byte of the raster, the fourth included, a value of its own position, so that a
// change to one pixel or channel shows.
inline void fillPattern(CLinearBitmap& raster, int seed = 0)
{
    for (int y = 0; y < raster.getHeight(); ++y)
        for (int x = 0; x < raster.getWidth(); ++x)
            for (int c = 0; c < 4; ++c)
                raster.pixelAt(x, y)[c] = static_cast<unsigned char>(x * 7 + y * 3 + c * 61 + seed);
}

// The raster's merge of one byte toward another: (d 65536 + w (s - d) + 32768) >> 16, with
// the weight rounded from 65536 × opacity.
inline unsigned char mergedByte(unsigned char d, unsigned char s, double opacity)
{
    const long w = std::lround(65536.0 * opacity);
    if (w >= 65536)
        return s;
    return static_cast<unsigned char>((d * 65536L + w * (s - d) + 32768L) >> 16);
}

// A copy of a raster's pixels for building expectations.
inline void copyRaster(const CLinearBitmap& from, CLinearBitmap& to)
{
    to.resize(from.getWidth(), from.getHeight());
    to.copyFrom(from);
}

// Sets the three colour bytes of the pixels of a rectangle (sector-local) through a function
// of the old ones.
template <class F>
void forPixels(CLinearBitmap& raster, int x, int y, int w, int h, F change)
{
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            change(raster.pixelAt(i, j));
}

inline void writeSnapshot(const std::string& suite, const std::string& name, const CLinearBitmap& raster)
{
    std::string error;
    EXPECT_TRUE(writePng(testsupport::snapshotPath(suite, name + ".png"), raster.getPixels(), raster.getWidth(),
                         raster.getHeight(), raster.getStride(), PngPixels::Rgbx, &error))
        << error;
}

// Makes the listener keep, at each "on-event", the texts of the parameters it was given.
inline void recordParams(evtest::CListener* listener, std::map<std::string, std::string>& seen)
{
    listener->action = [&seen](evtest::CListener*, CObject::CAttributeMap& params) {
        seen.clear();
        for (auto it = params.begin(); it != params.end(); ++it)
            seen[str(it.key())] = str(it.value().getString());
        return 0L;
    };
}

// A palette object of the shared tree, as the product's "pal.<name>" objects are.
class CTestPaletteObject : public CPaletteObject {
public:
    static CObject* create() { return new CTestPaletteObject; }
};

// The palette "test-theme": its default ramp only, grey 9 at every shade.
inline const gfxtest::Bytes& testThemeBytes()
{
    static const gfxtest::Bytes bytes =
        gfxtest::Writer().i32(1).i32(1).str("Default").f64(1.0).raw(gfxtest::Bytes(CColor::TableBytes, 9)).i32(0).bytes;
    return bytes;
}

class ViewTest : public wmtest::WindowManagerTest {
protected:
    void SetUp() override
    {
        WindowManagerTest::SetUp();
        registerCreator(CView::Tag, &CView::create, &CView::registerHandlers);
        registerCreator(CViewState::Tag, &CViewState::create, &CObject::registerHandlers);
        registerCreator(CViewCommand::Tag, &CViewCommand::create, &CObject::registerHandlers);
        registerCreator("ui:param-data", &CObject::create, &CObject::registerHandlers);
        registerCreator("core:object", &CObject::create, &CObject::registerHandlers);
        registerCreator(CWindowRenderer::Tag, &CStandInRenderer::create, &fillRendererHandlers);
        CResourceReader::addMemoryResource(CString("views.xml"), lumo_test_description_views,
                                           static_cast<int>(lumo_test_description_views_size));
        // The shared tree's "pal.test-theme", the palette the root views of the tests name.
        registerCreator("test:palette-object", &CTestPaletteObject::create, &CObject::registerHandlers);
        CResourceReader::addMemoryResource(CString("plt/test-theme"), testThemeBytes().data(),
                                           static_cast<int>(testThemeBytes().size()));
        CObject* palettes = nullptr;
        ASSERT_EQ(shared->addChild(palettes, CString("core:object"), CString("pal"), false), 0);
        CObject* theme = nullptr;
        ASSERT_EQ(palettes->addChild(theme, CString("test:palette-object"), CString("test-theme"), false), 0);
        CAttribute file;
        file = CString("plt/test-theme");
        ASSERT_EQ(dynamic_cast<CTestPaletteObject*>(theme)->attrFile(file), 0);
        ASSERT_EQ(manager->updateTime(), 0);
        evtest::journal().take();
    }

    void TearDown() override
    {
        CResourceReader::MemoryResList.erase(CString("views.xml"));
        CResourceReader::MemoryResList.erase(CString("plt/test-theme"));
        WindowManagerTest::TearDown();
    }

    static CObject::CAttributeMap mapOf(const Attrs& attrs)
    {
        CObject::CAttributeMap map;
        for (const auto& a : attrs)
            map[CString(a.first)] = CString(a.second);
        return map;
    }

    // A view with the attributes (handlers run after init); null and the error's first line
    // in lastError when it fails.
    CView* makeView(CObject* parent, const char* name, const Attrs& attrs)
    {
        const CObject::CAttributeMap map = mapOf(attrs);
        CView* view = nullptr;
        const long error = parent->createChild(view, CString(CView::Tag), CString(name), false, nullptr, &map);
        lastError = error != 0 ? errorLines(error) : Lines();
        return error != 0 ? nullptr : view;
    }

    // A root view of the size, choosing a palette by name so that no dynamic palette is needed.
    CView* makeRoot(const char* name, double width, double height, Attrs more = {})
    {
        const std::string w = std::to_string(width);
        const std::string h = std::to_string(height);
        Attrs attrs = {{"is-root-view", "true"}, {"palette", "test-theme"}, {"width", w.c_str()},
                       {"height", h.c_str()}};
        attrs.insert(attrs.end(), more.begin(), more.end());
        CView* root = makeView(ui, name, attrs);
        EXPECT_NE(root, nullptr) << ::testing::PrintToString(lastError);
        return root;
    }

    CObject* makeObject(CObject* parent, const char* tag, const char* name, const Attrs& attrs)
    {
        const CObject::CAttributeMap map = mapOf(attrs);
        CObject* object = nullptr;
        const long error = parent->createChild(object, CString(tag), CString(name), false, nullptr, &map);
        lastError = error != 0 ? errorLines(error) : Lines();
        return error != 0 ? nullptr : object;
    }

    std::string loadWindow()
    {
        const long error = ui->loadXMLData(CString("views.xml"), true);
        return error != 0 ? errorLines(error).front() : std::string();
    }

    template <class T = CView>
    T* find(const char* path) const
    {
        return dynamic_cast<T*>(ui->findObject(CString(path)));
    }

    static void drain(CView* view)
    {
        const long error = view->updateDelayedOperations();
        EXPECT_EQ(error, 0) << ::testing::PrintToString(errorLines(error));
    }

    // Makes the window manager anew with another UI scale; views made later take it.
    void useScale(double scale)
    {
        manager->release();
        ASSERT_EQ(this->WindowManagerTest::root->setAttribute(CString("VisualScale"), scale, true), 0);
        ASSERT_EQ(ui->createChild(manager, CString(CWindowSharedData::Tag), CString("window-shared-data"), false,
                                  nullptr, nullptr),
                  0);
        ASSERT_DOUBLE_EQ(manager->getVisualScale(), scale);
    }

    // Moves the editor clock on and takes the new time.
    void advanceClock(double seconds)
    {
        clock.advanceMs(static_cast<uint64_t>(seconds * 1000.0 + 0.5));
        ASSERT_EQ(manager->updateTime(), 0);
    }

    // One render tick of a window: "render" to its listeners.
    static void render(CObject* renderer)
    {
        const long error = renderer->sendEvent(CString("render"), false);
        EXPECT_EQ(error, 0) << ::testing::PrintToString(errorLines(error));
    }

    static std::string text(const CObject* object, const char* attribute)
    {
        return str(object->getStringAttribute(CString(attribute)));
    }

    Lines lastError;
};

} // namespace lumo::viewtest
