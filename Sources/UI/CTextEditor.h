#pragma once
// The editing side of a text view: cursor, selection, typing and deleting across paragraphs,
// word and line moves, an undo history of text snapshots, clipboard copy and paste, paragraph
// hover and paragraph selection. It changes the text only through the wrapper's paragraph
// operations and asks its owner for redraws (rectangles in text coordinates); it never draws.
//
// A text position is (paragraph, character position in its displayed text); a position past a
// paragraph's end continues in the next one, the break counting one position. The cursor holds
// its line's top, never the line: lines live only until the next wrap.
//
// An editable text is literal (CTextWrapper::isLiteral): typing "[B]" shows those three letters.
#include "CCursor.h"
#include "CRectangle.h"
#include "CTextWrapper.h"
#include "CUndoItem.h"

namespace lumo {

class CTextEditor : public CTextWrapper {
public:
    using CCursor = lumo::CCursor;
    using CUndoItem = lumo::CUndoItem;
    using CUndoText = lumo::CUndoText;

    // The framework's virtual keys.
    enum EKey {
        KeyFirst = 0x7F00,
        KeyEscape = 0x7F01,
        KeyForwardDelete = 0x7F03,
        KeyBackspace = 0x7F04,
        KeyTab = 0x7F05,
        KeyReturn = 0x7F06,
        KeyHome = 0x7F07,
        KeyEnd = 0x7F08,
        KeyPageUp = 0x7F09,
        KeyPageDown = 0x7F0A,
        KeyLeft = 0x7F0B,
        KeyRight = 0x7F0C,
        KeyUp = 0x7F0D,
        KeyDown = 0x7F0E,
        KeySelectAll = 0x7F14,
        KeyCut = 0x7F15,
        KeyCopy = 0x7F16,
        KeyPaste = 0x7F17,
        KeyUndo = 0x7F18,
        KeyRedo = 0x7F19,
        KeyLast = KeyRedo,
    };
    // The codes a platform gives its function keys (F1, Insert and the like) in place of a
    // character. Users type characters of the same private-use range too (a layout's logo
    // letter, an input method's glyphs): only a key event that does not say what it is is read
    // by its code.
    static constexpr int FunctionKeyFirst = 0xF700;
    static constexpr int FunctionKeyLast = 0xF8FF;
    // Whether a key code that comes without saying what it is reads as a character rather than
    // one of the virtual keys or a function key. The window layer says it ("is-character"), so
    // that the characters U+7F00 to U+7F19 and U+F700 to U+F8FF are typed like any other; a
    // caller that does not say is read by the code.
    static bool isCharacterKey(int key)
    {
        return key >= 0 && (key < KeyFirst || key > KeyLast) && !isFunctionKey(key);
    }
    static bool isFunctionKey(int key) { return key >= FunctionKeyFirst && key <= FunctionKeyLast; }
    static constexpr int PageLines = 10;
    // The top of a cursor without a line.
    static constexpr double NoLine = -1;
    // The room of a paragraph without a length limit.
    static constexpr int UnlimitedLength = 999999999;

    CTextEditor(CTextEditorOwner* owner, double uiScale);

    // ---- Input ----
    void handleFocus(bool selectAllText, bool selectAllOnRelease);
    void handleBlur();
    void handleCursorTimer();
    void handleKeyPress(int key, bool command, bool shift, bool& done);
    // A character typed, whatever its code: never read as a virtual key.
    void handleTypedCharacter(int character);
    void handleMousePress(double x, double y, bool doubleClick);
    void handleMouseMove(double x, double y, bool buttonDown);
    void handleMouseRelease(double x, double y);
    // No line at y (a separator counts as none), or a disabled paragraph.
    bool isPositionDisabled(double x, double y);
    int getHoveredParagraph();
    bool selectParagraph(int index);
    // "" accepts everything.
    void setAcceptChars(const CString& characters);
    bool isCharAccepted(int code) const;
    // After a re-wrap: the cursor from its paragraph and position again.
    void updateCursor();

    // ---- Editing and clipboard ----
    void selectAll(bool moveCursor);
    void clearSelection(bool snapshot);
    void deleteAtCursor(CCursor& at, int count);
    void deletePortion(int paragraphA, int posA, int paragraphB, int posB, int& outParagraph, int& outPos);
    void insertAtCursor(int character, bool advance);
    void insertAtCursor(const CString& text, bool advance);
    void insertNewParagraphAtCursor();
    void copyToClipboard();
    void pasteFromClipboard();
    void makeUndoSnapshot();
    void undo();
    void redo();
    void restoreHistoryState(const CUndoItem& item);
    // How many characters at the start and at the end of the first paragraph no edit has reached
    // since the text was given (UntouchedAll: none reached that end), whatever the text looks
    // like now: of two alike neighbours, the one deleted is known. An undo or redo brings back
    // what its snapshot had.
    static constexpr int UntouchedAll = 999999999;
    int getUntouchedHead() const { return untouchedHead; }
    int getUntouchedTail() const { return untouchedTail; }
    void resetUntouched() { untouchedHead = untouchedTail = UntouchedAll; }

