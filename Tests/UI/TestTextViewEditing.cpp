// Focus, keys, Tab groups, the edit box and the virtual keyboard of text views, run on the
// views with the maps the window layer builds ("focus" with "is-tab", "key-press" with
// "keycode", "is-ctrl", "is-shift") and the focus moved through the window renderer.
#include "TextViewSupport.h"

#include "CClipboard.h"
#include "CWindowRenderer.h"

namespace lumo::textviewtest {
namespace {

using Paragraphs = std::vector<std::string>;

// Base of the edit box fixture further down as well. The focus is read from the manager, which
// gives null when no view has it, so the tests see the result of a focus change and not just a
// view's own flag.
class TextViewEditing : public TextViewTest {
protected:
    CViewInterface* focused() { return manager->getFocusedView(); }
};

// Two fields with the same title differ only in is-accept-enter: Return ends the editing of the
// first, but splits the paragraph of the second and leaves it focused.
TEST_F(TextViewEditing, ReturnEndsTheEditingOnlyWhenAccepted)
{
    ASSERT_NE(openWindow(), nullptr);
    CRecordingTextView* accepting = makeTextView("test:tv-field", "accepting", {{"title", "ab"}, {"is-accept-enter", "true"}});
    CRecordingTextView* splitting = makeTextView("test:tv-field", "splitting", {{"title", "ab"}});
    ASSERT_NE(accepting, nullptr);
    ASSERT_NE(splitting, nullptr);
    ASSERT_EQ(focusField(accepting), 0);
    EXPECT_EQ(focused(), accepting);
    EXPECT_TRUE(accepting->getIsFocused());
    // Drops what focusing sent, so that the list compared below holds just the events of the two
    // keys.
    takeEvents();
    ASSERT_EQ(key(accepting, 'c'), 0);
    ASSERT_EQ(key(accepting, CTextEditor::KeyReturn), 0);
    EXPECT_EQ(focused(), nullptr);
    EXPECT_FALSE(accepting->getIsFocused());
    // The c went in behind "ab", so two characters from the front were never reached, giving a
    // head of 2, and nothing of the old text lies behind the caret, giving a tail of 0.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"text-changed",
                                                      "editbox-text-changed is-cancelled=false paragraph-index=0 text=abc "
                                                      "untouched-head=2 untouched-tail=0"}));
    ASSERT_EQ(focusField(splitting), 0);
    ASSERT_EQ(key(splitting, CTextEditor::KeyReturn), 0);
    EXPECT_EQ(focused(), splitting);
    // The break adds a paragraph instead of ending the editing, so the single title has become two
    // paragraphs.
    EXPECT_EQ(texts(splitting).size(), 2u);
}

TEST_F(TextViewEditing, EscapeRestoresTheTextAndReportsCancelled)
{
    ASSERT_NE(openWindow(), nullptr);
    CRecordingTextView* field = makeTextView("test:tv-field", "field", {{"title", "keep"}});
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(focusField(field), 0);
    ASSERT_EQ(key(field, 'x'), 0);
    takeEvents();
    advanceClock(0.1); // past the start, where a focus loss is never taken
    ASSERT_EQ(key(field, CTextEditor::KeyEscape), 0);
    EXPECT_EQ(texts(field), Paragraphs{"keep"});
    EXPECT_EQ(focused(), nullptr);
    // The restored text counts as untouched again: the head takes all 4 characters of "keep" and
    // the tail gets the 0 that are left, so no character is counted twice.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"editbox-text-changed is-cancelled=true paragraph-index=0 text=keep "
                                                      "untouched-head=4 untouched-tail=0"}));
}

