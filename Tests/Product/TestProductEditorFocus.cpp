// Two editors of the product in one process share the one keyboard hook while each keeps its
// own focus: an editor closing never takes the keys from the other's text field. The main window
// has no text field of its own yet, so the status line's text view, made editable here as a
// read-out is, stands in for one (it is never disabled, unlike views that follow the engine).
#include "ProductEditorTree.h"

#include "CEditorContentView.h"
#include "CKeyboardHook.h"
#include "CTextView.h"
#include "CWindowRenderer.h"
#include "CTextEditor.h"
#include "CWindowSharedData.h"
#include "SnapshotFolder.h"
#include "ViewSnapshot.h"

#include <cstring>

namespace lumo::producttest {
namespace {

class ProductEditorFocus : public ProductEditorTree {
protected:
    static CWindowRenderer* mainRenderer(CObject* root)
    {
        return dynamic_cast<CWindowRenderer*>(root->findObject(CString("ui.main-window.window-renderer")));
    }

    // The main window's text view that the tests type into, editable and focusable.
    static CTextView* editableField(CObject* root)
    {
        auto* field = dynamic_cast<CTextView*>(
            root->findObject(CString("ui.main-window.window-status.frame.hint")));
        if (field == nullptr || !expectNoError(field->setAttribute(CString("is-read-only"), CString("false"), true)) ||
            !expectNoError(field->setAttribute(CString("is-focusable"), CString("true"), true)) ||
            field->getEditor() == nullptr)
            return nullptr;
        // The view takes its read-only state into its editor when it is made.
        field->getEditor()->isReadOnly = false;
        return field;
    }

    // Gives the main window's text field the focus, as a press on it does.
    static void focusTextField(CObject* root)
    {
        auto* manager = dynamic_cast<CWindowSharedData*>(root->findObject(CString("ui.window-shared-data")));
        CTextView* field = editableField(root);
        ASSERT_TRUE(manager != nullptr && field != nullptr);
        ASSERT_TRUE(expectNoError(manager->setFocusedView(mainRenderer(root), field, false)));
        EXPECT_TRUE(field->getIsFocused());
    }

    // Types one key into the editor's main window; true when the editor kept it.
    bool typeInto(CObject* root)
    {
        const size_t before = windows.keysPassedToHost().size();
        mainRenderer(root)->getContentView()->onKey(NativeKeyEvent{0, u"a", 0});
        frame();
        return windows.keysPassedToHost().size() == before;
    }
};

TEST_F(ProductEditorFocus, ClosingOneEditorLeavesTheOtherEditorsFieldItsKeys)
{
    ASSERT_TRUE(openEditor(0));
    ASSERT_TRUE(openEditor(1));
    CObject* first = editorRoot(0);
    CObject* second = editorRoot(1);
    ASSERT_TRUE(mainRenderer(first) != nullptr && mainRenderer(second) != nullptr);
    frame(2);
    // Before any focus both pass their keys on.
    EXPECT_FALSE(typeInto(first));
    EXPECT_FALSE(typeInto(second));

    focusTextField(first);
    EXPECT_EQ(KeyboardHook.getHookedWindow(), static_cast<void*>(mainRenderer(first)));
    EXPECT_TRUE(typeInto(first));
    EXPECT_FALSE(typeInto(second));
    // The host closes the other editor: the first keeps its keys.
    closeEditor(1);
    frame();
    EXPECT_EQ(KeyboardHook.getHookedWindow(), static_cast<void*>(mainRenderer(first)));
    EXPECT_TRUE(typeInto(first));

    // The other way round: the second holds the keys when the first closes.
    ASSERT_TRUE(openEditor(1));
    second = editorRoot(1);
    frame(2);
    focusTextField(second);
    EXPECT_TRUE(typeInto(second));
    closeEditor(0);
    frame();
    EXPECT_EQ(KeyboardHook.getHookedWindow(), static_cast<void*>(mainRenderer(second)));
    EXPECT_TRUE(typeInto(second));
    // The editor holding the hook releases it when it goes.
    closeEditor(1);
    frame();
    EXPECT_EQ(KeyboardHook.getHookedWindow(), nullptr);
}

// The caret blinks on the main window's cursor timer: its state flips on the timer's ticks, and
// pictures of the focused field with the caret on and off (build/snapshots/ProductEditor) differ
// nowhere outside the field.
TEST_F(ProductEditorFocus, TheCaretOfTheFocusedFieldBlinks)
{
    ASSERT_TRUE(openEditor());
    frame(2);
    focusTextField(editor);
    CTextView* field = editableField(editor);
    ASSERT_NE(field, nullptr);
    const CRectangle box = field->getLayoutRect();
    ASSERT_GT(box.width * box.height, 0.0);
    CTextEditor* text = field->getEditor();
    ASSERT_NE(text, nullptr);
    const auto pictureWithCaret = [&](bool shown) {
        // The state flips once per 0.3 s (the first tick after a focus or a key only ends the
        // hold): within 30 frames it has been both.
        for (int i = 0; i < 30 && text->isCursorShown != shown; ++i)
            frame();
        EXPECT_EQ(text->isCursorShown, shown);
        frame();
        // No window system presents the host's view here: the picture is painted on request.
        mainRenderer(editor)->getContentView()->display();
        return composeView(*opened[0].hostView);
    };
    const PixelSurface on = pictureWithCaret(true);
    const PixelSurface off = pictureWithCaret(false);
    ASSERT_TRUE(on.writePng(testsupport::snapshotPath("ProductEditor", "caret-on.png")));
    ASSERT_TRUE(off.writePng(testsupport::snapshotPath("ProductEditor", "caret-off.png")));
    ASSERT_EQ(on.width(), off.width());
    ASSERT_EQ(on.height(), off.height());
    // The field's box in the window is in pixels too: the scale is 1 here.
    int inside = 0, outside = 0;
    for (int y = 0; y < on.height(); ++y)
        for (int x = 0; x < on.width(); ++x)
            if (std::memcmp(on.pixelAt(x, y), off.pixelAt(x, y), 3) != 0)
                ++(x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height ? inside : outside);
    EXPECT_EQ(outside, 0);
    RecordProperty("caret-pixels", inside);
}

} // namespace
} // namespace lumo::producttest
