#pragma once
// The controls of the parameter layer on the real engine side: the bridge fixture with a root
// view on the constant grey palette, the creators of the views, value lists, control arrays and
// the cabinet selector, and the compiled fixture "controls.xml", whose holder templates build
// each control from the description as the editor builds it (so that it counts as complete).
// Tests add their parameters and bridges; a holder is made under the root view.
#include "CCabSelector.h"
#include "CControlArray.h"
#include "CDynListValueList.h"
#include "CFileSetObject.h"
#include "CResourceReader.h"
#include "CTextView.h"
#include "CValueList.h"
#include "ThemedLayerTest.h"
#include "ViewTestSupport.h"

#include <string>

extern "C" const unsigned char lumo_test_description_controls[];
extern "C" const size_t lumo_test_description_controls_size;

namespace lumo::bridgetest {

class ControlsTest : public ThemedLayerTest {
protected:
    static CObjectHandlers& tables(int which)
    {
        static CObjectHandlers t[8];
        return t[which];
    }

    void SetUp() override
    {
        ParamLayerTest::SetUp();
        CView::registerHandlers(tables(0));
        CControlArray::registerHandlers(tables(1));
        CValueList::registerHandlers(tables(2));
        CDynListValueList::registerHandlers(tables(3));
        CObject::registerHandlers(tables(4));
        CCabSelector::registerHandlers(tables(5));
        CTextView::registerHandlers(tables(6));
        CFileSetObject::registerHandlers(tables(7));
        creator(CWindowSharedData::Tag, &CWindowSharedData::create, &tables(4));
        creator(CView::Tag, &CView::create, &tables(0));
        creator(CControlArray::Tag, &CControlArray::create, &tables(1));
        creator(CValueList::Tag, &CValueList::create, &tables(2));
        creator(CDynListValueList::Tag, &CDynListValueList::create, &tables(3));
        creator("core:object", &CObject::create, &tables(4));
        creator(CCabSelector::Tag, &CCabSelector::create, &tables(5));
        creator(CTextView::Tag, &CTextView::create, &tables(6));
        creator("fileset", &CFileSetObject::create, &tables(7));
        creator("test:palette-object", &viewtest::CTestPaletteObject::create, &tables(4));
        CResourceReader::addMemoryResource(CString("controls.xml"), lumo_test_description_controls,
                                           static_cast<int>(lumo_test_description_controls_size));
        addThemedRoot("400", "300");
        if (HasFatalFailure())
            return;
        ASSERT_EQ(firstLine(ui->loadXMLData(CString("controls.xml"), true)), "");
        console.take();
    }

    void TearDown() override
    {
        ParamLayerTest::TearDown();
        for (const char* name : { "plt/test-theme", "controls.xml" })
            CResourceReader::MemoryResList.erase(CString(name));
        for (const char* tag : { CWindowSharedData::Tag, CView::Tag, CControlArray::Tag, CValueList::Tag,
                                 CDynListValueList::Tag, "core:object", CCabSelector::Tag, CTextView::Tag, "fileset",
                                 "test:palette-object" })
            CObject::Creators.erase(CString(tag));
    }

    // The object made from the template under the root view; null and the error's first line in
    // error when it fails (a failure is a test failure when error is null).
    CObject* holder(const char* templateName, const char* name = "holder", std::string* error = nullptr)
    {
        CObject* object = nullptr;
        const long made = rootView->createChild(object, CString(templateName), CString(name), true, nullptr, nullptr);
        if (error != nullptr)
            *error = firstLine(made);
        else
            EXPECT_EQ(firstLine(made), "") << templateName;
        return made != 0 ? nullptr : object;
    }

    static std::string attr(const CObject* object, const char* name)
    {
        return str(object->getStringAttribute(CString(name)));
    }

    static long runEvent(CObject* object, const char* name,
                         std::initializer_list<std::pair<const char*, const char*>> params = {})
    {
        CObject::CAttributeMap map;
        for (const auto& p : params)
            map[CString(p.first)] = CString(p.second);
        return object->runEvent(CString(name), map);
    }

};

} // namespace lumo::bridgetest
