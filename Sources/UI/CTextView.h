#pragma once
// The text view ("ui:textview"): every text of the editor (captions, titles, read-outs, popup
// lists, the preset lists and editable fields) is one. It shows paragraphs of marked-up text
// from exactly one source, tried in order: its "title"; the dynamic list or value list its
// "text-source" names (rebuilt whenever the list announces a change); its "content" children.
// The paragraphs are laid out and edited by its CTextEditor; the view keeps the editor in step
// with its layout area, sizes and scrolls itself, draws the lines with hover and selection, and
// turns focus, keys and clicks into edits, selections, "popup-result"s and sub-list popups.
//
// Input dispatch tells text views apart by type: a right press on one keeps the keyboard focus
// where it is, and the auto-click of a resting pointer goes to the text view under it.
//
// Colour slots: 0 paragraph hover background, 1 selected paragraph background, 2 text of the
// selected paragraph, 3 text, 4 mark-up "C1", 5 mark-up "C2". A selection background or a
// selected-text colour that is missing falls back to slot 3; with neither nothing is drawn.
//
// An editable view (not "is-read-only") shows its text literally, as typed; an edit box's result
// is marked for the read-only view it goes back to (ShownName.h), which shows it as written.
//
// UI thread only, except draw, which only reads what prepareDraw resolved.
#include "CDynList.h"
#include "CGlobalSettings.h"
#include "CPtrKeeper.h"
#include "CTarget.h"
#include "CTextEditor.h"
#include "CTextEditorOwner.h"
#include "CValueList.h"
#include "CView.h"

namespace lumo {

class CImageLayer;

class CTextView : public CView, public CTextEditorOwner {
public:
    static constexpr const char* Tag = "ui:textview";
    // A text this much taller than "max-text-height" gets exactly the limit and scrolls; a
    // shorter excess is shown whole, with a little room below.
    static constexpr double MaxHeightSlack = 8.0;
    static constexpr double WholeTextExtra = 0.3;
    // How long a scroll request outlives the layout passes that follow it (window seconds).
    static constexpr double ScrollRequestSeconds = 1.0;
    // The keyboard focus is not taken away this long after the virtual keyboard opened.
    static constexpr double VirtualKeyboardGrace = 0.2;
    // The edit box lies this far above the view.
    static constexpr int EditBoxZOffset = 10000;
    // Room for the cursor right of an editable text.
    static constexpr double CursorRoom = 2.0;
    // A popup list's margins beside its rows, how far a sub-list overlaps the list it opens from,
    // and the least width of a list's rows, in units: narrower than the room its screen (or, for
    // a sub-list, the room beside its parent) allows, down to what still shows a letter and the
    // "..." of a cut name.
    static constexpr double SubListMargin = 6.0;
    static constexpr int SubListOverlap = 5;
    static constexpr double SubListLeastWidth = 34.0;
    // The least room, in units, a drop-down takes below or above its opener before it takes the
    // whole screen's height: a few rows.
    static constexpr double MinDropDownRoom = 48.0;
    static constexpr double RatioSnap = 0.99;
    static constexpr double OverlayMinExtent = 1e-5;

    // What prepareDraw resolves for the sectors of one frame. The colours are not owned.
    struct CDrawData {
        const CColor* hoverColour = nullptr;
        const CColor* selectColour = nullptr;
        const CColor* selectTextColour = nullptr;
        CMap<int, bool> subListArrows;
        CMap<int, const CColor*> slotColours;
        CMap<CString, const CColor*> namedColours;
        // Slot 3 where it has a colour: what missing selection colours fall back to.
        const CColor* textColour = nullptr;
    };

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    CTextView();
    ~CTextView() override;

    long init() override;
    long initChilds() override;
    void performRelease() override;
    // Forgets the click-to-edit timer when it goes, by whatever road: the tree releases the
    // children before performRelease runs.
    void removeChild(CObject* child) override;

    // ---- Input (focus, keys, mouse) ----
    long onBlur() override;
    long onFocus(CAttributeMap& params) override;
    long onKeyPress(CAttributeMap& params) override;
    long onMouseEnter() override;
    long onMouseExit() override;
    long onMouseTopExit() override;
    long onMouseMove(CAttributeMap& params) override;
    long onMousePress(CAttributeMap& params) override;
    long onMouseRelease(CAttributeMap& params) override;
    long onMouseReleaseR(CAttributeMap& params) override;
    long onMouseWheel(CAttributeMap& params) override;

    // ---- Layout and drawing ----
    long handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip) override;
    void draw(const CSector& sector) const override;
    bool prepareDraw() override;

