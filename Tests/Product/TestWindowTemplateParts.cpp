// The parts of every window the product opens from its templates, on a real editor tree: one
// renderer with its render and position timers, the modal blocker as a dialog's first child, the
// deactivation timer of a popup, and a hint object where the window names one.
#include "ProductEditorTree.h"

#include "CView.h"

#include <string>
#include <vector>

namespace lumo::producttest {
namespace {

using testsupport::str;

// The two flags fix what the test expects: a dialog has the blocker as its first child and a
// status path, a popup has the deactivation timer. The three keyboard rows set neither, so both
// extras must be absent there.
struct TemplatePartsCase {
    const char* tag;
    bool isDialog;
    bool isPopup;
};

const TemplatePartsCase TemplatePartsCases[] = {
    {"ui:win-error-message", true, false}, {"ui:win-message", true, false},
    {"ui:win-confirm", true, false},       {"ui:win-whatsnew", true, false},
    {"ui:win-global-settings", true, false}, {"ui:uicolor-editor", true, false},
    {"ui:win-preset-manager", true, false}, {"ui:presets", true, false},
    {"ui:spectrum-editor", true, false},   {"ui:window-app-popup-list", false, true},
    {"ui:label-copy-paste", false, true},  {"ui:virtual-keyboard", false, false},
    {"ui:virtual-keyboard-digital", false, false}, {"ui:virtual-keyboard-freq", false, false},
};

class WindowTemplateParts : public ProductEditorTree {
protected:
    void SetUp() override
    {
        ProductEditorTree::SetUp();
        // An ASSERT that fails in the base set-up returns only from that function, so the failure
        // is asked for here before the editor is opened on a half-built tree.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(openEditor());
        frame(2);
    }

    // The main window's newest popup after a toggle with that tag, or null.
    CObject* openFromMainWindow(const char* tag)
    {
        CObject* main = editor->findObject(CString("ui.main-window"));
        if (main == nullptr)
            return nullptr;
        // The count before the toggle doubles as the index of the new child, as it is added at the
        // end: with 4 children before, there must be 5 after, and the window is child 4.
        const int before = main->getChilds().getCount();
        CObject::CAttributeMap params;
        params[CString("popup-tag")] = CString(tag);
        params[CString("is-popup-toggle-always-create")] = 1;
        if (!expectNoError(main->runEvent(CString("popup-toggle"), params)))
            return nullptr;
        frame(2);
        // A toggle that adds nothing, or more than one child, also counts as a failure, since
        // child "before" would then be missing or not surely the window asked for.
        if (main->getChilds().getCount() != before + 1)
            return nullptr;
        return main->getChilds()[before].get();
    }
};

TEST_F(WindowTemplateParts, EveryWindowHasItsRendererBlockerTimersAndHintObject)
{
    for (const TemplatePartsCase& entry : TemplatePartsCases) {
        SCOPED_TRACE(entry.tag);
        CObject* window = openFromMainWindow(entry.tag);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->getBoolAttribute(CString("is-root-view")));
        const CObject::CChildArray& childs = window->getChilds();
        // This has to stop the test, because childs[0] is read below and a window without children
        // would be indexed out of range.
        ASSERT_GT(childs.getCount(), 1);
        int renderers = 0;
        for (int i = 0; i < childs.getCount(); ++i)
            renderers += str(childs[i]->getName()) == "window-renderer" ? 1 : 0;
        EXPECT_EQ(renderers, 1);
        EXPECT_EQ(str(childs[0]->getName()), entry.isDialog ? "window-blocker" : "window-renderer");

        CObject* render = window->findObject(CString(".window-renderer.render-timer"));
        ASSERT_NE(render, nullptr);
        EXPECT_EQ(render->getIntAttribute(CString("order-asc")), 1000);
        EXPECT_NE(window->findObject(CString(".window-renderer.update-actual-pos-timer")), nullptr);
        EXPECT_EQ(window->findObject(CString(".window-renderer.deactivate-timer")) != nullptr, entry.isPopup);
        const CString status = window->getStringAttribute(CString("window-status-path"));
        // The path is stored without its leading dot, which is added here to look it up from the
        // window itself. An empty path names no object, and the check below allows it only for
        // windows that are not dialogs.
        if (!status.isEmpty()) {
            EXPECT_NE(window->findObject(CString(".") + status), nullptr) << str(status);
        }
        EXPECT_EQ(!status.isEmpty(), entry.isDialog);
        // Each window is closed and given two frames before the next row opens, so that a late
        // removal cannot upset the next before + 1 count.
        expectNoError(window->runEvent(CString("close-window")));
        frame(2);
    }
    // These messages only reach the console and fail no call above, so the lines gathered over all
    // the windows are searched once at the end.
    for (const std::string& line : console.lines)
        for (const char* fault : {"Color not found", "WRONG SLOT INDEX", "Creating CObject", "Invalid window alignment",
                                  "Errors in caption"})
            EXPECT_EQ(line.find(fault), std::string::npos) << line;
}

} // namespace
} // namespace lumo::producttest
