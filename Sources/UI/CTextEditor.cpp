/*
 * Edits wrapped paragraphs by key, mouse and clipboard, with undo. A cursor holds the top of its
 * line and a text index, not a pointer, so getCursorLine looks the line up at each use and gives
 * null once the text has left the cursor behind. Edits note their range, change the paragraph, and
 * then place the cursor anew from paragraph and offset. handleInput takes the undo snapshot before
 * the text changes and resets the selection afterwards, because the selection's ends are cursors
 * too and go stale in the same way.
 */
#include "CTextEditor.h"

#include "CClipboard.h"
#include "CTextEditorOwner.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumo {

CTextEditor::CTextEditor(CTextEditorOwner* owner, double uiScale) : CTextWrapper(owner, uiScale) {}

namespace {

// The first item whose text index lies after index (the count when none does).
int firstIndexAfter(const CArray<CCharacter>& items, int index)
{
    int lo = 0;
    int hi = items.getCount();
    // Entries before lo lie at or before index, those from hi on lie after it. With text indices 0
    // 1 2 5, index 2 gives 3 and index 5 gives 4, the count.
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (items[mid].textIndex > index)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

} // namespace

// k runs from 0 to the number of characters; the last value gives the place behind the final
// character.
double CTextEditor::penAt(const CLine& line, int k)
{
    return line.x + line.advances[k];
}

// ---- Focus, blink ----

void CTextEditor::handleFocus(bool selectAllText, bool selectAllOnRelease)
{
    // Ends the run, so that the first character typed after gaining focus takes a snapshot.
    isTypingRun = false;
    isCursorShown = true;
    // Makes the next timer tick pass without a change, so the cursor is not hidden right after it
    // appears.
    isBlinkHeld = true;
    isCancelled = false;
    redrawCursor(cursor);
    if (selectAllText && !isReadOnly) {
        // While this is set, a press selects everything again and a drag changes nothing, so the
        // click that gave the focus does not destroy the selection. The release clears it.
        isSelectAllOnRelease = selectAllOnRelease;
        selectAll(true);
    }
}

void CTextEditor::handleBlur()
{
    isCursorShown = false;
    isBlinkHeld = false;
    // Must come before the cursor is replaced, as the area to repaint is found from its old place.
    redrawCursor(cursor);
    cursor = CCursor();
    resetSelection(true);
}

void CTextEditor::handleCursorTimer()
{
    if (isBlinkHeld) {
        isBlinkHeld = false;
        return;
    }
    isCursorShown = !isCursorShown;
    redrawCursor(cursor);
}

// ---- Keys ----

void CTextEditor::handleKeyPress(int key, bool command, bool shift, bool& done)
{
    handleInput(key, isCharacterKey(key), command, shift, done);
}

void CTextEditor::handleTypedCharacter(int character)
{
    // The result is dropped: a character returns from handleInput before the switch over keys,
    // where Escape alone sets done.
    bool done = false;
    handleInput(character, true, false, false, done);
}

// Characters are handled first and return. In the switch over keys, editing keys return on their
// own, while cursor keys set extends and break, so that the end of the method either stretches the
// selection to the new cursor or collapses it there.
void CTextEditor::handleInput(int key, bool character, bool command, bool shift, bool& done)
{
    isCursorShown = true;
    isBlinkHeld = true;
    done = false;
    if (isReadOnly)
        return;
    // What the window layer says was typed is typed whatever its code (a private-use character
    // too); its function keys come as keys, which type nothing.
    if (key < 0 || (character && !isCharAccepted(key)))
        return;
    const CLine* line = getCursorLine(cursor);
    if (line == nullptr)
        return;
    // Undo goes roughly by words: typing "ab cd" takes one snapshot before the "a", as no run is
    // on, and one before the blank.
    if (character) {
        if (selectionStart == selectionEnd)
            resetSelection(false);
        // Typing over a selection (a name editor opens on its name selected) can be undone.
        if (key == ' ' || hasSelection() || !isTypingRun)
            makeUndoSnapshot();
        // Measured while the selection still exists; after the next line the old length is gone.
        const int before = replacedLength();
        clearSelection(false);
        insertTyped(key, before);
        resetSelection(true);
        isTypingRun = true;
        return;
    }
    // Any key that is not a character ends the run, so typing after a cursor move can be undone by
    // itself.
    isTypingRun = false;
    if (key == KeyUndo) {
        undo();
        return;
    }
    if (key == KeyRedo) {
        redo();
        return;
    }
    // An empty selection is brought to the cursor before the cursor moves, so a shifted move
    // selects from where it stood.
    if (selectionStart == selectionEnd)
        resetSelection(false);

    bool extends = false;
    switch (key) {
    case KeyEscape:
        isCancelled = true;
        done = true;
        resetSelection(true);
        return;
    case KeyForwardDelete:
    case KeyBackspace: {
        // Taken once for both branches, which is why clearSelection is told not to take another.
        makeUndoSnapshot();
        const int direction = key == KeyForwardDelete ? 1 : -1;
        if (hasSelection())
            clearSelection(false);
        else
            deleteAtCursor(cursor, command ? getNearestSpacePos(cursor, direction) : direction);
        return;
    }
    case KeyTab:
        // Takes its snapshot even when nothing is selected, so it covers the insertion below as
        // well.
        clearSelection(true);
        insertAtCursor(CString("    "), true);
        resetSelection(true);
        return;
    case KeyReturn:
        clearSelection(true);
        // With command the break stays inside the paragraph as a line feed; without it the
        // paragraph is split in two.
        if (command)
            insertAtCursor('\n', true);
        else
            insertNewParagraphAtCursor();
        resetSelection(true);
        return;
    case KeyHome:
    case KeyEnd: {
        CLine* target = getCursorLine(cursor);
        // The huge counts are cut to the first and last line by getSiblingLine.
        if (command)
            target = getSiblingLine(target, key == KeyHome ? -0x7FFFFFFF : 0x7FFFFFFF);
        getNearestCursor(key == KeyHome ? 0 : lineEndX(), target, cursor, true, true);
        extends = true;
        break;
    }
    case KeyPageUp:
    case KeyPageDown:
    case KeyUp:
    case KeyDown: {
        const int lines = key == KeyPageUp || key == KeyPageDown ? PageLines : 1;
        const bool down = key == KeyPageDown || key == KeyDown;
        moveVertically(down ? lines : -lines, down);
        extends = true;
        break;
    }
    case KeyLeft:
    case KeyRight: {
        const int direction = key == KeyRight ? 1 : -1;
        const int step = command ? getNearestSpacePos(cursor, direction) : direction;
        const int paragraph = getCursorLine(cursor)->paragraph;
        // The offset may leave the paragraph: Left at position 0 asks for -1, which becomes the
        // end of the paragraph before. Moving left searches backward, so the cursor does not jump
        // forward again over characters that are not shown.
        getCursorFromOffset(paragraph, cursor.pos + step, cursor, true, true, key == KeyLeft);
        extends = true;
        break;
    }
    case KeySelectAll:
        selectAll(true);
        return;
    case KeyCut:
        // Has to run before the selection is cleared, as it copies what is selected.
        copyToClipboard();
        clearSelection(true);
        return;
    case KeyCopy:
        copyToClipboard();
        return;
    case KeyPaste: {
        const int before = replacedLength();
        clearSelection(true);
        pasteFromClipboard(before);
        if (owner != nullptr)
            owner->redrawAll();
        return;
    }
    default:
        return;
    }
    // Only cursor moves get here. With shift the selection's start stays put and its end follows
    // the cursor.
    if (extends && shift)
        setSelectionEnd(cursor);
    else
        resetSelection(true);
}

double CTextEditor::lineEndX() const
{
    // An unwrapped line runs on past the view's width: its end lies beyond any width.
    return isWrapped ? wrapWidth : std::numeric_limits<double>::infinity();
}

void CTextEditor::moveVertically(int lines, bool down)
{
    CLine* line = getCursorLine(cursor);
    // By place in the whole text: lines away from what is shown may not be laid out, so a line
    // without neighbours is not yet the first or the last.
    const int index = getLineIndex(line);
    // Up on the first line goes to its start, and down on the last line to its end. A page step
    // that overshoots from another line stops on the outermost line in the same column; the next
    // one then goes to its start or end.
    if (!down && index == 0) {
        getNearestCursor(0, line, cursor, true, true);
        return;
    }
    if (down && index == getLineCount() - 1) {
        getNearestCursor(lineEndX(), line, cursor, true, true);
        return;
    }
    // preferredX is passed on but not replaced, so moving through a short line and on to a long
    // one returns to the old column.
    getNearestCursor(cursor.preferredX, getSiblingLine(line, lines), cursor, true, false);
}

// ---- Mouse ----

void CTextEditor::handleMousePress(double x, double y, bool doubleClick)
{
    isTypingRun = false;
    // This also covers a place without a line, so getLineAt below finds one for the same height.
    if (isPositionDisabled(x, y))
        return;
    if (!isReadOnly) {
        if (doubleClick)
            selectAll(true);
        else {
            getNearestCursor(x, getLineAt(y, false), cursor, true, true);
            resetSelection(true);
        }
    }
    if (isSelectAllOnRelease)
        selectAll(true);
}

void CTextEditor::handleMouseMove(double x, double y, bool buttonDown)
{
    const bool inside = x >= 0 && x <= wrapWidth;
    const CLine* line = inside ? getLineAt(y, false) : nullptr;
    if (isParagraphHoverable) {
        // Disabled paragraphs and places off the text count as no paragraph, -1, which
        // redrawParagraph ignores.
        const int paragraph = line != nullptr && !paragraphs[line->paragraph].isDisabled ? line->paragraph : -1;
        if (paragraph != hoveredParagraph) {
            const int old = hoveredParagraph;
            hoveredParagraph = paragraph;
            redrawParagraph(old);
            redrawParagraph(paragraph);
        }
    }
    if (!buttonDown || isSelectAllOnRelease)
        return;
    // The redraws above may have laid the text out again.
    line = inside ? getLineAt(y, false) : nullptr;
    // Only the end of the selection follows the drag; the cursor stays where it was pressed. Off
    // the text the copy gets no line, and the selection is left as it was.
    CCursor end = selectionEnd;
    getNearestCursor(x, line, end, false, false);
    if (getCursorLine(end) != nullptr)
        setSelectionEnd(end);
}

void CTextEditor::handleMouseRelease(double x, double y)
{
    if (isPositionDisabled(x, y))
        return;
    // The check above has ruled out a null line.
    selectParagraph(getLineAt(y, false)->paragraph);
    if (isSelectAllOnRelease) {
        isSelectAllOnRelease = false;
        selectAll(true);
    }
}

bool CTextEditor::isPositionDisabled(double, double y)
{
    // A place without a line counts as disabled, which lets callers use the line at that height
    // after one check.
    const CLine* line = getLineAt(y, false);
    return line == nullptr || paragraphs[line->paragraph].isDisabled;
}

int CTextEditor::getHoveredParagraph()
{
    // The layout may have changed the number of paragraphs, so an index past the end is forgotten
    // instead of returned.
    update();
    if (hoveredParagraph < paragraphs.getCount())
        return hoveredParagraph;
    hoveredParagraph = -1;
    return -1;
}

// Returns true only when the selected paragraph changes. A disabled one cannot be chosen: the
// present choice stays, or becomes -1 if it is disabled itself. With 1 selected and enabled,
// asking for a disabled 3 therefore returns false.
bool CTextEditor::selectParagraph(int index)
{
    const auto disabled = [this](int i) { return i >= 0 && i < paragraphs.getCount() && paragraphs[i].isDisabled; };
    if (disabled(index))
        index = disabled(selectedParagraph) ? -1 : selectedParagraph;
    if (!isParagraphSelectable || index == selectedParagraph)
        return false;
    redrawParagraph(selectedParagraph);
    selectedParagraph = index;
    redrawParagraph(selectedParagraph);
    return true;
}

void CTextEditor::setAcceptChars(const CString& characters)
{
    // Builds a table indexed by character code, as long as the highest code plus one: "ac" gives
    // 100 entries with 97 and 99 set. An empty list leaves the table empty, which isCharAccepted
    // reads as no restriction.
    acceptChars.clear();
    int length = 0;
    for (int i = 0; i < characters.getLength(); ++i)
        if (characters[i] >= 0 && characters[i] + 1 > length)
            length = characters[i] + 1;
    acceptChars.setItemCount(length);
    for (int i = 0; i < length; ++i)
        acceptChars[i] = false;
    for (int i = 0; i < characters.getLength(); ++i)
        if (characters[i] >= 0)
            acceptChars[characters[i]] = true;
}

bool CTextEditor::isCharAccepted(int code) const
{
    if (acceptChars.isEmpty())
        return true;
    return code >= 0 && code < acceptChars.getCount() && acceptChars[code];
}

void CTextEditor::updateCursor()
{
    // The paragraph is that of the line found at the cursor's stored top; its position is then
    // placed anew, so that top, x and preferred x fit the present layout. A cursor without a line
    // is left alone.
    if (const CLine* line = getCursorLine(cursor))
        getCursorFromOffset(line->paragraph, cursor.pos, cursor, true, true, false);
}

// ---- Editing ----

void CTextEditor::selectAll(bool moveCursor)
{
    update();
    if (moveCursor) {
        // The end of the first line: the line at height 0 unless the text is centred away from it.
        const CCursor old = cursor;
        getNearestCursor(9999, getLineByIndex(0), cursor, false, false);
        if (cursor != old) {
            redrawCursor(old);
            redrawCursor(cursor);
            cursor.preferredX = cursor.x;
            resetSelection(true);
        }
    }
    // With no paragraphs this is -1, which getTruePosition turns into paragraph 0, position 0;
    // both ends then have no line and nothing is selected.
    const int last = paragraphs.getCount() - 1;
    getCursorFromOffset(0, 0, selectionStart, false, false, false);
    getCursorFromOffset(last, last >= 0 ? paragraphs[last].text.getLength() : 0, selectionEnd, false, false, false);
    updateSelectedArea();
    redrawSelection();
}

void CTextEditor::clearSelection(bool snapshot)
{
    if (snapshot)
        makeUndoSnapshot();
    // The old area is repainted before its rectangles are lost in updateSelectedArea.
    redrawSelection();
    int paragraphA, posA, paragraphB, posB;
    if (getOrderedSelection(paragraphA, posA, paragraphB, posB)) {
        int paragraph, pos;
        deletePortion(paragraphA, posA, paragraphB, posB, paragraph, pos);
        getCursorFromOffset(paragraph, pos, cursor, true, true, false);
    }
    selectionStart = cursor;
    selectionEnd = cursor;
    updateSelectedArea();
}

void CTextEditor::deleteAtCursor(CCursor& at, int count)
{
    const CLine* line = getCursorLine(at);
    if (count == 0 || line == nullptr)
        return;
    // Kept as a number, because the deletion may do away with the line. The count may cross a
    // paragraph's edge: Backspace at position 0 of paragraph 2 gives the range from the end of
    // paragraph 1, so the two are joined.
    const int paragraph = line->paragraph;
    int outParagraph, outPos;
    deletePortion(paragraph, at.pos, paragraph, at.pos + count, outParagraph, outPos);
    getCursorFromOffset(outParagraph, outPos, at, true, true, false);
    resetSelection(true);
}

void CTextEditor::deletePortion(int paragraphA, int posA, int paragraphB, int posB, int& outParagraph, int& outPos)
{
    // Puts the ends in order and inside the text. With "abc" and "def", the range from (0, 2) to
    // (1, 1) leaves "ab" + "ef" in paragraph 0, removes paragraph 1 and reports (0, 2).
    normalizeRange(paragraphA, posA, paragraphB, posB);
    outParagraph = paragraphA;
    outPos = posA;
    if (paragraphs.isEmpty())
        return;
    // The first paragraph gives its text with any disabled prefix, so it keeps its state; the last
    // one adds only its plain text, or the prefix would end up in the middle.
    const CString joined = getGivenText(paragraphA).substr(0, getGivenPos(paragraphA, posA)) +
                           paragraphs[paragraphB].text.substr(posB);
    // Has to come before the change, as noteEdit measures the old text.
    noteEdit(paragraphA, posA, paragraphA == paragraphB ? posB : UntouchedAll);
    redrawCursor(cursor);
    redrawParagraph(paragraphA);
    // From the last one down, so that the indices still to be deleted stay right.
    for (int i = paragraphB; i > paragraphA; --i) {
        redrawParagraph(i);
        deleteParagraph(i);
    }
    changeParagraph(paragraphA, joined);
    redrawParagraph(paragraphA);
}

void CTextEditor::noteEdit(int paragraph, int from, int to)
{
    // Only the first paragraph is followed; an edit elsewhere, or one that joins or splits
    // paragraphs, may have moved anything.
    const int length = paragraphs.isEmpty() ? 0 : paragraphs[0].text.getLength();
    if (paragraph != 0 || to > length || from < 0 || from > to || paragraphs[0].isDisabled) {
        untouchedHead = untouchedTail = 0;
        return;
    }
    // Both counts only shrink here. From 10 and 10 in a text of 10 characters, an edit of
    // positions 3 to 5 leaves a head of 3 and a tail of 5.
    untouchedHead = std::min(untouchedHead, from);
    untouchedTail = std::min(untouchedTail, length - to);
}

void CTextEditor::insertAtCursor(int character, bool advance)
{
    CString text;
    text += character;
    insertAtCursor(text, advance);
}

void CTextEditor::insertAtCursor(const CString& text, bool advance)
{
    insertAtCursor(text, advance, 0);
}

void CTextEditor::insertTyped(int character, int replaced)
{
    CString text;
    text += character;
    insertAtCursor(text, true, replaced);
}

int CTextEditor::replacedLength()
{
    // Without a selection nothing is replaced, and 0 leaves the limits as they are.
    if (!hasSelection())
        return 0;
    const CLine* line = getCursorLine(cursor);
    return line != nullptr ? limitedLength(paragraphs[line->paragraph].text) : 0;
}

void CTextEditor::insertAtCursor(const CString& text, bool advance, int replaced)
{
    const CLine* line = getCursorLine(cursor);
    if (line == nullptr)
        return;
    const int paragraph = line->paragraph;
    const CString& stored = paragraphs[paragraph].text;
    const int length = stored.getLength();
    // Counted only under a limit: typing into an unlimited text costs the same however long it is.
    // What is typed over a selection may fill the text up to the length it had before: a stored
    // name past the limit takes a letter typed over two, as it would take the deletion alone.
    int most = typedLengthLimit > 0 ? std::min(typedLengthLimit, maxParagraphLength) : maxParagraphLength;
    // With a limit of 8 and a stored name of 12, a letter typed over two finds 10 left. Raised to
    // 12, the limit leaves room for 2 and the letter goes in; at 8 the room would be -2.
    if (most > 0 && replaced > most)
        most = replaced;
    const int room = most > 0 ? most - limitedLength(stored) : UnlimitedLength - length;
    if (room <= 0)
        return;
    // The cut must use the same measure as the room: plain length without a paragraph limit,
    // limitedLength's count with one.
    const CString part = maxParagraphLength <= 0 ? (text.getLength() > room ? text.substr(0, room) : text)
                         : limitedLength(text) > room ? firstCharacters(text, room)
                                                      : text;
    const int pos = cursor.pos < 0 ? 0 : cursor.pos > length ? length : cursor.pos;
    noteEdit(paragraph, pos, pos);
    redrawParagraph(paragraph);
    // Typing at the end adds to the text rather than rebuilding it, and to the snapshots' text.
    if (pos == length) {
        // Asked before the append, which changes the revision.
        const bool shared = areSharedTextsCurrent();
        if (appendToParagraph(paragraph, part) && shared) {
            // The shared text may grow in place because each snapshot also holds the length it had
            // when taken. Marking it current again spares the next snapshot a copy of the whole
            // text.
            appendText(sharedTexts[paragraph]->text, part);
            sharedRevision = textRevision;
        }
    } else {
        CString changed = getGivenText(paragraph);
        changed.replace(getGivenPos(paragraph, pos), 0, part);
        changeParagraph(paragraph, changed);
    }
    redrawParagraph(paragraph);
    getCursorFromOffset(paragraph, pos + (advance ? part.getLength() : 0), cursor, true, true, false);
}

void CTextEditor::insertNewParagraphAtCursor()
{
    const CLine* line = getCursorLine(cursor);
    if (line == nullptr)
        return;
    const int paragraph = line->paragraph;
    // A copy, since the insertion below changes the list that holds the text.
    const CString stored = paragraphs[paragraph].text;
    const int pos = cursor.pos < 0 ? 0 : cursor.pos > stored.getLength() ? stored.getLength() : cursor.pos;
    noteEdit(paragraph, 0, UntouchedAll);
    // Makes room for a second paragraph; both are then written, so "abcd" split at 1 becomes "a"
    // and "bcd".
    insertParagraph(paragraph, CString());
    changeParagraph(paragraph, stored.substr(0, pos));
    changeParagraph(paragraph + 1, stored.substr(pos));
    redrawParagraph(paragraph);
    redrawParagraph(paragraph + 1);
    getCursorFromOffset(paragraph + 1, 0, cursor, true, true, false);
}

// ---- Clipboard ----

void CTextEditor::copyToClipboard()
{
    int paragraphA, posA, paragraphB, posB;
    if (!getOrderedSelection(paragraphA, posA, paragraphB, posB))
        return;
    CString text;
    if (paragraphA == paragraphB)
        text = paragraphs[paragraphA].text.substr(posA, posB - posA);
    else
        for (int i = paragraphA; i <= paragraphB; ++i) {
            const CString& stored = paragraphs[i].text;
            CString part = i == paragraphA ? stored.substr(posA) : i == paragraphB ? stored.substr(0, posB) : stored;
            // Keeps a break inside a paragraph apart from the "\r\n" between paragraphs, so that a
            // paste can tell them apart.
            part.replace("\n", "[BR]");
            text += part;
            if (i < paragraphB)
                text += "\r\n";
        }
    CClipboard::setText(text);
}

void CTextEditor::pasteFromClipboard()
{
    pasteFromClipboard(0);
}

void CTextEditor::pasteFromClipboard(int replaced)
{
    CString text;
    CClipboard::getText(text);
    // Line feeds pass the filter too: an accept list without them makes the pasted lines run
    // together.
    CString kept;
    for (int i = 0; i < text.getLength(); ++i)
        // A carriage return never makes a line of its own, so it goes before the split.
        if (text[i] != '\r' && isCharAccepted(text[i]))
            kept += text[i];
    CStructArray<CString> parts;
    kept.split(parts, '\n', true, true);
    for (int i = 0; i < parts.getCount(); ++i) {
        // A literal text takes "[BR]" as the four letters it would be typed as.
        if (!isLiteral)
            parts[i].replace("[BR]", "\n");
        insertAtCursor(parts[i], true, replaced);
        // A paragraph is opened between parts, not after the last: "a\r\nb" puts "a" at the cursor
        // and "b" at the start of a new paragraph.
        if (i + 1 < parts.getCount())
            insertNewParagraphAtCursor();
    }
    resetSelection(true);
}

// ---- Undo ----

void CTextEditor::makeUndoSnapshot()
{
    const int lineIndex = getLineIndex(getCursorLine(cursor));
    if (!areSharedTextsCurrent()) {
        // New texts are made instead of rewriting the old ones, which earlier snapshots were
        // given.
        sharedTexts.clear();
        for (int i = 0; i < paragraphs.getCount(); ++i)
            sharedTexts.add(CPtrKeeperRef<CUndoText::CShared*>(new CUndoText::CShared{0, getGivenText(i)}));
        sharedRevision = textRevision;
    }
    ++historyPos;
    // Drops what could still be redone. With four snapshots and historyPos 1, the position becomes
    // 2, items 0 and 1 stay and the new one is item 2.
    history.setItemCount(historyPos);
    CUndoItem& item = history.add();
    item.cursor = cursor;
    item.lineIndex = lineIndex;
    item.untouchedHead = untouchedHead;
    item.untouchedTail = untouchedTail;
    for (int i = 0; i < paragraphs.getCount(); ++i)
        item.texts.add(CUndoText(sharedTexts[i].get(), sharedTexts[i]->text.getLength()));
}

bool CTextEditor::areSharedTextsCurrent() const
{
    return sharedRevision == textRevision && sharedTexts.getCount() == paragraphs.getCount();
}

// Between calls the text shown after an undo is the item at historyPos + 1. Typing "ab" into an
// empty text leaves one snapshot and historyPos 0; undo files "ab" as item 1, restores item 0 and
// leaves -1, and redo then restores item 1.
void CTextEditor::undo()
{
    if (historyPos < 0)
        return;
    // The edits after the newest snapshot become a snapshot of their own, so redo brings them
    // back; a newest snapshot that holds the text as it is would make this undo show nothing.
    if (historyPos == history.getCount() - 1) {
        const CUndoItem& newest = history[historyPos];
        bool same = newest.texts.getCount() == paragraphs.getCount();
        for (int i = 0; same && i < paragraphs.getCount(); ++i)
            same = newest.texts[i].equals(getGivenText(i));
        if (!same)
            makeUndoSnapshot();
        --historyPos;
        if (historyPos < 0)
            return;
    }
    restoreHistoryState(history[historyPos]);
    --historyPos;
}

void CTextEditor::redo()
{
    // The text shown is history[historyPos + 1]; redo goes to the one after it.
    if (historyPos + 2 > history.getCount() - 1)
        return;
    ++historyPos;
    restoreHistoryState(history[historyPos + 1]);
}

void CTextEditor::restoreHistoryState(const CUndoItem& item)
{
    // The item may be one of the history's own, which nothing below changes.
    clearParagraphs();
    // The snapshots hold the text with its disabled prefix, so disabled paragraphs come back as
    // such.
    for (int i = 0; i < item.texts.getCount(); ++i)
        addParagraph(item.texts[i].get());
    update();
    // The text is the snapshot's again, and so is what no edit had reached of it.
    untouchedHead = item.untouchedHead;
    untouchedTail = item.untouchedTail;
    cursor = item.cursor;
    // Found by index and not by the saved top, which may belong to another layout.
    CLine* line = item.lineIndex >= 0 ? getLineByIndex(std::min(item.lineIndex, getLineCount() - 1)) : nullptr;
    cursor.top = line != nullptr ? line->top : NoLine;
    if (line != nullptr && cursor.pos > getDisplayedLength(line->paragraph)) {
        // Laid out differently than when it was taken: the end of the line's paragraph.
        const double preferred = cursor.preferredX;
        getCursorFromOffset(line->paragraph, getDisplayedLength(line->paragraph), cursor, false, false, false);
        cursor.preferredX = preferred;
    }
    resetSelection(false);
    if (owner != nullptr)
        owner->redrawAll();
}

// ---- Positioning ----

CLine* CTextEditor::getLineAt(double y, bool includeSeparators)
{
    update();
    CLine* line = nullptr;
    // A text of one line takes a click at any height.
    if (getLineCount() == 1)
        line = getLineByIndex(0);
    else if (y >= 0 && getLineCount() > 0) {
        ensureLaidOutAt(y);
        const auto* node = lineMap.findNodeEqualOrSmaller(y);
        CLine* candidate = node != nullptr ? node->value : nullptr;
        // The node found is merely the nearest line above; in a gap or below the text the height
        // test refuses it.
        if (candidate != nullptr && y >= candidate->top && y <= candidate->top + candidate->height)
            line = candidate;
    }
    if (line != nullptr && !includeSeparators && !isLiteral && paragraphs[line->paragraph].text == SeparatorLine)
        return nullptr;
    return line;
}

CLine* CTextEditor::getCursorLine(const CCursor& at)
{
    update();
    // -1 marks a cursor without a line, even where centred text puts a line's top there.
    if (at.top == NoLine)
        return nullptr;
    // Matches the top exactly, so a cursor's top has to be copied from a line and not computed.
    const auto* node = lineMap.findNode(at.top);
    if (node == nullptr) {
        // Its paragraph may have left the laid-out part since.
        ensureLaidOutAt(at.top);
        node = lineMap.findNode(at.top);
    }
    // A cursor left behind by changes to the text, beyond its line's paragraph, has no line.
    if (node == nullptr || at.pos < 0 || at.pos > getDisplayedLength(node->value->paragraph))
        return nullptr;
    return node->value;
}

void CTextEditor::getNearestCursor(double x, const CLine* line, CCursor& out, bool redraw, bool setPreferredX)
{
    const CCursor old = out;
    out.top = line != nullptr ? line->top : NoLine;
    out.pos = 0;
    out.x = 0;
    if (line != nullptr) {
        const CArray<CCharacter>& items = line->characters;
        const int count = items.getCount();
        double pen = penAt(*line, 0);
        // Used when x lies beyond the last character; a line without characters gives its own
        // start.
        int pos = count > 0 ? items[count - 1].textIndex + 1 : line->startIndex;
        for (int k = 0; k < count; ++k) {
            // Picks the nearer edge. With three characters 10 wide from 0, x = 14 gives the second
            // character at 10, while x = 16 passes its middle and gives the third at 20.
            if (pen + items[k].width / 2 > x) {
                pos = items[k].textIndex;
                break;
            }
            pen = penAt(*line, k + 1);
            if (pen > x) {
                pos = k + 1 < count ? items[k + 1].textIndex : items[k].textIndex + 1;
                break;
            }
        }
        out.pos = pos;
        out.x = std::fmax(pen, 0);
    }
    if (setPreferredX)
        out.preferredX = out.x;
    if (redraw) {
        redrawCursor(old);
        redrawCursor(out);
    }
}

void CTextEditor::getCursorFromOffset(int paragraph, int position, CCursor& out, bool redraw, bool setPreferredX,
                                      bool backward)
{
    getTruePosition(paragraph, position);
    update();
    const CCursor old = out;
    const CLine* found = nullptr;
    double pen = 0;
    if (paragraph < paragraphs.getCount()) {
        ensureLaidOut(paragraph);
        // The position's line is the last one starting at or before it.
        const CParagraph& p = paragraphs[paragraph];
        for (int k = 0; k < p.lines.getCount() && position >= p.lines[k].startIndex; ++k)
            found = &p.lines[k];
    }
    if (found != nullptr) {
        // Forward, the first character at or after the position takes it. Backward, the first
        // one followed by a character after the position; the line's last one only when it is
        // not before the position, so that the end of a line stays a place of its own. Indices
        // rise along a line, so both are found by halving.
        const CArray<CCharacter>& items = found->characters;
        const int count = items.getCount();
        // Where a line shows text indices 0 1 2 5, position 3 goes forward to 5 and backward to 2.
        // Position 6, behind the last character, stays 6 both ways.
        int k = firstIndexAfter(items, backward ? position : position - 1);
        if (backward) {
            if (k < count)
                k = k > 0 ? k - 1 : 0;
            else if (count > 0 && items[count - 1].textIndex == position)
                k = count - 1;
        }
        if (k < count)
            position = items[k].textIndex;
        pen = penAt(*found, k);
    }
    out.top = found != nullptr ? found->top : NoLine;
    out.pos = position;
    out.x = pen;
    if (setPreferredX)
        out.preferredX = out.x;
    if (redraw) {
        redrawCursor(old);
        redrawCursor(out);
    }
}

// Carries a position over paragraph edges, counting each break as one. With "abc" and "de", (0, 5)
// becomes (1, 1) and (1, -1) becomes (0, 3). Whatever lies beyond the text is cut to its start or
// end.
void CTextEditor::getTruePosition(int& paragraph, int& position)
{
    const int count = paragraphs.getCount();
    if (count == 0) {
        paragraph = 0;
        position = 0;
        return;
    }
    paragraph = paragraph < 0 ? 0 : paragraph >= count ? count - 1 : paragraph;
    while (position > paragraphs[paragraph].text.getLength()) {
        if (paragraph == count - 1) {
            position = paragraphs[paragraph].text.getLength();
            break;
        }
        position -= paragraphs[paragraph].text.getLength() + 1;
        ++paragraph;
    }
    while (position < 0) {
        if (paragraph == 0) {
            position = 0;
            break;
        }
        --paragraph;
        position += paragraphs[paragraph].text.getLength() + 1;
    }
}

void CTextEditor::normalizeRange(int& paragraphA, int& posA, int& paragraphB, int& posB)
{
    // Both ends are made true first, because (1, -1) really lies in paragraph 0 and would be
    // ordered wrongly as given.
    getTruePosition(paragraphA, posA);
    getTruePosition(paragraphB, posB);
    if (paragraphB < paragraphA || (paragraphB == paragraphA && posB < posA)) {
        std::swap(paragraphA, paragraphB);
        std::swap(posA, posB);
    }
}

// Returns a signed number of steps, not a position. In "hello world", from 11 backward it gives
// -5, the start of "world" at 6, and from 0 forward 5, the blank itself. At the edge of a
// paragraph without a blank on the way, it gives the steps to that edge.
int CTextEditor::getNearestSpacePos(const CCursor& from, int direction)
{
    const CLine* line = getCursorLine(from);
    if (direction == 0 || line == nullptr)
        return 0;
    direction = direction > 0 ? 1 : -1;
    int paragraph = line->paragraph;
    int pos = direction < 0 ? from.pos - 1 : from.pos;
    for (int count = direction;; count += direction) {
        pos += direction;
        getTruePosition(paragraph, pos);
        const CString& text = paragraphs[paragraph].text;
        if (direction < 0 && pos <= 0)
            return count - 1;
        if (direction > 0 && pos >= text.getLength() - 1)
            return count + 1;
        if (pos < text.getLength() && text[pos] == ' ')
            return count;
    }
}

CLine* CTextEditor::getSiblingLine(CLine* line, int count)
{
    const int index = getLineIndex(line);
    if (index < 0)
        return line;
    // Added in a wider type, as the counts used for the first and last line would overflow an int.
    const long long target = std::clamp(static_cast<long long>(index) + count, 0LL,
                                        static_cast<long long>(getLineCount()) - 1);
    CLine* sibling = getLineByIndex(static_cast<int>(target));
    return sibling != nullptr ? sibling : line;
}

// ---- Selection and redraw ----

bool CTextEditor::hasSelection()
{
    // An end left behind by a change of the text has no line, so a stale selection counts as none.
    return getCursorLine(selectionStart) != nullptr && getCursorLine(selectionEnd) != nullptr &&
           selectionStart != selectionEnd;
}

// The start is where selecting began and may lie after the end; the results are in text order.
// They are not set when this returns false.
bool CTextEditor::getOrderedSelection(int& paragraphA, int& posA, int& paragraphB, int& posB)
{
    if (!hasSelection())
        return false;
    paragraphA = getCursorLine(selectionStart)->paragraph;
    posA = selectionStart.pos;
    paragraphB = getCursorLine(selectionEnd)->paragraph;
    posB = selectionEnd.pos;
    normalizeRange(paragraphA, posA, paragraphB, posB);
    return true;
}

CString CTextEditor::getGivenText(int index) const
{
    // This is the form that addParagraph and changeParagraph are given, so a disabled paragraph
    // stays disabled; positions for it must go through getGivenPos.
    const CParagraph& p = paragraphs[index];
    return p.isDisabled ? DisabledPrefix + p.text : p.text;
}

int CTextEditor::getGivenPos(int index, int pos) const
{
    return paragraphs[index].isDisabled ? pos + DisabledPrefix.getLength() : pos;
}

void CTextEditor::resetSelection(bool redraw)
{
    // The old area is repainted before it is forgotten; false leaves that to the caller.
    if (redraw)
        redrawSelection();
    selectionStart = cursor;
    selectionEnd = cursor;
    updateSelectedArea();
    redrawSelection();
}

void CTextEditor::setSelectionEnd(const CCursor& end)
{
    // Drawn before and after, so a shrinking selection also clears the part it leaves.
    redrawSelection();
    selectionEnd = end;
    updateSelectedArea();
    redrawSelection();
}

void CTextEditor::updateSelectedArea()
{
    for (CRectangle& r : selectedArea)
        r = CRectangle(0, 0, 0, 0);
    if (isReadOnly || !hasSelection())
        return;
    const CCursor* first = &selectionStart;
    const CCursor* last = &selectionEnd;
    const CLine* lineA = getCursorLine(*first);
    const CLine* lineB = getCursorLine(*last);
    if (lineB->paragraph < lineA->paragraph || (lineB->paragraph == lineA->paragraph && last->pos < first->pos)) {
        std::swap(first, last);
        std::swap(lineA, lineB);
    }
    if (lineA == lineB) {
        selectedArea[0] = CRectangle(first->x, lineA->top, last->x - first->x + 1, lineA->height);
        return;
    }
    selectedArea[0] = CRectangle(first->x, lineA->top, wrapWidth - first->x, lineA->height);
    selectedArea[2] = CRectangle(0, lineB->top, last->x + 1, lineB->height);
    const double between = lineB->top - (lineA->top + lineA->height);
    if (between >= 0)
        selectedArea[1] = CRectangle(0, lineA->top + lineA->height, wrapWidth, between);
}

void CTextEditor::redraw(const CRectangle& area)
{
    if (owner == nullptr)
        return;
    owner->updateClipRegions();
    owner->redrawArea(area);
}

void CTextEditor::redrawCursor(const CCursor& at)
{
    // A cursor without a line repaints nothing.
    if (const CLine* line = getCursorLine(at))
        redraw(CRectangle(at.x, line->top, 2, line->height));
}

void CTextEditor::redrawParagraph(int index)
{
    if (index < 0 || index >= paragraphs.getCount())
        return;
    // Its place is enough: a paragraph out of view is not laid out for a redraw.
    update();
    const CParagraph& p = paragraphs[index];
    // Reaches 4 beyond the text on either side, hence the 8 added to the width.
    redraw(CRectangle(-4, p.top, wrapWidth + 8, p.height + 1));
}

void CTextEditor::redrawSelection()
{
    for (const CRectangle& r : selectedArea)
        if (r.width > 0 && r.height > 0)
            redraw(r);
}

} // namespace lumo