// Fields a, b and c share a group and were made in that order, which is the order Tab follows; the
// ends of the group join up in both directions.
TEST_F(TextViewEditing, TabMovesAlongTheGroupSkippingDisabledFields)
{
    ASSERT_NE(openWindow(), nullptr);
    CRecordingTextView* a = makeTextView("test:tv-field", "a", {{"title", "one"}, {"tab-group", "g"}});
    CRecordingTextView* b = makeTextView("test:tv-field", "b", {{"title", "two"}, {"tab-group", "g"}});
    CRecordingTextView* c = makeTextView("test:tv-field", "c", {{"title", "three"}, {"tab-group", "g"}});
    // Its group name differs from the others', so Tab has nowhere else to go and the focus stays
    // where it is.
    CRecordingTextView* alone = makeTextView("test:tv-field", "alone", {{"title", "solo"}, {"tab-group", "single"}});
    ASSERT_TRUE(a && b && c && alone);
    ASSERT_EQ(c->changeFocus(c->getFullName(), false), 0);
    ASSERT_EQ(key(c, CTextEditor::KeyTab), 0);
    EXPECT_EQ(focused(), a); // wraps to the first
    // Reached by Tab: the whole text is selected.
    int pa = 0, sa = 0, pb = 0, sb = 0;
    a->getEditor()->normalizeRange(pa, sa, pb, sb);
    // The start and end of a selection coincide when nothing is selected, so a difference proves
    // that arriving by Tab selected something.
    EXPECT_TRUE(a->getEditor()->selectionStart != a->getEditor()->selectionEnd);
    ASSERT_EQ(key(a, CTextEditor::KeyTab, false, true), 0);
    EXPECT_EQ(focused(), c); // Shift+Tab in the first goes to the last
    // Disabled while c has the focus: Shift+Tab from c would otherwise land on b, its direct
    // neighbour, so ending on a shows the skip.
    ASSERT_EQ(b->setAttribute(CString("is-disabled"), CString("true"), true), 0);
    ASSERT_EQ(key(c, CTextEditor::KeyTab, false, true), 0);
    EXPECT_EQ(focused(), a); // b skipped
    ASSERT_EQ(alone->changeFocus(alone->getFullName(), false), 0);
    ASSERT_EQ(key(alone, CTextEditor::KeyTab), 0);
    EXPECT_EQ(focused(), alone);
}

TEST_F(TextViewEditing, ClickedFieldDoesNotSelectAllUnlessAsked)
{
    ASSERT_NE(openWindow(), nullptr);
    CRecordingTextView* plain = makeTextView("test:tv-field", "plain", {{"title", "text"}});
    CRecordingTextView* all = makeTextView("test:tv-field", "all", {{"title", "text"}, {"is-select-all-on-focus", "true"}});
    ASSERT_TRUE(plain && all);
    for (CRecordingTextView* view : {plain, all}) {
        // The focus is reported as not coming from Tab, because a Tab focus selects the whole text
        // by itself and would hide the difference the attribute makes.
        CObject::CAttributeMap focus = params({}, {{"is-tab", false}});
        ASSERT_EQ(view->onFocus(focus), 0);
    }
    EXPECT_TRUE(plain->getEditor()->selectionStart == plain->getEditor()->selectionEnd);
    EXPECT_TRUE(all->getEditor()->selectionStart != all->getEditor()->selectionEnd);
}

// Both events act on the whole text of a field that was neither focused nor given a selection.
TEST_F(TextViewEditing, CopyTakesTheWholeTextAndPasteReplacesIt)
{
    ASSERT_NE(openWindow(), nullptr);
    CRecordingTextView* field = makeTextView("test:tv-field", "field", {{"title", "whole text"}});
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->runEvent(CString("copy")), 0);
    CString copied;
    CClipboard::getText(copied);
    EXPECT_EQ(str(copied), "whole text");
    CClipboard::setText(CString("pasted"));
    // Cleared right before the paste, so the check proves that replacing the text sends one
    // text-changed and not one for the removal and another for the insertion.
    takeEvents();
    ASSERT_EQ(field->runEvent(CString("paste")), 0);
    EXPECT_EQ(texts(field), Paragraphs{"pasted"});
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"text-changed"});
}

