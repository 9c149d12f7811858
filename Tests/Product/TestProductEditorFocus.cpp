// Two editors of the product in one process share the one keyboard hook while each keeps its
// own focus: an editor closing never takes the keys from the other's text field.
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

    // Gives the main window's text field the focus, as a press on it does.
    static void focusTextField(CObject* root)
    {
        auto* manager = dynamic_cast<CWindowSharedData*>(root->findObject(CString("ui.window-shared-data")));
        auto* field = dynamic_cast<CTextView*>(root->findObject(CString("ui.main-window.text-field.text")));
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
    auto* field = dynamic_cast<CTextView*>(editor->findObject(CString("ui.main-window.text-field.text")));
    ASSERT_NE(field, nullptr);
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
    // The field lies at 260, 108, 200 x 32 units (the scale is 1 here).
    int inside = 0, outside = 0;
    for (int y = 0; y < on.height(); ++y)
        for (int x = 0; x < on.width(); ++x)
            if (std::memcmp(on.pixelAt(x, y), off.pixelAt(x, y), 3) != 0)
                ++(x >= 260 && x < 460 && y >= 108 && y < 140 ? inside : outside);
    EXPECT_EQ(outside, 0);
    RecordProperty("caret-pixels", inside);
}

} // namespace
} // namespace lumo::producttest
