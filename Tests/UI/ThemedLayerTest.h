#pragma once
// A parameter-layer test whose editor has the window manager and a root view on the palette
// "test-theme" (the shared tree's "pal.test-theme"), as the controls' tests need to draw.
#include "CResourceReader.h"
#include "CView.h"
#include "CWindowSharedData.h"
#include "ParamBridgeFixture.h"
#include "ViewTestSupport.h"

namespace lumo::bridgetest {

// The themed root over any parameter-layer fixture; the meter tests put it over their listener
// fixture, the controls' tests over the plain layer.
template <class LayerTest>
class ThemedRoot : public LayerTest {
protected:
    // The creators of "test:palette-object", the window manager and views must be registered;
    // the caller erases the resource "plt/test-theme" when it is done.
    void addThemedRoot(const char* width, const char* height)
    {
        CResourceReader::addMemoryResource(CString("plt/test-theme"), viewtest::testThemeBytes().data(),
                                           static_cast<int>(viewtest::testThemeBytes().size()));
        CObject* palettes = this->addInitialised(CObject::SharedObject, "test:folder", "pal", {});
        CObject* themeObject = nullptr;
        ASSERT_EQ(palettes->addChild(themeObject, CString("test:palette-object"), CString("test-theme"), false), 0);
        CAttribute file;
        file = CString("plt/test-theme");
        ASSERT_EQ(firstLine(dynamic_cast<viewtest::CTestPaletteObject*>(themeObject)->attrFile(file)), "");
        this->addInitialised(this->ui, CWindowSharedData::Tag, "window-shared-data", {});
        rootView = this->addInitialised(this->ui, CView::Tag, "main",
                                        { { "is-root-view", "true" }, { "palette", "test-theme" }, { "width", width },
                                          { "height", height } });
        ASSERT_NE(rootView, nullptr);
    }

    CObject* rootView = nullptr;
};

class ThemedLayerTest : public ThemedRoot<ParamLayerTest> { };

} // namespace lumo::bridgetest