TEST_F(TextViewEditing, VirtualKeyboardKeys)
{
    ASSERT_NE(openWindow(), nullptr);
    CRecordingTextView* field = makeTextView("test:tv-field", "field", {{"title", ""}});
    ASSERT_NE(field, nullptr);
    // The keyboard is stood in for by plain objects; what the field needs from it is a caps object
    // that can be found by its full name and holds is-active.
    CObject* keyboard = makeObject(ui, "core:object", "keyboard", {});
    CObject* caps = makeObject(keyboard, "core:object", "caps", {{"is-active", "false"}});
    ASSERT_TRUE(keyboard && caps);
    ASSERT_EQ(focusField(field), 0);
    // Sends the event a keyboard button would send: the key by its label and the caps object by
    // name. The caps state lives in that object and not in the field, so a press without its name
    // can't switch it.
    auto press = [&](const char* name, const char* capsButton = "ui.keyboard.caps") {
        CObject::CAttributeMap p;
        p[CString("key")].assignString(CString(name));
        p[CString("caps-button")].assignString(CString(capsButton));
        return field->runEvent(CString("virtual-keyboard-press"), p);
    };
    ASSERT_EQ(press("A"), 0);     // caps off: lower case
    ASSERT_EQ(press("CAPS"), 0);  // caps on
    EXPECT_TRUE(caps->getBoolAttribute(CString("is-active")));
    ASSERT_EQ(press("B"), 0);
    ASSERT_EQ(press("1"), 0);
    ASSERT_EQ(press(""), 0);      // nothing
    ASSERT_EQ(press("CAPS", ""), 0); // no caps button: nothing
    EXPECT_TRUE(caps->getBoolAttribute(CString("is-active")));
    // So far the presses built "a", then "aB", then "aB1". Bkspace takes the 1 away again and OK
    // breaks the paragraph after "aB", which leaves an empty second one.
    ASSERT_EQ(press("Bkspace"), 0);
    ASSERT_EQ(press("OK"), 0);    // Return: a paragraph break in a field without accept-enter
    EXPECT_EQ(texts(field), (Paragraphs{"aB", ""}));
    // Cancel has to take the focus away, and a focus loss right after the start is ignored, so the
    // clock moves on first.
    advanceClock(0.1);
    ASSERT_EQ(press("Cancel"), 0);
    EXPECT_EQ(focused(), nullptr);
    // Cancel returns to the text the field had when it got the focus, here the empty title, so
    // both typed paragraphs are gone and one empty one remains.
    EXPECT_EQ(texts(field), Paragraphs{""});
}

// The field's own permission isn't enough: the keyboard opens only if show-virtual-keyboard is
// also true in the global settings, which are tested as missing, on and off in turn.
TEST_F(TextViewEditing, VirtualKeyboardOpensOnlyWithTheSetting)
{
    ASSERT_NE(openWindow(), nullptr);
    CRecordingTextView* field = makeTextView("test:tv-field", "field", {{"title", "x"}, {"is-virtual-keyboard-allowed", "true"}});
    ASSERT_NE(field, nullptr);
    // Without "ui.global-settings" the keyboard stays closed (the missing object is logged); the
    // fixture's windows have one, as the product's do, which this test takes away first.
    if (CObject* fixtureSettings = ui->findObject(CString(".global-settings")))
        fixtureSettings->release();
    CObject::CAttributeMap focus = params({}, {{"is-tab", false}});
    ASSERT_EQ(field->onFocus(focus), 0);
    EXPECT_FALSE(field->getIsVirtualKeyboardPending());
    EXPECT_EQ(countLines(console.take(), "Target object not found"), 1);
    ASSERT_EQ(field->onBlur(), 0);
    // A blur sends a closing toggle only for a keyboard that was opened; here none was, so nothing
    // may be recorded.
    EXPECT_TRUE(field->toggles.empty());

    CObject* settings = makeObject(ui, "ui:global-settings", "global-settings", {{"show-virtual-keyboard", "true"}});
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(field->onFocus(focus), 0);
    EXPECT_TRUE(field->getIsVirtualKeyboardPending());
    CWindowRenderer* renderer = rendererOf(window);
    // The focus time is set 0.2 seconds ahead of the clock: at an elapsed time of 1.0 it would
    // read 1.2. The tolerance covers rounding in the sum.
    EXPECT_NEAR(renderer->getFocusTime(), manager->getElapsedTime() + 0.2, 1e-9);
    layout(); // the next layout step opens it
    EXPECT_FALSE(field->getIsVirtualKeyboardPending());
    // Checked only after the layout, because gaining the focus merely marks the keyboard as
    // pending and the toggle is sent later.
    ASSERT_EQ(field->toggles.size(), 1u);
    EXPECT_EQ(field->toggles[0], "is-popup-toggle-always-create=1 popup-tag=test:tv-keyboard "
                                 "window-alignment=bottom-local-center");
    ASSERT_EQ(field->onBlur(), 0);
    ASSERT_EQ(field->toggles.size(), 2u);
    EXPECT_EQ(field->toggles[1], "-"); // closes it
    // The setting is read at each focus, so switching it off takes effect on a field that already
    // exists and has opened the keyboard before.
    ASSERT_EQ(settings->setAttribute(CString("show-virtual-keyboard"), CString("false"), true), 0);
    ASSERT_EQ(field->onFocus(focus), 0);
    EXPECT_FALSE(field->getIsVirtualKeyboardPending());
}

// ---- The edit box ----