    // ---- Positioning ----
    // Valid until the next wrap or positions pass.
    CLine* getLineAt(double y, bool includeSeparators);
    // The line the cursor stands on, or null.
    CLine* getCursorLine(const CCursor& at);
    void getNearestCursor(double x, const CLine* line, CCursor& out, bool redraw, bool setPreferredX);
    void getCursorFromOffset(int paragraph, int position, CCursor& out, bool redraw, bool setPreferredX, bool backward);
    void getTruePosition(int& paragraph, int& position);
    void normalizeRange(int& paragraphA, int& posA, int& paragraphB, int& posB);
    int getNearestSpacePos(const CCursor& from, int direction);
    CLine* getSiblingLine(CLine* line, int count);
    // Where the pen stands before item k of the line (after the last one for the item count).
    static double penAt(const CLine& line, int k);

    // ---- Selection and redraw ----
    void resetSelection(bool redraw);
    void setSelectionEnd(const CCursor& end);
    void updateSelectedArea();
    void redrawCursor(const CCursor& at);
    void redrawParagraph(int index);
    void redrawSelection();

    // The most characters typing and pasting fill a paragraph to, when a text given longer than
    // that was kept (maxParagraphLength then holds the given text's length); 0: maxParagraphLength.
    int typedLengthLimit = 0;
    CCursor cursor;
    bool isCursorShown = false;
    bool isBlinkHeld = false;
    CStructArray<CUndoItem> history;
    // The text now is history[historyPos + 1] once an undo has run, which is what redo restores.
    int historyPos = -1;
    // Letters typed one after another: the first of them takes a snapshot, so that undo takes a
    // word typed without a space back too.
    bool isTypingRun = false;
    int hoveredParagraph = -1;
    bool isCancelled = false;
    CArray<bool> acceptChars; // by character code; empty accepts everything
    bool isSelectAllOnRelease = false;
    bool isParagraphHoverable = false;
    bool isParagraphSelectable = false;
    bool isReadOnly = false;
    CRectangle selectedArea[3]; // first line's part, the whole lines between, last line's part
    int selectedParagraph = -1;
    CCursor selectionStart;
    CCursor selectionEnd;
    // Every paragraph's given text, grown with what is typed at its end, for the snapshots to
    // share; current while sharedRevision equals the wrapper's textRevision.
    CStructArray<CPtrKeeperRef<CUndoText::CShared*>> sharedTexts;
    unsigned sharedRevision = 0;

private:
    int untouchedHead = UntouchedAll;
    int untouchedTail = UntouchedAll;
    // An edit that replaces [from, to) of the paragraph's text as it stands before it.
    void noteEdit(int paragraph, int from, int to);
    // The keys' common part; character: the code is a typed character, not a virtual key.
    void handleInput(int key, bool character, bool command, bool shift, bool& done);
    // The length of the cursor's text as the limit counts it while a selection is about to be
    // typed or pasted over; 0 without a selection.
    int replacedLength();
    // replaced: that length before a selection typed over was cleared (0: none); the text may
    // then grow back to it even past the limit.
    void insertAtCursor(const CString& text, bool advance, int replaced);
    void insertTyped(int character, int replaced);
    void pasteFromClipboard(int replaced);
    bool hasSelection();
    // The two ends in text order as (paragraph, position); false without a selection.
    bool getOrderedSelection(int& paragraphA, int& posA, int& paragraphB, int& posB);
    // The stored text as the wrapper takes it back (a disabled paragraph with its prefix).
    CString getGivenText(int index) const;
    // A position of the stored text in the given text.
    int getGivenPos(int index, int pos) const;
    void redraw(const CRectangle& area);
    // Whether sharedTexts still hold the given texts: nothing but typing at the end changed them.
    bool areSharedTextsCurrent() const;
    // Up or Down by that many lines; at the first (last) line to its start (end).
    void moveVertically(int lines, bool down);
    // The x that End seeks on a line: past its last character, however wide it runs.
    double lineEndX() const;
};

} // namespace lumo
