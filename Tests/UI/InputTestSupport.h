/*
 * Turns injected window input into two ordered logs that a test can compare with what it expects.
 * SetUp registers the recording classes as creators, so objects made under those tags log what
 * they get. The renderer stores a Record of the input call and passes it on to CWindowRenderer,
 * while the views add what reaches them to evtest::journal(). Both logs outlive a single window,
 * so openInput empties them once the window is up; after that events() and
 * CRecordingRenderer::take() each return one log and leave it empty.
 */
#pragma once
// What the input tests share: the window fixture with views that journal every input event they
// get ("<name>:<event> <parameters>", parameters sorted, doubles with two decimals), a text view
// that journals "auto-click", a renderer that keeps the window input records its content view
// runs on it, and an injector on the headless window system. Input is injected and the
// loop pumped; nothing sleeps.
#include "CKeyboardHook.h"
#include "CTextView.h"
#include "CWindowSharedData.h"
#include "InputInjector.h"
#include "NativeModifiers.h"
#include "WindowRendererFixture.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace lumo::inputtest {

using rendertest::WindowRendererTest;
using testsupport::errorLines;
using testsupport::str;
using wmtest::Lines;

// "k=v" pairs of a parameter map in key order; doubles with two decimals.
inline std::string describe(CObject::CAttributeMap& params)
{
    std::string out;
    for (auto it = params.begin(); it != params.end(); ++it) {
        CAttribute& value = it.value();
        std::string text;
        // Only values held as Double are rounded, so 12.5 becomes "12.50"; a number held in
        // another type keeps its own string form.
        if (value.getType() == CAttribute::Double) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.2f", value.getDouble(0.0));
            text = buffer;
        } else
            text = str(value.getString());
        // The separator goes in front of the second and later pairs, giving "x=1.00 y=2.00"
        // without a trailing space; an empty map gives an empty string.
        out += (out.empty() ? "" : " ") + str(it.key()) + "=" + text;
    }
    return out;
}

// Null and empty parameters give the same entry, "name:event" with nothing after it. It takes a
// CObject so that static event handlers can use it as well as the views' methods.
inline void record(CObject* view, const char* event, CObject::CAttributeMap* params = nullptr)
{
    std::string entry = str(view->getName()) + ":" + event;
    if (params != nullptr && !params->isEmpty())
        entry += " " + describe(*params);
    evtest::journal().add(entry);
}

// A view that journals its input events, then handles them as any view does.
class CInputView : public viewtest::CPaintView {
public:
    static CObject* create() { return new CInputView; }

    long onBlur() override
    {
        // "blur" is journalled before the focus moves again, so entries caused by the nested
        // setFocusedView follow it. With focusOnBlur set and a manager present, the result of that
        // call is returned in place of the base handler's. A found object that is not a CView
        // reaches setFocusedView as null.
        const long result = note("blur", nullptr, CView::onBlur());
        if (!focusOnBlur.empty())
            if (auto* manager = getWindowManager())
                return manager->setFocusedView(getWindowRenderer(),
                                               dynamic_cast<CView*>(findObjectInternal(CString(focusOnBlur.c_str()))),
                                               false);
        return result;
    }
    long onFocus(CAttributeMap& p) override { return note("focus", &p, CView::onFocus(p)); }
    long onKeyPress(CAttributeMap& p) override { return note("key-press", &p, CView::onKeyPress(p)); }
    long onKeyRelease(CAttributeMap& p) override { return note("key-release", &p, CView::onKeyRelease(p)); }
    long onMouseCancel() override { return note("mouse-cancel", nullptr, CView::onMouseCancel()); }
    long onMouseCancelR() override { return note("mouse-cancel-r", nullptr, CView::onMouseCancelR()); }
    long onMouseEnter() override
    {
        // Works like onBlur: the "mouse-enter" entry is written first, then the hover is moved
        // from inside the delivery, and the result of setHoverView is the one returned.
        const long result = note("mouse-enter", nullptr, CView::onMouseEnter());
        if (!hoverOnEnter.empty())
            if (auto* manager = getWindowManager())
                return manager->setHoverView(dynamic_cast<CView*>(findObjectInternal(CString(hoverOnEnter.c_str()))));
        return result;
    }
    long onMouseEnterTop() override { return note("mouse-enter-top", nullptr, CView::onMouseEnterTop()); }
    long onMouseExit() override { return note("mouse-exit", nullptr, CView::onMouseExit()); }
    long onMouseExitTop() override { return note("mouse-exit-top", nullptr, CView::onMouseExitTop()); }
    long onMouseTopExit() override { return note("mouse-top-exit", nullptr, CView::onMouseTopExit()); }
    long onMouseMove(CAttributeMap& p) override { return note("mouse-move", &p, CView::onMouseMove(p)); }
    long onMousePress(CAttributeMap& p) override
    {
        // A refused press is journalled without its parameters and never reaches
        // CView::onMousePress; the caller gets the error code instead.
        if (refusePress) {
            record(this, "mouse-press refused");
            return createErrorCode(0, CString("Tests/UI/InputTestSupport"), 1, getFullName(),
                                   CString("@test_refused Press refused."));
        }
        return note("mouse-press", &p, CView::onMousePress(p));
    }
    long onMousePressR(CAttributeMap& p) override { return note("mouse-press-r", &p, CView::onMousePressR(p)); }
    long onMouseRelease(CAttributeMap& p) override { return note("mouse-release", &p, CView::onMouseRelease(p)); }
    long onMouseReleaseR(CAttributeMap& p) override
    {
        return note("mouse-release-r", &p, CView::onMouseReleaseR(p));
    }
    long onMouseWheel(CAttributeMap& p) override { return note("mouse-wheel", &p, CView::onMouseWheel(p)); }
    long onMouseXButtonPress(CAttributeMap& p) override
    {
        return note("mouse-xbutton-press", &p, CView::onMouseXButtonPress(p));
    }
    long onMouseXButtonRelease(CAttributeMap& p) override
    {
        return note("mouse-xbutton-release", &p, CView::onMouseXButtonRelease(p));
    }
    long onCloseWindow() override
    {
        // The base handler is not called, so a close request leaves only this entry and reports
        // success.
        record(this, "close-window");
        return 0;
    }