class TextViewEditBox : public TextViewEditing {
protected:
    // Makes the list that owns the edit boxes. Its borders are chosen to be told apart in the
    // box's position: the inner left border of 3 shows up there, the outer top border of 20
    // doesn't. The empty value has blanks around it to show that it gets trimmed too. Extra
    // attributes go behind these.
    CRecordingTextView* owner(const viewtest::Attrs& more = {})
    {
        viewtest::Attrs attrs = {{"editbox-popup-tag", "test:tv-editbox"}, {"editbox-placement", "overlay"},
                                 {"editbox-text-alignment", "inherit"}, {"editbox-text-alignment-v", "top"},
                                 {"editbox-empty-value", "  Untitled  "}, {"text-source", "ui.values"},
                                 {"outer-border", "T20"}, {"inner-border", "L3"}};
        attrs.insert(attrs.end(), more.begin(), more.end());
        return makeTextView("test:tv-list", "names", attrs);
    }
    // Finds the text field inside the open edit box. The path starts with the view's current edit
    // box name, which is empty while none is open, so this has to be called after the layout that
    // creates the box. The cast gives null if nothing is found or if it is another kind of view.
    CReadOut* readout(CTextView* view)
    {
        return dynamic_cast<CReadOut*>(ui->findObject(view->getEditBoxName() + ".readout"));
    }
    CObject* box(CTextView* view) { return ui->findObject(view->getEditBoxName()); }
};

// Follows one edit box through its life: requested, created by the next layout, filled from the
// paragraph, and closed by the result its field sends.
TEST_F(TextViewEditBox, OpensWithItsAttributesAndTakesTheResult)
{
    ASSERT_NE(openWindow(), nullptr);
    makeValueList({"First", "", "Third"});
    CRecordingTextView* view = owner();
    ASSERT_NE(view, nullptr) << ::testing::PrintToString(lastError);
    layout();
    takeEvents();
    // The request only marks the box as pending, and the box exists once a layout has run. Passing
    // false opens it without asking for permission first.
    ASSERT_EQ(view->showEditBox(2, false), 0);
    EXPECT_TRUE(view->getIsEditBoxPending());
    layout();
    CObject* editBox = box(view);
    ASSERT_NE(editBox, nullptr) << ::testing::PrintToString(console.take());
    EXPECT_EQ(view->getEditedParagraph(), 2);
    EXPECT_EQ(attr(editBox, "title"), "Third");
    EXPECT_EQ(attr(editBox, "paragraph-index"), "2");
    // The box carries the full name of its owner, and the same name as the view it is placed
    // against, so its offsets count from the view.
    EXPECT_EQ(attr(editBox, "temp-editbox-owner"), str(view->getFullName()));
    EXPECT_EQ(attr(editBox, "placement-match"), str(view->getFullName()));
    // The owner asked for "inherit", which is replaced by the list's actual alignment before it
    // reaches the box.
    EXPECT_EQ(attr(editBox, "text-alignment"), "left");
    EXPECT_EQ(attr(editBox, "text-alignment-v"), "top");
    EXPECT_EQ(attr(editBox, "virtual-keyboard-tag"), "ui:virtual-keyboard");
    EXPECT_EQ(attr(editBox, "width"), "compact");
    // An offset of 10000 puts the box above its owner and above siblings with a z-index near the
    // owner's: an owner at 5 gives 10005.
    EXPECT_EQ(editBox->getIntAttribute(CString("z-index")), view->getZIndexValue() + 10000);
    // The left offset is the inner border of 3. The top is that of paragraph 2, with two lines of
    // 13 above it: 2 * 13 = 26.
    EXPECT_EQ(attr(editBox, "outer-border"), "L3 T26");
    CTextView* field = readout(view);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(focused(), field);
    // Opening closes whatever was open first.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"editbox-hidden", "editbox-shown"}));

    // The field's result flows back, trimmed.
    CObject::CAttributeMap result;
    result[CString("text")].assignString(CString("  Renamed \t"));
    result[CString("paragraph-index")] = 2;
    result[CString("is-cancelled")].assignBool(false);
    // Sent from the field instead of being run on the view, so that the way from the box back to
    // its owner is tested as well.
    ASSERT_EQ(field->sendEvent(CString("editbox-text-changed"), result, false), 0);
    EXPECT_EQ(texts(view), (Paragraphs{"First", "", "Renamed"}));
    // Taking the result also ends the editing: no paragraph is marked as edited and the box's name
    // is cleared, so later lookups by that name find nothing.
    EXPECT_EQ(view->getEditedParagraph(), -1);
    EXPECT_EQ(view->getEditBoxName(), CString());
    EXPECT_TRUE(view->getIsDoubleClickHandled());
    // The box is reported hidden before the change is announced, so a listener that reacts to the
    // new text no longer finds the editing in progress.
    EXPECT_EQ(takeEvents(),
              (std::vector<std::string>{"editbox-hidden", "text-changed", "paragraph-text-changed paragraph-index=2"}));
}