    // ---- Attributes ----
    virtual long attrFontName(CAttribute& attr);
    virtual long attrIsParagraphHoverable(CAttribute& attr);
    virtual long attrIsParagraphSelectable(CAttribute& attr);
    virtual long attrIsTextWrapped(CAttribute& attr);
    virtual long attrLineHeightModifier(CAttribute& attr);
    virtual long attrMaxTextHeight(CAttribute& attr);
    virtual long attrParagraphHoverColor(CAttribute& attr);
    virtual long attrParagraphSelectColor(CAttribute& attr);
    virtual long attrParagraphSelectTextColor(CAttribute& attr);
    virtual long attrParagraphSpacing(CAttribute& attr);
    virtual long attrTextAlignment(CAttribute& attr);
    virtual long attrTextAlignmentV(CAttribute& attr);
    virtual long attrTextColor(CAttribute& attr);
    virtual long attrTextColor1(CAttribute& attr);
    virtual long attrTextColor2(CAttribute& attr);
    virtual long attrTitle(CAttribute& attr);

    // ---- Events ----
    virtual long onAutoClick(CAttributeMap& params);
    virtual long onCopy();
    virtual long onCursorTimer();
    virtual long onEditBoxTextChanged(CAttributeMap& params);
    virtual long onEditBoxTimer();
    virtual long onPaste();
    virtual long onTextSourceUpdate();
    virtual long onVirtualKeyboardPress(CAttributeMap& params);
    // Sends "text-changed"; the read-out replaces it.
    virtual long handleTextChange();
    // Measures the text and writes "compact-width" (unwrapped views only) and "compact-height".
    long updateCompactSize() override;
    // Whether a row of the dynamic list opens a sub-list, and the room its arrow takes at the
    // row's right end, in the text's pixels.
    bool hasSubListRows();
    double subListArrowRoom() const;

    // ---- Paragraphs and sources ----
    // Appends a paragraph and returns its index; with updateSize the compact size follows (an
    // error of it is logged).
    int addParagraph(const CString& text, bool updateSize);
    int getSelectedParagraph() const;
    // Brings the selection back into range after the list changed; with sendEvent,
    // "selected-paragraph-changed" goes out first (its error leaves the selection alone).
    long updateSelectedParagraph(bool sendEvent);
    long updateFromTextSource();

    // ---- Scrolling ----
    // Lays out what shows of the text and as much again above and below it (the editor's layout
    // band, in text pixels); the rest of a long list keeps only its extent.
    void followVisibleBand();
    long updateRatio();
    // With "max-text-height": the view as tall as its text, or as the bound when the text is
    // taller (it scrolls then).
    long followMaxTextHeight();
    // The text's laid-out size with the inner border, in whole view units.
    void getContentSize(double& width, double& height) const;
    // A one-line field scrolls its text sideways so that the caret stays in view.
    long followCursorAcross();
    // Every compact-size step of the next second brings the selected paragraph into view.
    void scrollToSelectedParagraph();
    // onlyWhenPlaced not 0: nothing while the paragraph's top is still at most 1.
    long doScrollToParagraph(double onlyWhenPlaced);

    // ---- Focus and edit box ----
    long changeFocus(const CString& viewName, bool isTab);
    // paragraph -1: the selected one. askFirst runs the rename check instead when one is named.
    long showEditBox(int paragraph, bool askFirst);
    long doShowEditBox();
    void hideEditBox();
    long processTabKey(bool backwards);
    long openDynamicSubList(int item, bool& opened);
    // Sets "popup-max-width" of a sub-list's parameters to the room beside this list's window;
    // false when even its least width finds no room there.
    bool limitSubListWidth(CAttributeMap& params) const;
    // Keeps a sub-list of `count` rows opened from `item` on the screen without covering that
    // row: fewer rows shown (the rest scrolled), or, below the row, opened above it instead.
    void fitSubListHeight(CAttributeMap& params, int item, int count, bool beside) const;
    // The widest a text view of a popup window may be laid out, and the tallest a scrolled one,
    // in units, for the window to fit the screen it opens on; below 0 outside popup windows.
    double popupRoomWidth() const;
    double popupRoomHeight() const;
    // The screen a popup window opens on and this view's scale; false outside popup windows.
    bool popupScreen(CRectangle& desktop, double& uiScale) const;

    // ---- CTextEditorOwner ----
    CViewArea* getTextLayoutArea() override { return getViewArea(); }
    void updateClipRegions() override;
    void redrawArea(const CRectangle& area) override { CViewBasePlacement::redrawArea(area); }
    void redrawAll() override { CViewBasePlacement::redrawAll(); }

    // ---- Readers ----
    CTextEditor* getEditor() const { return editor.get(); }
    const CDrawData& getDrawData() const { return drawData; }
    const CValueList::Strings& getItems() const { return items; }
    const CString& getTabGroupPath() const { return tabGroupPath; }
    const CString& getFontName() const { return fontName; }
    const CString& getEditBoxName() const { return editBoxName; }
    int getEditedParagraph() const { return editedParagraph; }
    int getListId() const { return listId; }
    bool getIsFocused() const { return isFocused; }
    bool getIsOverlayDrawn() const { return isOverlayDrawn; }
    bool getIsEditBoxPending() const { return isEditBoxPending; }
    bool getIsVirtualKeyboardPending() const { return isVirtualKeyboardPending; }
    bool getIsDoubleClickHandled() const { return isDoubleClickHandled; }
    CObject* getClickEditTimer() const { return clickEditTimer; }
    double getMaxTextHeight() const { return maxTextHeight; }
    int getScrollParagraph() const { return scrollParagraph; }
    double getScrollRequestEnd() const { return scrollRequestEnd; }
    int getHoverClipRegion() const { return hoverClipRegion; }
    int getSelectedClipRegion() const { return selectedClipRegion; }
    int getCursorClipRegion() const { return cursorClipRegion; }
    int getSelectionClipRegion(int i) const { return selectionClipRegions[i]; }
    CImageLayer* getSubListArrow() const { return subListArrow; }
    // Whether the virtual keyboard opens with the focus: the view allows it and the editor-wide
    // setting is on (off without the settings object).
    bool isVirtualKeyboardShown();

