#pragma once
// What the text view tests share: the renderer tests' window system with the compiled fixture
// "textviews.xml" loaded, the synthetic font, a palette whose colours are constant greys (so a
// pixel tells which colour drew it), a fixture dynamic list, a recorder of the events text views
// send and run, and a text view that records the popups it is asked to toggle and the windows
// it is asked to close. Input is run on the views with the maps the window layer builds; time
// moves on the manual clock.
#include "CDynList.h"
#include "CGlobalSettings.h"
#include "CIntervalTimer.h"
#include "CReadOut.h"
#include "CTextView.h"
#include "CValueList.h"
#include "InputTestSupport.h"
#include "TextTestFont.h"

#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

extern "C" const unsigned char lumo_test_description_textviews[];
extern "C" const size_t lumo_test_description_textviews_size;

namespace lumo::textviewtest {

using inputtest::describe;
using testsupport::errorLines;
using testsupport::str;
using wmtest::Lines;

// Greys of the palette "tv": every colour is one grey at every shade.
constexpr unsigned char Background = 5;
constexpr unsigned char HoverGrey = 40;
constexpr unsigned char SelGrey = 80;
constexpr unsigned char SelTextGrey = 200;
constexpr unsigned char TextGrey = 250;
constexpr unsigned char C1Grey = 120;
constexpr unsigned char C2Grey = 160;

inline std::vector<std::string>& events()
{
    static std::vector<std::string> list;
    return list;
}

inline std::vector<std::string> takeEvents()
{
    std::vector<std::string> out;
    out.swap(events());
    return out;
}

// Records "<event>" or "<event> k=v ..." for the events it handles or listens to.
class CRecorder : public CObject {
public:
    static constexpr const char* Names[] = {"popup-result",          "selected-paragraph-changed",
                                            "paragraph-dbl-clicked", "editbox-text-changed",
                                            "editbox-shown",         "editbox-hidden",
                                            "paragraph-text-changed", "text-changed",
                                            "can-rename",            "close-window"};
    static CObject* create() { return new CRecorder; }
    static void registerHandlers(CObjectHandlers& handlers)
    {
        CObject::registerHandlers(handlers);
        reg<0>(handlers);
    }
    // Listens to every recorded event of the object.
    void follow(CObject* object)
    {
        for (const char* name : Names)
            listenObject(object->getFullName(), CString(name), CString(name));
    }
    // A handler's result, by event name.
    static std::map<std::string, long>& failures()
    {
        static std::map<std::string, long> map;
        return map;
    }

private:
    template <int I>
    static void reg(CObjectHandlers& handlers)
    {
        if constexpr (I < static_cast<int>(std::size(Names))) {
            handlers.regEvent(CString(Names[I]), &note<I>);
            reg<I + 1>(handlers);
        }
    }
    template <int I>
    static long note(CObject*, CAttributeMap& params)
    {
        std::string entry = Names[I];
        CAttributeMap own(params);
        // What the event system adds to a sent event.
        own.erase(CString("event-name"));
        own.erase(CString("sender"));
        if (!own.isEmpty())
            entry += " " + describe(own);
        events().push_back(entry);
        const auto failure = failures().find(Names[I]);
        return failure != failures().end() ? failure->second : 0;
    }
};

// The dynamic list of the tests: list 0 holds the root items, and an item may open a sub-list
// (its id given per item); items flagged disabled get records saying so. Attributes of an item
// come from a table.
class CFixtureDynList : public CObject, public CDynList {
public:
    using CObject::operator new;
    using CObject::operator delete;

    static CObject* create() { return new CFixtureDynList; }

    struct Item {
        Item(std::string t, bool d = false, int s = -1, std::map<std::string, std::string> a = {})
            : text(std::move(t)), disabled(d), subList(s), attrs(std::move(a))
        {
        }
        std::string text;
        bool disabled;
        int subList;
        std::map<std::string, std::string> attrs;
    };