// The first part hands results straight to the view with no box open; the second opens two boxes
// in a row.
TEST_F(TextViewEditBox, EmptyBlankEqualAndCancelledResults)
{
    ASSERT_NE(openWindow(), nullptr);
    makeValueList({"First", "", "Third"});
    CRecordingTextView* view = owner();
    ASSERT_NE(view, nullptr);
    // One result as a field would report it, with the texts expected of all three paragraphs
    // afterwards and whether a change is announced.
    struct Case {
        const char* name;
        const char* text;
        bool cancelled;
        int paragraph;
        Paragraphs after;
        bool changed;
    };
    // The cases share one view and run in order, so the "Untitled" of the first stays in the later
    // ones. Three blanks trim to nothing and take the empty value; "  Third " trims to the text
    // already there, so nothing is announced; a cancelled result is dropped whatever its text.
    const Case cases[] = {
        {"blank", "   ", false, 0, {"Untitled", "", "Third"}, true},
        {"same apart from blanks", "  Third ", false, 2, {"Untitled", "", "Third"}, false},
        {"cancelled", "Other", true, 2, {"Untitled", "", "Third"}, false},
    };
    for (const Case& c : cases) {
        takeEvents();
        CObject::CAttributeMap result;
        result[CString("text")].assignString(CString(c.text));
        result[CString("paragraph-index")] = c.paragraph;
        result[CString("is-cancelled")].assignBool(c.cancelled);
        ASSERT_EQ(view->runEvent(CString("editbox-text-changed"), result), 0) << c.name;
        EXPECT_EQ(texts(view), c.after) << c.name;
        const std::vector<std::string> sent = takeEvents();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "text-changed"), c.changed ? 1 : 0) << c.name;
    }
    // An empty paragraph opens an edit box titled with one space.
    ASSERT_EQ(view->showEditBox(1, false), 0);
    layout();
    ASSERT_NE(box(view), nullptr);
    EXPECT_EQ(attr(box(view), "title"), " ");
    // Opening another closes the first: once the bridge ran, one edit box is left.
    ASSERT_EQ(view->showEditBox(2, false), 0);
    layout();
    // The layout alone isn't enough for the count below: the first box may still be among the
    // children until the loop has run.
    loop.pump();
    int boxes = 0;
    // Boxes are counted by the start of their names, which rfind at position 0 tests. The list may
    // hold empty entries, so each is checked for null first.
    for (const auto& child : view->getChilds())
        if (child.get() != nullptr && str(child.get()->getName()).rfind("temp-editbox", 0) == 0)
            ++boxes;
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(attr(box(view), "title"), "Third");
}

