/*
 * Handles keyboard focus, key presses, Tab order and the temporary edit box that a text view opens
 * over one of its paragraphs. Opening is done in two steps: showEditBox and onFocus set a pending
 * flag and ask for a layout pass, and that pass then calls doShowEditBox or opens the virtual
 * keyboard. When the temporary field loses focus, its onBlur sends "editbox-text-changed", and the
 * owning view merges the edit with the stored name in onEditBoxTextChanged. The edited and whole
 * text members carry names between these steps, so that a row cut for showing does not lose its
 * full text.
 */
#include "CTextView.h"

#include "CViewArea.h"
#include "CWindowRenderer.h"
#include "EditedName.h"
#include "ErrorCodes.h"
#include "EventParams.h"
#include "PresetShownName.h"
#include "ShownName.h"

#include <cmath>
#include <cstdio>

LUMO_SOURCE_FILE("Sources/UI/CTextViewEditing")

namespace lumo {

namespace {

bool isBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Focus, keys and the edit box
// ---------------------------------------------------------------------------------------------

CWindowRenderer* CTextView::findRenderer() const
{
    return getWindowRenderer();
}

bool CTextView::isVirtualKeyboardShown()
{
    if (!isVirtualKeyboardAllowed)
        return false;
    // Without the settings object the keyboard stays closed, whatever the product's default.
    CGlobalSettings* settings = globalSettings.get();
    return settings != nullptr && settings->isShowVirtualKeyboard;
}

long CTextView::changeFocus(const CString& viewName, bool isTab)
{
    // Focus belongs to the window renderer, so the change is sent to it as an event. A view that
    // has no renderer leaves focus as it is and reports no error.
    CWindowRenderer* renderer = findRenderer();
    if (renderer == nullptr)
        return 0;
    CAttributeMap params;
    params[CString("key-focus-view")].assignString(viewName);
    params[CString("is-tab")].assignBool(isTab);
    if (const long error = renderer->runEvent(CString("change-key-focus"), params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CTextView::onFocus(CAttributeMap& params)
{
    isFocused = true;
    // The text as it stood when focus came. onBlur writes it back to the title if the edit was
    // cancelled, so it must be taken before any key reaches the editor.
    focusText = paragraphText(0);
    // The cursor timer is listened to while the view has focus; onBlur drops the same object and
    // signal, so both names must stay alike in the two places.
    if (rootViewTyped != nullptr)
        listenObject(rootViewTyped->buildObjectName(CString(".window-renderer.cursor-timer")), CString("tick"),
                     CString("cursor-timer"));
    if (const long error = updateDelayedOperations())
        return LUMO_ERROR_PASS(error, getFullName());
    editor->handleFocus(isSelectAllOnFocus || paramBool(params, "is-tab"), isSelectAllOnFocus);
    if (isVirtualKeyboardShown()) {
        // The keyboard is opened by handleViewAreaUpdate in a later layout pass, not here. Without
        // the flagLayoutUpdate call below, the flag could wait until something else caused a
        // layout.
        isVirtualKeyboardPending = true;
        if (CWindowRenderer* renderer = findRenderer())
            renderer->setFocusTime(getTime() + VirtualKeyboardGrace);
        flagLayoutUpdate();
    }
    if (const long error = runCommand(CString("focus"), &params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CTextView::onBlur()
{
    if (isVirtualKeyboardShown()) {
        CAttributeMap none;
        if (const long error = runEvent(CString("popup-toggle"), none))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    isFocused = false;
    editor->handleBlur();
    if (rootViewTyped != nullptr)
        unlistenObject(rootViewTyped->buildObjectName(CString(".window-renderer.cursor-timer")), CString("tick"));
    // Read before the "blur" command runs, so that nothing the command does to the editor can
    // change which of the two ways below is taken.
    const bool cancelled = editor->isCancelled;
    if (const long error = runCommand(CString("blur"), nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    // A cancelled edit puts the old text back through the title attribute and sends no
    // "text-changed" from here; an accepted one leaves the text alone and announces it.
    if (cancelled) {
        if (const long error = setAttribute(CString("title"), focusText, true))
            return LUMO_ERROR_PASS(error, getFullName());
    } else if (const long error = handleTextChange())
        return LUMO_ERROR_PASS(error, getFullName());
    // This is what the owner of a temporary edit box reads in onEditBoxTextChanged. The paragraph
    // index is the one doShowEditBox gave the box, and the untouched head and tail tell where the
    // user made no edit. The event goes out after a cancel too, because the owner still has to
    // close the box.
    CAttributeMap params;
    params[CString("text")].assignString(paragraphText(0));
    params[CString("untouched-head")] = editor->getUntouchedHead();
    params[CString("untouched-tail")] = editor->getUntouchedTail();
    params[CString("paragraph-index")] = getIntAttribute(CString("paragraph-index"));
    params[CString("is-cancelled")].assignBool(cancelled);
    if (const long error = sendEvent(CString("editbox-text-changed"), params, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CTextView::onKeyPress(CAttributeMap& params)
{
    const int key = paramInt(params, "keycode", 0);
    const bool command = paramBool(params, "is-ctrl");
    const bool shift = paramBool(params, "is-shift");
    // The order of the tests matters: typed characters first, then Enter where it ends the edit,
    // then Tab without Control, and what is left goes to the editor as an editing key.
    if (isTypedCharacter(params)) {
        // A key held with Command, Control or Alt is a shortcut, never its letter.
        if (command || paramBool(params, "is-alt"))
            return 0;
        editor->handleTypedCharacter(key);
        // The size comes before the cursor: updateCompactSize also updates the cursor and the
        // scroll ratios, and followCursorAcross works from the cursor's new place.
        if (const long error = updateCompactSize())
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = followCursorAcross())
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    // Enter asks for focus on an empty view name instead of reaching the editor, so no line break
    // is typed in such a view.
    if (isAcceptEnter && key == CTextEditor::KeyReturn) {
        if (const long error = changeFocus(CString(), false))
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    if (key == CTextEditor::KeyTab && !command) {
        if (const long error = processTabKey(shift))
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    bool done = false;
    editor->handleKeyPress(key, command, shift, done);
    if (const long error = updateCompactSize())
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = followCursorAcross())
        return LUMO_ERROR_PASS(error, getFullName());
    // The editor sets done when a key ends the edit. The focus time set by onFocus is put back to
    // 0 before the focus is given up.
    if (done) {
        if (CWindowRenderer* renderer = findRenderer())
            renderer->setFocusTime(0);
        if (const long error = resetFocus())
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

bool CTextView::isTypedCharacter(CAttributeMap& params)
{
    // An explicit "is-character" wins even when it is false. The virtual keyboard relies on this:
    // it sends Backspace and similar keys with false, and the key code is then not asked.
    if (valueOf(params, CString("is-character")) != nullptr)
        return paramBool(params, "is-character");
    return CTextEditor::isCharacterKey(paramInt(params, "keycode", 0));
}

CTextView* CTextView::tabGroupOwner()
{
    // A temporary edit box is not itself a member of the Tab order; doShowEditBox hands it the
    // name of the view it edits for, and Tab moves on from that view. With no such name, or one
    // that finds no text view, the view stands for itself.
    const CString owner = getStringAttribute(CString("temp-editbox-owner"));
    if (!owner.isEmpty())
        if (auto* view = dynamic_cast<CTextView*>(findObjectInternal(owner)))
            return view;
    return this;
}

long CTextView::processTabKey(bool backwards)
{
    CTextView* owner = tabGroupOwner();
    if (owner->tabGroupPath.isEmpty())
        return 0;
    CView* root = owner->getRootView() != nullptr ? owner->getRootView() : owner;
    auto* list = dynamic_cast<CValueList*>(root->findObjectInternal(owner->tabGroupPath));
    if (list == nullptr)
        return 0;
    const CValueList::Strings names = list->getValues(false);
    const int count = names.getCount();
    if (count < 2)
        return 0;
    // The list holds full names, so the owner is looked up by its full name. An owner that is not
    // in the list has no neighbours, and Tab does nothing.
    const int start = names.find(owner->getFullName());
    if (start < 0)
        return 0;
    CTextView* next = nullptr;
    // Walks round the list in either direction and wraps at the ends. With three names and a start
    // at 2, going forwards tries 0, then 1, then 2, which is the owner and is passed over. The
    // limit of twice the count ends the walk when no name leads to an enabled text view.
    for (int step = 1, at = start; step <= 2 * count && next == nullptr; ++step) {
        at = backwards ? (at == 0 ? count - 1 : at - 1) : (at == count - 1 ? 0 : at + 1);
        auto* candidate = dynamic_cast<CTextView*>(findObjectInternal(names[at]));
        if (candidate != nullptr && !candidate->getIsDisabled() && candidate != owner && candidate != this)
            next = candidate;
    }
    if (next == nullptr)
        return 0;
    long error = 0;
    // A neighbour edited through a box gets its box opened, with the rename question asked first,
    // while a plain field takes the focus directly.
    if (next->isEditBoxOnDblClick || next->isEditBoxOnSingleClick)
        error = next->showEditBox(0, true);
    else
        error = changeFocus(next->getFullName(), true);
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

long CTextView::showEditBox(int paragraph, bool askFirst)
{
    const CString canRename = getStringAttribute(CString("editbox-can-rename-event"));
    // When a rename event is set, asking is all this call does: the event runs and no box is made
    // pending. The box opens on a call with askFirst false, or where no such event is set.
    if (askFirst && !canRename.isEmpty()) {
        CObject* target = findObjectInternal(getStringAttribute(CString("editbox-can-rename-target")));
        if (target != nullptr)
            if (const long error = target->runEvent(canRename))
                return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    // Kept for the layout pass, where doShowEditBox reads it. A negative paragraph, as
    // onEditBoxTimer passes, stands for whichever paragraph is selected at that later moment.
    editBoxParagraph = paragraph;
    isEditBoxPending = true;
    flagLayoutUpdate();
    return 0;
}

CString CTextView::formatLength(double value)
{
    // Infinity and NaN would print as words, which are no lengths, so they become 0.
    if (!std::isfinite(value))
        value = 0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    CString text(buffer);
    int end = text.getLength();
    // Takes off trailing zeros and then a bare point: 12.5 prints as "12.5000" and ends as "12.5",
    // 3 goes from "3.0000" to "3." to "3". The zeros of a whole number such as 100 are kept,
    // because the loop stops at the point. A tiny negative value prints as "-0.0000" and ends as
    // "-0", which the last line turns into "0".
    while (end > 0 && text[end - 1] == '0')
        --end;
    if (end > 0 && text[end - 1] == '.')
        --end;
    text = text.substr(0, end);
    return text == "-0" ? CString("0") : text;
}

CString CTextView::trimBlanks(const CString& text)
{
    int from = 0, to = text.getLength();
    // The second loop stops at from, so a text of blanks alone gives an empty string and not a
    // negative length.
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return text.substr(from, to - from);
}

long CTextView::doShowEditBox()
{
    // Any earlier box goes first, since editBoxName holds one name. hideEditBox also sets
    // editedParagraph to -1, which is why that member is set after this call.
    hideEditBox();
    const int p = editBoxParagraph >= 0 ? editBoxParagraph : editor->selectedParagraph;
    scrollParagraph = p;
    // Scrolled before the box is placed. The argument 0 makes the scroll happen even for a
    // paragraph at the very top, which a nonzero argument would leave alone.
    if (const long error = doScrollToParagraph(0))
        return LUMO_ERROR_PASS(error, getFullName());
    // From here on draw leaves out this paragraph's text and arrow, so that they do not show along
    // with the box.
    editedParagraph = p;

    CAttributeMap attrs;
    auto text = [&](const char* name, const CString& value) { attrs[CString(name)].assignString(value); };
    auto own = [this](const char* name) { return getStringAttribute(CString(name)); };
    text("accept-chars", own("accept-chars"));
    const CString keyboard = own("virtual-keyboard-tag");
    text("virtual-keyboard-tag", keyboard.isEmpty() ? CString("ui:virtual-keyboard") : keyboard);
    attrs[CString("max-paragraph-length")] = maxParagraphLength;
    attrs[CString("paragraph-index")] = p;
    text("placement", own("editbox-placement"));
    text("placement-match", getFullName());
    text("readout-placement", own("editbox-readout-placement"));
    text("readout-placement-match", getFullName());
    text("tab-group", own("tab-group"));
    text("text-alignment", own("editbox-text-alignment") == "inherit" ? own("text-alignment")
                                                                       : own("editbox-text-alignment"));
    text("text-alignment-v", own("editbox-text-alignment-v") == "inherit" ? own("text-alignment-v")
                                                                           : own("editbox-text-alignment-v"));
    // Lets a Tab pressed in the box find its way back to this view's tab group; see tabGroupOwner.
    text("temp-editbox-owner", getFullName());
    // The field edits the text as it reads, without the marks that keep a shown name's "[" from
    // being read as mark-up: the field takes every character literally. What a stored name holds
    // that shows otherwise is laid back in when the edit is taken.
    editedIndex = p;
    editedStored = editor->isLiteral ? getWholeText(p) : shownname::typed(getWholeText(p));
    editedShown = editedname::shown(editedStored);
    const CString& paragraph = editedShown;
    // An empty paragraph is given to the box as one space. The untouched text stays in
    // editedShown, and the stored form in editedStored is what the result is compared with.
    text("title", paragraph.isEmpty() ? CString(" ") : paragraph);
    attrs[CString("z-index")] = static_cast<int>(zIndex + EditBoxZOffset);
    const bool full = getBoolAttribute(CString("is-editbox-full"));
    text("width", full ? CString("100%") : CString("compact"));
    text("height", full ? CString("100%") : CString("compact"));
    if (!full) {
        double left = 0, top = 0, right = 0, bottom = 0;
        if (CViewArea* area = getViewArea())
            area->getInnerBorder(left, top, right, bottom);
        // Both in view units: the layout scales the outer border once more.
        text("outer-border", CString("L") + formatLength(left / scale()) + " T" +
                                 formatLength(paragraphAt(p).top / scale()));
    }
    CObject* box = nullptr;
    if (const long error = createChild(box, getStringAttribute(CString("editbox-popup-tag")), CString("temp-editbox"),
                                       false, nullptr, &attrs))
        return LUMO_ERROR_PASS(error, getFullName());
    // The name is kept rather than the pointer, so hideEditBox looks the box up again and copes
    // with one that has already gone.
    editBoxName = box->getFullName();
    const CString readout = editBoxName + ".readout";
    if (auto* field = dynamic_cast<CTextView*>(findObjectInternal(readout))) {
        // A name longer than the field's limit is laid in whole here. resetUntouched comes after
        // it, so that filling the field does not count as an edit by the user.
        if (const long error = field->takeWholeText(paragraph))
            return LUMO_ERROR_PASS(error, getFullName());
        field->editor->resetUntouched();
    }
    // Listening starts before the focus moves to the field, so a change sent as soon as the field
    // loses focus is heard.
    listenObject(readout, CString("editbox-text-changed"), CString("editbox-text-changed"));
    if (const long error = changeFocus(readout, true))
        return LUMO_ERROR_PASS(error, getFullName());
    clearHover();
    redrawAll();
    if (const long error = sendEvent(CString("editbox-shown"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CTextView::hideEditBox()
{
    // With no box open there is nothing to release, yet the members are still reset and
    // "editbox-hidden" is still sent. doShowEditBox therefore sends it before each new box as
    // well.
    if (!editBoxName.isEmpty()) {
        if (CObject* box = findObjectInternal(editBoxName)) {
            unlistenObject(editBoxName + ".readout", CString("editbox-text-changed"));
            box->releaseBridged();
        }
    }
    editBoxName = CString();
    editedParagraph = -1;
    redrawAll();
    // There is no result to return an error through, so it is written to the error output and the
    // box stays hidden.
    if (const long error = sendEvent(CString("editbox-hidden"), false))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

long CTextView::onEditBoxTextChanged(CAttributeMap& params)
{
    isDoubleClickHandled = true;
    // Closing the box leaves editedIndex and editedStored alone, and the comparison below still
    // needs them. It happens for a cancelled edit too.
    hideEditBox();
    if (paramBool(params, "is-cancelled"))
        return 0;
    // A view that opens its box on a click is edited as a single text, so the index in the event
    // is passed over and paragraph 0 is taken.
    const int index =
        isEditBoxOnDblClick || isEditBoxOnSingleClick ? 0 : paramInt(params, "paragraph-index", 0);
    // The text the name editor opened on, as stored.
    const CString stored = index == editedIndex ? editedStored
                           : editor->isLiteral  ? getWholeText(index)
                                                : shownname::typed(getWholeText(index));
    editedIndex = -1;
    const CString edited = paramString(params, "text");
    // Where the field saw no edit, when it says: of alike neighbours, the one the user deleted goes.
    const int head = paramInt(params, "untouched-head", editedname::Untouched);
    const int tail = paramInt(params, "untouched-tail", editedname::Untouched);
    // The same text apart from blanks at its ends changes nothing; a control character the field
    // showed as a space, deleted at an end, is a change.
    if (editedname::changesNothing(stored, edited, head, tail))
        return 0;
    // The edit laid over the name it opened on: what the user did not change keeps its
    // characters (and a stored name's bytes).
    CString name = editedname::merged(stored, edited, head, tail);
    // A name that would show as nothing (its control characters show as spaces) is no name.
    if (editedname::showsBlank(name))
        name = trimBlanks(getStringAttribute(CString("editbox-empty-value")));
    // Checked again, because the merge or the value for an empty name may have led back to the
    // stored text. No change is announced then.
    if (name == stored)
        return 0;
    // Taken literally; a row of mark-up holds it as a shown name, each "[" with its mark, on one
    // line and cut where names are held for showing. The rename reads the whole.
    editor->changeParagraph(index, editor->isLiteral ? name : shownname::of(name, presetname::MostShown));
    // Remembered after changeParagraph, because wholeRow has to be the row as the editor now holds
    // it. getWholeText compares the two to tell whether the whole text still belongs to the row.
    wholeIndex = index;
    wholeRow = paragraphText(index);
    wholeText = editor->isLiteral ? name : shownname::marked(name);
    if (const long error = updateCompactSize())
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = handleTextChange())
        return LUMO_ERROR_PASS(error, getFullName());
    redrawAll();
    if (const long error = redrawScrollers())
        return LUMO_ERROR_PASS(error, getFullName());
    // The event carries the index and not the text. It is sent last, when the editor, the whole
    // text and the sizes already agree.
    CAttributeMap out;
    out[CString("paragraph-index")] = index;
    if (const long error = sendEvent(CString("paragraph-text-changed"), out, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CTextView::setWholeText(int index, const CString& row, const CString& whole)
{
    // Held as the row holds its text: without a disabled prefix.
    const int prefix = CTextWrapper::DisabledPrefix.getLength();
    const bool disabled = editor->isDisabledText(row);
    wholeIndex = index;
    // The row and the whole text lose the prefix separately: the whole text may come without one
    // although the row has it, and then nothing must be cut from it.
    wholeRow = disabled ? row.substr(prefix) : row;
    wholeText = disabled && editor->isDisabledText(whole) ? whole.substr(prefix) : whole;
}

CString CTextView::getWholeText(int index)
{
    const CString row = paragraphText(index);
    // The whole text counts while its row is unchanged. If a row "Long na..." stands for "Long
    // name" and the row is later set to something else, the comparison fails and the new row is
    // returned.
    return index >= 0 && index == wholeIndex && row == wholeRow ? wholeText : row;
}

long CTextView::takeWholeText(const CString& text)
{
    const int length = editor->limitedLength(text);
    // Nothing to do without a limit, or when the text fits: the title attribute has already given
    // the field the text.
    if (maxParagraphLength <= 0 || length <= maxParagraphLength || editor->getParagraphCount() < 1)
        return 0;
    // Splits one limit into two. With a limit of 64 and a name of 100, typedLengthLimit becomes 64
    // and maxParagraphLength 100, so the editor can hold the name it was opened on. The limit must
    // be raised before changeParagraph.
    editor->typedLengthLimit = maxParagraphLength;
    editor->maxParagraphLength = length;
    editor->changeParagraph(0, text);
    if (const long error = updateCompactSize())
        return LUMO_ERROR_PASS(error, getFullName());
    redrawAll();
    return 0;
}

long CTextView::onEditBoxTimer()
{
    cancelClickEdit();
    if (const long error = showEditBox(-1, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CTextView::handleTextChange()
{
    if (const long error = sendEvent(CString("text-changed"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CTextView::onVirtualKeyboardPress(CAttributeMap& params)
{
    const CString key = paramString(params, "key");
    if (key.isEmpty())
        return 0;
    CObject* capsButton = findObjectInternal(paramString(params, "caps-button"));
    // An empty name must not pick a button, whatever the lookup gave for it, so the result is
    // dropped.
    if (paramString(params, "caps-button").isEmpty())
        capsButton = nullptr;
    const bool caps = capsButton != nullptr && capsButton->getBoolAttribute(CString("is-active"));
    int code = 0;
    bool typed = false;
    if (key == "OK")
        code = CTextEditor::KeyReturn;
    else if (key == "Cancel")
        code = CTextEditor::KeyEscape;
    else if (key == "Bkspace")
        code = CTextEditor::KeyBackspace;
    else if (key == "Tab")
        code = CTextEditor::KeyTab;
    else if (key == "CAPS") {
        // A keyboard without a caps button has no caps state to switch.
        if (capsButton == nullptr)
            return 0;
        // The caps state lives in the button's own "is-active" attribute. The press switches it
        // and sends no key.
        if (const long error = capsButton->setAttribute(CString("is-active"), CString(caps ? "false" : "true"), true))
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    } else {
        // Other keys are taken by their first character. Capital letters become small while caps
        // is off: "Q" is 81, and 81 + 32 gives 113, the code of "q". Digits and signs stay as they
        // are.
        code = key[0];
        if (code >= 'A' && code <= 'Z' && !caps)
            code += 32;
        typed = true;
    }
    CAttributeMap press;
    // All three flags are sent outright, so onKeyPress treats the press like one from a real
    // keyboard and tells "Bkspace" from a typed letter without looking at the code.
    press[CString("is-ctrl")].assignBool(false);
    press[CString("is-shift")].assignBool(false);
    press[CString("is-character")].assignBool(typed);
    press[CString("keycode")] = code;
    if (const long error = runEvent(CString("key-press"), press))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CTextView::onCopy()
{
    // Copies the whole text, not the part the user had selected; the selection is reset
    // afterwards.
    editor->selectAll(false);
    editor->copyToClipboard();
    editor->resetSelection(true);
    return 0;
}

long CTextView::onPaste()
{
    // Puts the editor in its focused state with everything selected, so that the pasted text
    // replaces the old. handleBlur ends that state again; the view's own isFocused and the
    // window's focus are not touched.
    editor->handleFocus(true, true);
    editor->clearSelection(true);
    editor->pasteFromClipboard();
    editor->handleBlur();
    if (const long error = handleTextChange())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CTextView::onCursorTimer()
{
    editor->handleCursorTimer();
    return 0;
}

} // namespace lumo