    // Paths of a view that "mouse-enter" asks to hover and that "blur" asks to focus, from inside
    // their delivery.
    std::string hoverOnEnter;
    std::string focusOnBlur;
    // "mouse-press" fails.
    bool refusePress = false;

private:
    // The base handler runs while the arguments are evaluated, before this body. Entries that the
    // base handler causes therefore come before this one, and the parameters are printed as the
    // base handler left them.
    long note(const char* event, CAttributeMap* params, long result)
    {
        record(this, event, params);
        return result;
    }
};

// The text view as dispatch knows it, journalling the auto-click it gets.
class CAutoClickTextView : public CTextView {
public:
    static CObject* create() { return new CAutoClickTextView; }
    static void registerHandlers(CObjectHandlers& handlers)
    {
        // The text view's own handlers are registered first and "auto-click" is added to them; it
        // is bound to a static function that gets the object as an argument.
        CTextView::registerHandlers(handlers);
        handlers.regEvent(CString("auto-click"), &onAutoClick);
    }
    // Focus, blur and both presses end in this class: CTextView's handling is not run, so the
    // journal entry is their only effect and the result is always 0.
    long onFocus(CAttributeMap& p) override
    {
        record(this, "focus", &p);
        return 0;
    }
    long onBlur() override
    {
        record(this, "blur");
        return 0;
    }
    long onMousePressR(CAttributeMap& p) override
    {
        record(this, "mouse-press-r", &p);
        return 0;
    }
    long onMousePress(CAttributeMap& p) override
    {
        record(this, "mouse-press", &p);
        return 0;
    }

private:
    static long onAutoClick(CObject* object, CAttributeMap& params)
    {
        record(object, "auto-click", &params);
        return 0;
    }
};

// One window input record as the content view ran it on its renderer.
struct Record {
    std::string event;
    std::map<std::string, std::string> params;

    bool has(const char* name) const { return params.count(name) != 0; }
    // A missing key gives the text "<missing>" rather than an empty string, so a comparison can
    // tell an absent parameter from an empty one. Nothing is inserted, unlike with the operator of
    // std::map.
    std::string operator[](const char* name) const
    {
        const auto found = params.find(name);
        return found != params.end() ? found->second : "<missing>";
    }
};

// Formats each value by the same rules as the journal by passing a map of one pair through
// describe.
inline std::map<std::string, std::string> paramsOf(CObject::CAttributeMap& params)
{
    std::map<std::string, std::string> out;
    for (auto it = params.begin(); it != params.end(); ++it) {
        CObject::CAttributeMap one;
        one[it.key()] = it.value();
        const std::string text = describe(one);
        // Cuts after the first "=": 12.5 under "x" is described as "x=12.50" and stored as
        // "12.50". A later "=" inside the value is kept.
        out[str(it.key())] = text.substr(text.find('=') + 1);
    }
    return out;
}