// The field says how far from each end no key reached, so that a name's control characters
// (shown as spaces) are told from its blanks and from each other: the one deleted goes, blanks
// typed at an end change nothing, and a name left showing nothing takes the empty value.
TEST_F(TextViewEditBox, AControlCharacterDeletedIsTheOneThatGoes)
{
    ASSERT_NE(openWindow(), nullptr);
    makeValueList({"First", "Mid", "Third"});
    CRecordingTextView* view = makeTextView("test:tv-list", "names",
                                            {{"editbox-popup-tag", "test:tv-name-editbox"},
                                             {"editbox-placement", "overlay"},
                                             {"editbox-empty-value", "  Untitled  "},
                                             {"text-source", "ui.values"}});
    ASSERT_NE(view, nullptr);
    layout();
    const int home = CTextEditor::KeyHome, end = CTextEditor::KeyEnd, right = CTextEditor::KeyRight;
    const int del = CTextEditor::KeyForwardDelete, back = CTextEditor::KeyBackspace;
    const int undo = CTextEditor::KeyUndo, redo = CTextEditor::KeyRedo;
    // In the two cases with "\x01\x02Z" the field shows the same blank and Z after the deletion,
    // so its text can't tell them apart. Home, Delete leaves a head of 0 and a tail of 2, which
    // keeps "\x02Z". Home, Right, Delete leaves a head of 1 and a tail of 1, which keeps "\x01"
    // and "Z".
    const struct {
        const char* name;
        const char* whole;
        // Sent in order to the open field. Plain characters such as ' ' and 'x' stand among the
        // key codes because both go through the same call.
        std::vector<int> keys;
        const char* after;
        // False where the outcome differs from the stored name only in blanks at its ends: " Lead
        // " without its first space still counts as the same name, so it is kept as it was and
        // nothing is sent.
        bool changed;
    } cases[] = {
        {"an escape at the end deleted", "Lead\x1B", {end, back}, "Lead", true},
        {"a control at the start deleted", "\x01Lead", {home, del}, "Lead", true},
        {"the first of two controls deleted", "\x01\x02Z", {home, del}, "\x02Z", true},
        {"the second of two controls deleted", "\x01\x02Z", {home, right, del}, "\x01Z", true},
        {"the space before a tab deleted", "A \tB", {home, right, del}, "A\tB", true},
        {"the tab before a space deleted", "A\t B", {home, right, right, back}, "A B", true},
        {"a blank typed after a control", "Lead\x1B", {end, ' '}, "Lead\x1B", false},
        {"a blank typed before a control", "\x01Lead", {home, ' '}, "\x01Lead", false},
        {"the name's own space deleted", " Lead ", {home, del}, " Lead ", false},
        {"deleted to a control alone", "\x01X", {end, back}, "Untitled", true},
        // An undo brings back what the field had left untouched: the name's own characters stay.
        {"a deletion undone, then a letter typed", "A \tLead\x1B", {end, back, undo, home, 'x'}, "xA \tLead\x1B", true},
        {"a deletion undone and redone", "A \tB", {home, right, del, undo, redo}, "A\tB", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the case's own name into paragraph 1, so that no case depends on the result of the
        // one before it.
        view->setWholeText(1, CString(texts(view)[1].c_str()), CString(c.whole));
        ASSERT_EQ(view->showEditBox(1, false), 0);
        layout();
        // Looked up for every case, since the Return that ends a case also ends the edit box it
        // was typed in.
        auto* field = dynamic_cast<CTextView*>(ui->findObject(view->getEditBoxName() + ".readout"));
        ASSERT_NE(field, nullptr);
        for (const int code : c.keys)
            ASSERT_EQ(key(field, code), 0);
        // Typing sends text-changed too, so those events are dropped here; what is counted below
        // comes from the Return and the result it delivers.
        takeEvents();
        ASSERT_EQ(key(field, CTextEditor::KeyReturn), 0);
        // Compared through the whole text, because control characters are shown as spaces and the
        // shown text would let a wrong one pass.
        EXPECT_EQ(str(view->getWholeText(1)), c.after);
        const std::vector<std::string> sent = takeEvents();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "text-changed"), c.changed ? 1 : 0);
    }
}

TEST_F(TextViewEditBox, OuterBorderAtUIScaleTwoIsInViewUnits)
{
    // Set before the window opens, so that the view and its edit box are both laid out at 2.
    // Offsets in pixels would come out as 6 and 26, twice the expected 3 and 13.
    useScale(2.0);
    ASSERT_NE(openWindow(), nullptr);
    makeValueList({"First", "Second"});
    CRecordingTextView* view = owner();
    ASSERT_NE(view, nullptr);
    layout();
    ASSERT_EQ(view->showEditBox(1, false), 0);
    layout();
    ASSERT_NE(box(view), nullptr) << ::testing::PrintToString(console.take());
    // Left border 3 and paragraph top 13 in view units at every scale: the layout scales both
    // once.
    EXPECT_EQ(attr(box(view), "outer-border"), "L3 T13");
}

// With true as the second argument the view sends the configured event to its target and opens
// nothing; the box becomes pending only through a further call that passes false.
TEST_F(TextViewEditBox, RenameCheckAsksTheTargetFirst)
{
    ASSERT_NE(openWindow(), nullptr);
    makeValueList({"First"});
    CRecordingTextView* view =
        owner({{"editbox-can-rename-event", "can-rename"}, {"editbox-can-rename-target", "ui.recorder"}});
    ASSERT_NE(view, nullptr);
    takeEvents();
    ASSERT_EQ(view->showEditBox(0, true), 0);
    EXPECT_FALSE(view->getIsEditBoxPending());
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"can-rename"});
    // This call names no paragraph, as -1 lies below the first index, and yet it is accepted after
    // the question about paragraph 0 went out.
    ASSERT_EQ(view->showEditBox(-1, false), 0);
    EXPECT_TRUE(view->getIsEditBoxPending());
}

} // namespace
} // namespace lumo::textviewtest
