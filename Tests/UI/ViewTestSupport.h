#pragma once
// What the view tests share: the window-manager tree with the view classes registered, the
// window renderer stand-in given handlers for the events a root view runs on it (journalled;
// "update-window-bounds" also sizes the sector map to the root view, as the renderer will),
// the compiled window fixture "views.xml", and helpers that make root and child views with
// attributes, move the editor clock and send "render".
#include "CSector.h"
#include "CSectorMap.h"
#include "CView.h"
#include "CViewColors.h"
#include "CViewCommand.h"
#include "CViewState.h"
#include "CResourceReader.h"
#include "ViewAreaSupport.h"
#include "WindowManagerFixture.h"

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

inline void fillRendererHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regEvent(CString("content-ready"), &onContentReady);
    handlers.regEvent(CString("update-window-bounds"), &onUpdateWindowBounds);
    handlers.regEvent(CString("focus-lost"), &onFocusLost);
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
        registerCreator(CWindowRenderer::Tag, &CWindowRenderer::create, &fillRendererHandlers);
        CResourceReader::addMemoryResource(CString("views.xml"), lumo_test_description_views,
                                           static_cast<int>(lumo_test_description_views_size));
        ASSERT_EQ(manager->updateTime(), 0);
        evtest::journal().take();
    }

    void TearDown() override
    {
        CResourceReader::MemoryResList.erase(CString("views.xml"));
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