// The renderer with the window input records its content view runs on it kept in order.
class CRecordingRenderer : public rendertest::CCountingRenderer {
public:
    static CObject* create() { return new CRecordingRenderer; }
    // One list serves all renderers, so records of several windows end up in a single sequence
    // with nothing to tell the windows apart.
    static std::vector<Record>& records()
    {
        static std::vector<Record> list;
        return list;
    }
    static std::vector<Record> take()
    {
        // Swapping with an empty vector hands the records over and clears the shared list in one
        // step, so the next take() returns only what came later.
        std::vector<Record> out;
        out.swap(records());
        return out;
    }
    // The handlers here record first and call the base afterwards, the reverse of CInputView. The
    // parameters are therefore kept as they arrived, and records caused by the base handler come
    // after this one.
    long onMouseButton(CAttributeMap& p) override
    {
        note("mouse-button", p);
        return CWindowRenderer::onMouseButton(p);
    }
    long onMouseXButton(CAttributeMap& p) override
    {
        note("mouse-xbutton", p);
        return CWindowRenderer::onMouseXButton(p);
    }
    long onMouseMove(CAttributeMap& p) override
    {
        note("mouse-move", p);
        return CWindowRenderer::onMouseMove(p);
    }
    long onMouseWheel(CAttributeMap& p) override
    {
        note("mouse-wheel", p);
        return CWindowRenderer::onMouseWheel(p);
    }
    long onKeyPress(CAttributeMap& p) override
    {
        note("key-press", p);
        return CWindowRenderer::onKeyPress(p);
    }
    long onMouseExit() override
    {
        // This event has no parameters, so its Record has an empty map and has() is false for
        // every name.
        records().push_back({"mouse-exit", {}});
        return CWindowRenderer::onMouseExit();
    }
    long attrOrigin(CAttribute& attr) override
    {
        // Counted per renderer object, unlike the shared records, and before the base handler
        // runs, so a change that the base rejects is counted too.
        ++originChanges;
        return CWindowRenderer::attrOrigin(attr);
    }

    // Runs of the "x" and "y" handler.
    int originChanges = 0;

private:
    static void note(const char* event, CAttributeMap& params) { records().push_back({event, paramsOf(params)}); }
};

class InputTest : public WindowRendererTest {
protected:
    // Returns the handler table for a tag and runs fill only when the tag is first seen, so a
    // second test asking for "renderer" gets the table already filled. The map is static and
    // std::map does not move its elements, which keeps the addresses stored in Creators valid from
    // test to test.
    static CObjectHandlers& handlers(const char* tag, void (*fill)(CObjectHandlers&))
    {
        static std::map<std::string, CObjectHandlers> tables;
        auto [it, made] = tables.try_emplace(tag);
        if (made)
            fill(it->second);
        return it->second;
    }

    void SetUp() override
    {
        WindowRendererTest::SetUp();
        // Assigned after the base set-up, so this entry replaces one already there under the
        // renderer's tag. The handler table is that of CWindowRenderer, as the recording class
        // adds only overrides.
        CObject::Creators[CString(CWindowRenderer::Tag)] =
            CObject::CObjectCreator{&CRecordingRenderer::create, &handlers("renderer", &CWindowRenderer::registerHandlers)};
        CObject::Creators[CString("test:input-view")] =
            CObject::CObjectCreator{&CInputView::create, &handlers("input-view", &CView::registerHandlers)};
        CObject::Creators[CString("test:text-view")] = CObject::CObjectCreator{
            &CAutoClickTextView::create, &handlers("text-view", &CAutoClickTextView::registerHandlers)};
        // The hook is a global object, so it is reset both here and in TearDown to keep its state
        // from passing between tests.
        KeyboardHook.resetHook();
        CRecordingRenderer::records().clear();
    }

    void TearDown() override
    {
        CRecordingRenderer::records().clear();
        KeyboardHook.resetHook();
        CObject::Creators.erase(CString("test:input-view"));
        CObject::Creators.erase(CString("test:text-view"));
        WindowRendererTest::TearDown();
    }

    // The input window at (0, 0): the journal starts empty after it opened.
    CView* openInput(const char* name = "input", const viewtest::Attrs& attrs = {})
    {
        // A window that fails to open is reported with lastError, but the null pointer is still
        // returned, so a test must check it before use.
        CView* window = open(ui, "test:input-window", name, attrs);
        EXPECT_NE(window, nullptr) << ::testing::PrintToString(lastError);
        // Drops everything that opening produced in the journal, the records and the console, so
        // that a test sees only the results of its own input.
        evtest::journal().take();
        CRecordingRenderer::records().clear();
        console.take();
        return window;
    }

    template <class T = CInputView>
    static T* view(CView* root, const char* path)
    {
        // The leading "." makes the path relative to root, so "a" is looked up as ".a". An object
        // of another type than T gives null; root itself must not be null.
        return dynamic_cast<T*>(root->findObject(CString(".") + CString(path)));
    }

    // What the views journalled since the last call.
    static std::vector<std::string> events() { return evtest::journal().take(); }

    // The journal entries that start with one of the given prefixes.
    static std::vector<std::string> only(const std::vector<std::string>& entries, std::vector<std::string> prefixes)
    {
        std::vector<std::string> out;
        for (const std::string& entry : entries)
            for (const std::string& prefix : prefixes)
                if (entry.rfind(prefix, 0) == 0) {
                    // The entry is kept once even if several prefixes match: "a:mouse-move" passes
                    // both "a:" and "a:mouse" but is added a single time. The order of the entries
                    // is preserved.
                    out.push_back(entry);
                    break;
                }
        return out;
    }

    InputInjector inject{system};
};

} // namespace lumo::inputtest