    // An item of a text source as a paragraph shows it: cut before the separator's last
    // occurrence, and marked disabled when its record says so (unless it already is, or is the
    // separator line).
    static CString shownItem(const CString& item, const CString& separator, bool disabled);
    // The text without leading and trailing blanks (space, tab, CR, LF).
    static CString trimBlanks(const CString& text);
    // A number as the layout attributes take it: at most 4 decimals, no exponent.
    static CString formatLength(double value);
    // Whether a key event types a character: as its "is-character" says, or, from a sender that
    // does not say, as its code reads.
    static bool isTypedCharacter(CAttributeMap& params);

    // A row that shows a longer text cut, or a stored name otherwise than it is (a name past its
    // row's length ending in "...", a tab shown as a space, a byte outside any character as
    // U+FFFD), opens its name editor on the whole text, and a rename reads it from there. The
    // owner gives it for the row a name editor is about to open on: the row's text as given to
    // the list and the whole text, in the row's form (each "[" with its mark in a list of
    // mark-up). Only one is held, whatever the list's length: a row whose text is not the one
    // given (another row, or the rows rebuilt since) has its own text as its whole text.
    void setWholeText(int index, const CString& row, const CString& whole);
    CString getWholeText(int index);
    // A name editor opened on a text longer than its length limit takes it whole; the limit then
    // holds for what is typed (a character typed or pasted while the text is at or past it is
    // refused), so a stored name the limit came after is kept unless the user shortens it.
    long takeWholeText(const CString& text);

protected:
    // Joins the Tab group named by "tab-group" (init).
    long joinTabGroup();
    // Queues the layout node for a compact-size step unless its batch is being drained.
    void askForRecompaction();
    // Flags the layout node for a report at the next layout pass.
    void flagLayoutUpdate();
    // A paragraph without running the wrapper's update; the empty paragraph out of range.
    const CParagraph& paragraphAt(int index) const;
    // The stored text of a paragraph ("" out of range).
    CString paragraphText(int index);
    long setColourSlot(int slot, CAttribute& attr);
    CWindowRenderer* findRenderer() const;
    double scale() const { return uiScale > 0 ? uiScale : 1.0; }
    void cancelClickEdit();
    // Clears the hover of the editor (a move far outside without a button).
    void clearHover();
    // The view of the Tab group owner: "temp-editbox-owner", else this view.
    CTextView* tabGroupOwner();

    int textClipRegion = 0;
    CPtrKeeper<CTextEditor*> editor;
    int cursorClipRegion = 0;
    double disabledParagraphOpacity = 0;
    bool doSendSameResult = false;
    bool doUpdateWhenFocused = false;
    CDrawData drawData;
    CTarget<CDynList*> dynamicList;
    CImageLayer* subListArrow = nullptr;
    int listId = 0;
    int dynamicListParentId = 0;
    int dynamicListParentItem = 0;
    CString editBoxName;
    int editBoxParagraph = -1;
    CObject* clickEditTimer = nullptr;
    int editedParagraph = -1;
    CString fontName;
    CTarget<CGlobalSettings*> globalSettings;
    bool isOverlayDrawn = false;
    int hoverClipRegion = 0;
    bool isAcceptEnter = false;
    bool isEditBoxOnClick = false;
    bool isDoubleClickHandled = false;
    bool isEditBoxOnDblClick = false;
    bool isEditBoxOnSingleClick = false;
    bool isFocused = false;
    bool isPressed = false;
    bool isSelectAllOnFocus = false;
    bool isTextWrapped = false;
    bool isVirtualKeyboardAllowed = false;
    double lastTextHeight = 0;
    int maxParagraphLength = 0;
    double maxTextHeight = 0;
    bool isEditBoxPending = false;
    bool isVirtualKeyboardPending = false;
    CString focusText;
    int scrollParagraph = -1;
    double scrollRequestEnd = 0;
    CRectangle* selectionRects = nullptr;
    int selectedClipRegion = 0;
    int selectionClipRegions[3] = {};
    CString separatorChar;
    CString tabGroupPath;
    CTarget<CValueList*> valueList;
    CValueList::Strings items;
    CString title;
    int wholeIndex = -1;
    CString wholeRow;
    CString wholeText;
    // The name editor open: its row, the text it edits as stored (marks taken off) and as shown
    // in it.
    int editedIndex = -1;
    CString editedStored;
    CString editedShown;
};

} // namespace lumo