    void generateList(int id, Strings& out) override
    {
        ++generated;
        const auto found = lists.find(id);
        if (found == lists.end())
            return;
        for (size_t i = 0; i < found->second.size(); ++i) {
            out.add() = CString(found->second[i].text.c_str());
            touchListItem(id, static_cast<int>(i)).isDisabled = found->second[i].disabled;
        }
    }
    int getSubListId(int id, int index) override
    {
        if (id == -1)
            return 0;
        const auto found = lists.find(id);
        if (found == lists.end() || index < 0 || index >= static_cast<int>(found->second.size()))
            return -1;
        return found->second[static_cast<size_t>(index)].subList;
    }
    int getActiveItem(int) override { return activeItem; }
    long getListItemAttrs(int id, int index, CMap<CString, CString>& attrs) override
    {
        attrs.clear();
        const auto found = lists.find(id);
        if (found != lists.end() && index >= 0 && index < static_cast<int>(found->second.size()))
            for (const auto& [k, v] : found->second[static_cast<size_t>(index)].attrs)
                attrs[CString(k.c_str())] = CString(v.c_str());
        return 0;
    }
    long announce()
    {
        clearListItems();
        return sendEvent(CString("dynamic-list-updated"), false);
    }

    std::map<int, std::vector<Item>> lists;
    int activeItem = -1;
    int generated = 0;
};

// The text view with the popups it toggles and the windows it closes recorded instead of made.
class CRecordingTextView : public CTextView {
public:
    static CObject* create() { return new CRecordingTextView; }
    long onPopupToggle(CAttributeMap& params) override
    {
        toggles.push_back(params.isEmpty() ? std::string("-") : describe(params));
        return 0;
    }
    long onCloseWindow() override
    {
        ++closes;
        return 0;
    }
    // As an open edit box marks its paragraph.
    void markEdited(int paragraph) { editedParagraph = paragraph; }
    std::vector<std::string> toggles;
    int closes = 0;
};

class TextViewTest : public inputtest::InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        // After the shared tree of the window tests exists: the font's objects join it.
        font = std::make_unique<texttest::TextTestFont>();
        ASSERT_EQ(font->getFailure(), "");
        registerCreator(CTextView::Tag, &CRecordingTextView::create, &CTextView::registerHandlers);
        registerCreator(CReadOut::Tag, &CReadOut::create, &CReadOut::registerHandlers);
        registerCreator("ui:value-list-manual", &CValueList::create, &CValueList::registerHandlers);
        registerCreator("test:dyn-list", &CFixtureDynList::create, &CObject::registerHandlers);
        registerCreator("test:recorder", &CRecorder::create, &CRecorder::registerHandlers);
        registerCreator("ui:global-settings", &CGlobalSettings::create, &CGlobalSettings::registerHandlers);
        CResourceReader::addMemoryResource(CString("textviews.xml"), lumo_test_description_textviews,
                                           static_cast<int>(lumo_test_description_textviews_size));
        const long error = ui->loadXMLData(CString("textviews.xml"), true);
        ASSERT_EQ(error, 0) << ::testing::PrintToString(errorLines(error));
        recorder = dynamic_cast<CRecorder*>(makeObject(ui, "test:recorder", "recorder", {}));
        ASSERT_NE(recorder, nullptr);
        takeEvents();
        CRecorder::failures().clear();
        console.take();
    }

    // The window drawn once more, as the screen would show it.
    const PixelSurface& frame()
    {
        auto* renderer = rendererOf(window);
        renderPass(renderer);
        paint(renderer);
        return renderer->getContentView()->surface();
    }

    void TearDown() override
    {
        takeEvents();
        CRecorder::failures().clear();
        CResourceReader::MemoryResList.erase(CString("textviews.xml"));
        for (const PalettedRoot& root : palettedRoots)
            if (root.isAlive(*ui))
                root.view->release();
        palettedRoots.clear();
        font.reset();
        InputTest::TearDown();
    }

    // The window of the tests, with the constant-grey palette.
    CView* openWindow(const viewtest::Attrs& attrs = {})
    {
        window = open(ui, "test:tv-window", "tv", attrs);
        EXPECT_NE(window, nullptr) << ::testing::PrintToString(lastError);
        if (window == nullptr)
            return nullptr;
        if (greyBytes.empty()) {
            gfxtest::Writer w;
            const std::vector<std::pair<std::string, unsigned char>> names = {
                {"Default", Background}, {"Disabled", 90}, {"DisabledText", 91}, {"Hover", HoverGrey},
                {"Sel", SelGrey},        {"SelText", SelTextGrey}, {"Text", TextGrey}, {"C1", C1Grey},
                {"C2", C2Grey}};
            w.i32(1).i32(static_cast<int>(names.size()));
            for (const auto& [name, grey] : names)
                w.str(name).f64(1.0).raw(gfxtest::Bytes(CColor::TableBytes, grey));
            w.i32(0);
            greyBytes = w.bytes;
            EXPECT_EQ(gfxtest::loadVia(greys, greyBytes, gfxtest::Via::Copying), "");
        }
        window->getViewColors()->setPalette(&greys);
        palettedRoots.push_back({window->getFullName(), window});
        console.take();
        return window;
    }

    // A text view from a template under the window (or parent), with attributes; null and the
    // error in lastError when it fails.
    CRecordingTextView* makeTextView(const char* tmpl, const char* name, const viewtest::Attrs& attrs = {},
                                     CObject* parent = nullptr)
    {
        const CObject::CAttributeMap map = mapOf(attrs);
        CRecordingTextView* view = nullptr;
        CObject* under = parent != nullptr ? parent : window;
        // As creation attributes: they are stored after the template's own.
        const long error = under->createChild(view, CString(tmpl), CString(name), true, &map, nullptr);
        lastError = error != 0 ? errorLines(error) : Lines();
        if (error != 0)
            return nullptr;
        recorder->follow(view);
        layout();
        return view;
    }

    CFixtureDynList* makeDynList(const char* name = "list")
    {
        return dynamic_cast<CFixtureDynList*>(makeObject(ui, "test:dyn-list", name, {}));
    }

    CValueList* makeValueList(const std::vector<std::string>& values, const char* name = "values")
    {
        auto* list = dynamic_cast<CValueList*>(makeObject(ui, "ui:value-list-manual", name, {}));
        if (list != nullptr) {
            CValueList::Strings rows;
            for (const std::string& v : values)
                rows.add() = CString(v.c_str());
            EXPECT_EQ(list->setValues(rows), 0);
        }
        return list;
    }

    // Drains the window's pending layout.
    void layout()
    {
        if (window != nullptr)
            drain(window);
    }

    // The stored texts of the view's paragraphs.
    static std::vector<std::string> texts(CTextView* view)
    {
        std::vector<std::string> out;
        CTextEditor* e = view->getEditor();
        e->update();
        for (int i = 0; i < e->getParagraphCount(); ++i)
            out.push_back(str(e->paragraphs[i].text) + (e->paragraphs[i].isDisabled ? " (disabled)" : ""));
        return out;
    }

    static CObject::CAttributeMap params(const std::vector<std::pair<const char*, double>>& numbers,
                                         const std::vector<std::pair<const char*, bool>>& flags = {})
    {
        CObject::CAttributeMap map;
        for (const auto& [k, v] : numbers)
            map[CString(k)] = v;
        for (const auto& [k, v] : flags)
            map[CString(k)].assignBool(v);
        return map;
    }

    // A click as the window layer delivers it: a move there, press and release at (x, y).
    static long click(CTextView* view, double x, double y, bool doubleClick = false)
    {
        CObject::CAttributeMap move = params({{"x", x}, {"y", y}}, {{"is-button-l", false}});
        if (long error = view->onMouseMove(move))
            return error;
        CObject::CAttributeMap press = params({{"x", x}, {"y", y}}, {{"is-double-click", doubleClick}});
        if (long error = view->onMousePress(press))
            return error;
        CObject::CAttributeMap release = params({{"x", x}, {"y", y}});
        return view->onMouseRelease(release);
    }

    static long key(CTextView* view, int code, bool ctrl = false, bool shift = false)
    {
        CObject::CAttributeMap map = params({{"keycode", code}}, {{"is-ctrl", ctrl}, {"is-shift", shift}});
        map[CString("keycode")] = code;
        return view->runEvent(CString("key-press"), map);
    }

    // Gives a field the focus through the window and puts the cursor at its end with a click.
    static long focusField(CTextView* view)
    {
        if (long error = view->changeFocus(view->getFullName(), false))
            return error;
        return click(view, 110, 5);
    }

    static std::string attr(CObject* object, const char* name) { return str(object->getStringAttribute(CString(name))); }

    std::unique_ptr<texttest::TextTestFont> font;
    CView* window = nullptr;
    CRecorder* recorder = nullptr;
    gfxtest::Bytes greyBytes;
    CPalette greys;
};

} // namespace lumo::textviewtest
