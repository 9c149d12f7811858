/*
 * Sets up a window of buttons and records what their commands do. SetUp registers the object
 * types, loads the description from memory and creates the probe, the value list and the window
 * opener and closer. A test then opens the window, injects mouse input at a button's centre and
 * reads the journal with CButtonProbe::take(). The journal and the registries of creators and
 * memory resources are static, so they outlive a test, and TearDown has to clear what SetUp put
 * there.
 */
#pragma once
// The buttons of data/buttons.xml in a window at the screen's top-left corner (view and screen
// coordinates agree), driven by injected input. Every command a button runs reaches "ui.probe",
// which journals "<event>" with the parameters that matter ("index", "combine-changes",
// "xbutton"); the drop-downs pick from the manual list "ui.items".
#include "CButton.h"
#include "CDynListValueList.h"
#include "CGlobalSettings.h"
#include "CValueList.h"
#include "CWindowCloser.h"
#include "CWindowOpener.h"
#include "InputTestSupport.h"

#include <iterator>
#include <utility>

// The description as bytes linked into the test program, so that no file is read; C linkage keeps
// the symbol names unmangled.
extern "C" const unsigned char lumo_test_description_buttons[];
extern "C" const size_t lumo_test_description_buttons_size;

namespace lumo::buttontest {

using inputtest::InputTest;

// The events a button's commands send the probe.
inline constexpr const char* ProbeEvents[] = {"pressed",  "released", "cancelled", "pressed-r",
                                              "released-r", "cancelled-r", "entered", "exited",
                                              "xbutton", "popup-result", "close-window"};

// Journals the events a button's commands send it.
class CButtonProbe : public CObject {
public:
    static CObject* create() { return new CButtonProbe; }
    static void registerHandlers(CObjectHandlers& handlers)
    {
        CObject::registerHandlers(handlers);
        // The index sequence makes one handler for each entry of ProbeEvents, so a new event needs
        // only a new entry there.
        fill(handlers, std::make_index_sequence<std::size(ProbeEvents)>());
    }

    // One journal serves every probe, since the handlers are static and write to it without
    // looking at their object.
    static std::vector<std::string>& journal()
    {
        static std::vector<std::string> entries;
        return entries;
    }
    // Hands over the entries and leaves the journal empty, so each call returns only what came
    // after the last one.
    static std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(journal());
        return out;
    }

private:
    // A handler is a plain function without a note of its event, so each event gets its own
    // instance of onEvent, with the index as template argument.
    template <std::size_t... I>
    static void fill(CObjectHandlers& handlers, std::index_sequence<I...>)
    {
        (handlers.regEvent(CString(ProbeEvents[I]), &onEvent<I>), ...);
    }

    // Parameters are appended in the fixed order of the keys and absent ones are skipped, so
    // "pressed" with an index of 2 is journalled as "pressed index=2".
    template <std::size_t I>
    static long onEvent(CObject*, CAttributeMap& params)
    {
        std::string entry = ProbeEvents[I];
        for (const char* key : {"index", "combine-changes", "xbutton"})
            if (const CAttribute* value = valueOf(params, CString(key))) {
                CString text;
                value->getStringConst(text, CString());
                entry += std::string(" ") + key + "=" + testsupport::str(text);
            }
        journal().push_back(entry);
        return 0;
    }
};

class ButtonTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        // The types must be registered before the objects that use them are made.
        reg(CButton::Tag, &CButton::create, &CButton::registerHandlers);
        reg(CDynListValueList::Tag, &CDynListValueList::create, &CDynListValueList::registerHandlers);
        reg("ui:value-list-manual", &CValueList::create, &CValueList::registerHandlers);
        reg("test:button-probe", &CButtonProbe::create, &CButtonProbe::registerHandlers);
        CResourceReader::addMemoryResource(CString("buttons.xml"), lumo_test_description_buttons,
                                           static_cast<int>(lumo_test_description_buttons_size));
        // A failed ASSERT in SetUp makes the test framework skip the test body, but TearDown still
        // runs.
        ASSERT_EQ(ui->loadXMLData(CString("buttons.xml"), true), 0);
        probe = makeObject(ui, "test:button-probe", "probe", {});
        ASSERT_NE(probe, nullptr);
        items = dynamic_cast<CValueList*>(makeObject(ui, "ui:value-list-manual", "items", {}));
        ASSERT_NE(items, nullptr);
        settings = dynamic_cast<CGlobalSettings*>(ui->findObject(CString(".global-settings")));
        ASSERT_NE(settings, nullptr);
        // Popups are opened and closed through the window opener and closer, as in the editor.
        reg(CWindowCloser::Tag, &CWindowCloser::create, &CWindowCloser::registerHandlers);
        ASSERT_NE(makeObject(manager, CWindowCloser::Tag, "window-closer", {}), nullptr);
        reg(CWindowOpener::Tag, &CWindowOpener::create, &CWindowOpener::registerHandlers);
        ASSERT_NE(makeObject(manager, CWindowOpener::Tag, "window-opener",
                             {{"interval-timer-tag", "ui:interval-timer"}, {"update-interval", "0.2"},
                              {"wait-timeout", "5"}}),
                  nullptr)
            << ::testing::PrintToString(lastError);
        // Drops whatever the setup itself may have journalled.
        CButtonProbe::take();
    }

    void TearDown() override
    {
        // Takes the pointer off the window, which lies at the screen's origin.
        inject.moveTo(-500.0, -500.0);
        CButtonProbe::take();
        CResourceReader::MemoryResList.erase(CString("buttons.xml"));
        InputTest::TearDown();
        // The creators go last, after the base class has finished its own teardown.
        for (const char* tag : tags)
            CObject::Creators.erase(CString(tag));
    }

    // Makes a tag creatable for the length of one test. The tag's pointer is stored, not its text,
    // so it must stay valid until TearDown; the string constants passed here do.
    void reg(const char* tag, CObject* (*make)(), void (*fill)(CObjectHandlers&))
    {
        CObject::Creators[CString(tag)] = CObject::CObjectCreator{make, &handlers(tag, fill)};
        tags.push_back(tag);
    }

    void setItems(std::initializer_list<const char*> texts)
    {
        CValueList::Strings values;
        for (const char* text : texts)
            values.add(CString(text));
        // This ends only the helper, not the test that called it.
        ASSERT_EQ(items->setValues(values), 0);
    }

    // Opens the window; the journal starts empty.
    CView* openButtons()
    {
        CView* window = open(ui, "test:button-window", "buttons");
        // EXPECT lets the function go on and return null, so the caller has to check the window
        // before using it.
        EXPECT_NE(window, nullptr) << ::testing::PrintToString(lastError);
        if (window != nullptr)
            givePalette(window);
        // Cleared after opening, so that events sent while the window appears do not show up in
        // the test's results.
        CButtonProbe::take();
        console.take();
        return window;
    }

    // The name is given without the leading dot, which is added here. The result is null if the
    // object found is not a CButton, and the helpers below use their button unchecked.
    static CButton* button(CView* window, const char* name)
    {
        return dynamic_cast<CButton*>(window->findObject(CString(".") + CString(name)));
    }

    // The middle of a button, in screen points.
    static void centre(CButton* b, double& x, double& y)
    {
        const CRectangle& area = b->getLayoutRect();
        // An area at x 10 with a width of 40 gives 30.
        x = area.x + area.width * 0.5;
        y = area.y + area.height * 0.5;
    }

    void clickOn(CButton* b, int mouseButton = 0)
    {
        double x = 0.0, y = 0.0;
        centre(b, x, y);
        inject.click(x, y, mouseButton);
    }

    // Leaves the mouse button held down, so that a test can look at the pressed state or move away
    // before it releases.
    void pressOn(CButton* b, int mouseButton = 0)
    {
        double x = 0.0, y = 0.0;
        centre(b, x, y);
        inject.moveTo(x, y);
        inject.press(mouseButton);
    }

    static bool isSet(CButton* b, const char* state) { return b->getIsStateSet(CString(state)); }

    CObject* probe = nullptr;
    CValueList* items = nullptr;
    CGlobalSettings* settings = nullptr;
    std::vector<const char*> tags;
};

} // namespace lumo::buttontest
