/*
 * Fits the text to its view, scrolls it and draws it. A layout pass enters through
 * handleViewAreaUpdate, which gives the editor its borders, wrap width and height, lays out the
 * lines near the visible part, places the clip regions and then opens a pending edit box or
 * keyboard. Changes of text go through updateCompactSize, which publishes the text's size and
 * scroll ratios as attributes. Drawing has two stages: prepareDraw looks up colours and arrows
 * into drawData, and draw reads them for one sector at a time. Scroll offsets are fractions of the
 * whole content, so each one is limited to 1 minus the visible ratio.
 */
#include "CTextView.h"

#include "CImage.h"
#include "CSector.h"
#include "CViewArea.h"
#include "CViewColors.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "DoubleEpsilon.h"
#include "ErrorCodes.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CTextViewLayout")

namespace lumo {

namespace {

// The first item of the line whose right edge reaches x (measured from the line's x): the
// items before it lie left of x and draw nothing there. 0 where the line holds a rule, drawn
// wherever it stands, or spaces that pull items back.
int firstItemReaching(const CLine& line, double x)
{
    const int count = line.characters.getCount();
    if (count == 0 || line.spaceExtra < 0 || line.characters[count - 1].isRule)
        return 0;
    // Binary search over right edges, which grow along the line. With three items 10 wide at
    // advances 0, 10 and 20 and x at 15, the middle item ends at 20 and becomes hi, the first ends
    // at 10 and is passed, and the answer is 1.
    int lo = 0;
    int hi = count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (line.advances[mid] + line.characters[mid].width >= x)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

bool differs(double a, double b)
{
    // Sizes that differ by rounding alone count as equal; otherwise layout passes could keep
    // asking for one another.
    return std::fabs(a - b) > DoubleEpsilon;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Layout and scrolling
// ---------------------------------------------------------------------------------------------

void CTextView::askForRecompaction()
{
    // An area that already has a batch for recompaction is not queued again, so this may be called
    // several times in one pass.
    CViewArea* area = getViewArea();
    if (area != nullptr && !area->hasRecompactBatch())
        area->getSystem()->recompactObject(area);
}

void CTextView::flagLayoutUpdate()
{
    if (CViewArea* area = getViewArea())
        area->flagForReport();
}

long CTextView::handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip)
{
    if (const long error = CView::handleViewAreaUpdate(total, clip))
        return LUMO_ERROR_PASS(error, getFullName());
    // The base class has handled the area by now; without an editor there is no text to fit.
    if (!editor)
        return 0;
    CTextEditor& e = *editor.get();
    if (CViewArea* area = getViewArea()) {
        double left = 0, top = 0, right = 0, bottom = 0;
        area->getInnerBorder(left, top, right, bottom);
        if (differs(left, e.borderLeft) || differs(right, e.borderRight) || differs(top, e.borderTop) ||
            differs(bottom, e.borderBottom)) {
            e.borderLeft = left;
            e.borderRight = right;
            e.borderTop = top;
            e.borderBottom = bottom;
            // The borders shift and narrow every line, so a change in one of them lays out the
            // whole text again.
            e.requireFullUpdate();
        }
    }
    if (const long error = followMaxTextHeight())
        return LUMO_ERROR_PASS(error, getFullName());
    // Compared with the width the editor holds, so a pass that changes nothing does not ask for a
    // further one.
    if (differs(total.width, e.wrapWidth)) {
        e.setWrapWidth(total.width);
        askForRecompaction();
    }
    // A row that would run under a scroll bar or past an ancestor's edge ends in "..." before;
    // so does one that would run under the sub-list arrows of a list held narrower than its rows.
    double elisionRight = clip.width > 0 ? clip.x + clip.width - total.x : CTextWrapper::NoBand;
    if (hasSubListRows())
        elisionRight = std::min(elisionRight, total.width - subListArrowRoom());
    e.setElisionRight(elisionRight);
    if (differs(total.height, e.availableHeight)) {
        e.setAvailableHeight(total.height);
        askForRecompaction();
    }
    // Comes after the wrap width, height and elision are set, because it lays out the lines with
    // them. The cursor and clip regions below read those fresh lines.
    followVisibleBand();
    if (const long error = followCursorAcross())
        return LUMO_ERROR_PASS(error, getFullName());
    updateClipRegions();
    // One of the two opens in a pass, and the edit box goes first; a keyboard that is also pending
    // keeps its flag for a later pass. Each flag is cleared before its work starts, so a failure
    // or a nested layout does not start it twice.
    if (isEditBoxPending) {
        isEditBoxPending = false;
        if (const long error = doShowEditBox())
            return LUMO_ERROR_PASS(error, getFullName());
    } else if (isVirtualKeyboardPending) {
        isVirtualKeyboardPending = false;
        CWindowRenderer* renderer = findRenderer();
        if (renderer != nullptr) {
            // The renderer remembers the last keyboard window by name. It is closed before a new
            // one opens, so a keyboard left by another view does not stay on the screen.
            CObject* last = findObjectInternal(renderer->getStringAttribute(CString("last-virtual-keyboard")));
            if (last != nullptr && !renderer->getStringAttribute(CString("last-virtual-keyboard")).isEmpty())
                if (const long error = last->runEvent(CString("close-window")))
                    return LUMO_ERROR_PASS(error, getFullName());
        }
        CAttributeMap params;
        params[CString("popup-tag")] = getStringAttribute(CString("virtual-keyboard-tag"));
        params[CString("is-popup-toggle-always-create")] = 1;
        params[CString("window-alignment")] = CString("bottom-local-center");
        if (const long error = runEvent(CString("popup-toggle"), params))
            return LUMO_ERROR_PASS(error, getFullName());
        if (renderer != nullptr) {
            // Read after the toggle, when it names the window just opened. If there is none, an
            // empty name is stored, and the next keyboard has nothing to close.
            const CString held = localPopupWindow.get() != nullptr ? *localPopupWindow.get() : CString();
            if (const long error = renderer->setAttribute(CString("last-virtual-keyboard"), held, true))
                return LUMO_ERROR_PASS(error, getFullName());
        }
    }
    return 0;
}

long CTextView::followMaxTextHeight()
{
    if (!editor)
        return 0;
    double w = 0, h = 0;
    editor->getTextSize(w, h);
    // The text height decides everything below, so an unchanged height needs no new attribute.
    if (!differs(h, lastTextHeight))
        return 0;
    const double areaScale = getViewArea() != nullptr ? getViewArea()->getUIScale() : scale();
    // The editor measures in pixels, while the height attribute and both bounds are in view units.
    const double H = h / areaScale;
    // A popup's list no taller than its screen allows either: the rest of its rows scroll.
    double bound = maxTextHeight > 1 ? maxTextHeight : -1.0;
    if (const double room = popupRoomHeight(); room > 1 && H > room && (bound < 0 || room < bound))
        bound = room;
    // Without a bound the view's height is left alone. lastTextHeight is not stored either, so a
    // bound that appears later is still applied to the same text.
    if (!(bound > 1))
        return 0;
    lastTextHeight = h;
    // Rows that would run past the screen by less than the slack still do not.
    const double slack = bound < maxTextHeight || !(maxTextHeight > 1) ? 0.0 : MaxHeightSlack;
    // With a maximum of 200, a text of 150 gets 150 plus WholeTextExtra and shows whole, and a
    // text of 400 gets 200 and scrolls. A text slightly over the maximum still shows whole, thanks
    // to the slack. If the screen leaves room for 180, that is the bound, the slack is 0 and a
    // text of 190 gets 180.
    const double height = H < bound + slack ? H + WholeTextExtra : bound;
    if (const long error = setAttribute(CString("height"), height, true))
        return LUMO_ERROR_PASS(error, getFullName());
    askForRecompaction();
    return 0;
}

long CTextView::updateCompactSize()
{
    if (!editor)
        return 0;
    CTextEditor& e = *editor.get();
    double w = 0, h = 0;
    e.getTextSize(w, h);
    // A wrapped text takes its width from the view, so just its height is published. An unwrapped
    // one asks for its own width, with room for the cursor where it can be edited.
    if (!isTextWrapped) {
        if (!e.isReadOnly)
            w += CursorRoom;
        // The sub-list arrow sits at the right end of its row: a list sized to its text alone
        // would draw it over the longest row's last letters.
        if (hasSubListRows())
            w += subListArrowRoom();
        // A menu no wider than its screen: its longer rows end in "..." there.
        if (const double room = popupRoomWidth(); room >= 0 && getDoubleAttribute(CString("max-width")) > room)
            if (const long error = setAttribute(CString("max-width"), room, true))
                return LUMO_ERROR_PASS(error, getFullName());
        // The editor's pixels are divided by the scale, since the attributes are in view units.
        if (const long error = setAttribute(CString("compact-width"), w / scale(), true))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    if (const long error = setAttribute(CString("compact-height"), h / scale(), true))
        return LUMO_ERROR_PASS(error, getFullName());
    // The ratios and the cursor follow the new text, and a scroll asked for needs both to be up to
    // date.
    if (const long error = updateRatio())
        return LUMO_ERROR_PASS(error, getFullName());
    e.updateCursor();
    // A scroll request stays open for a short time and is repeated at each change of size until
    // then, because the first sizes after new text may not be the last ones.
    if (getTime() < scrollRequestEnd)
        if (const long error = doScrollToParagraph(1.0))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

bool CTextView::hasSubListRows()
{
    CDynList* list = dynamicList.get();
    if (list == nullptr || subListArrow == nullptr || !editor)
        return false;
    // A sub-list id of -1 means that the row opens no list. One row with another id is enough to
    // need room for arrows in the whole view.
    for (int p = 0; p < editor->getParagraphCount(); ++p)
        if (list->getSubListId(listId, p) != -1)
            return true;
    return false;
}

double CTextView::subListArrowRoom() const
{
    // A missing window manager or a scale of 0 counts as 1, so the division below holds. The arrow
    // itself must exist: both callers here ask hasSubListRows first, which is false without one.
    const double visual = windowManager != nullptr && windowManager->getVisualScale() > 0
                              ? windowManager->getVisualScale()
                              : 1.0;
    // The arrow's width at the drawing scale, in the text's pixels, and a gap as wide again
    // up to the text.
    return 2.0 * subListArrow->primary.getDrawWidth(visual) * scale() / visual;
}

void CTextView::getContentSize(double& width, double& height) const
{
    double w = 0, h = 0;
    editor->getTextSize(w, h);
    double left = 0, top = 0, right = 0, bottom = 0;
    if (CViewArea* area = getViewArea())
        area->getInnerBorder(left, top, right, bottom);
    // Whole pixels, borders included. updateRatio and followCursorAcross both take their size from
    // here, so an offset means the same distance to each. The editor must exist, which both check
    // before they call.
    width = std::round(w + left + right);
    height = std::round(h + top + bottom);
}

long CTextView::updateRatio()
{
    // Before the view has a visible height a ratio would come out as 0 and spoil the offsets, so
    // nothing is published yet.
    if (!getIsScrollable() || !(clipArea.height >= 1) || !editor)
        return 0;
    double contentW = 0, contentH = 0;
    getContentSize(contentW, contentH);
    // The visible share of the content: 300 shown of 1200 gives 0.25. Content of at most 1 counts
    // as fully visible, which also keeps the division from 0, and a share above RatioSnap becomes
    // 1 so that a rounding remainder does not make the view scroll.
    auto ratioOf = [](double visible, double content) {
        double r = content > 1 ? visible / content : 1.0;
        r = std::clamp(r, 0.0, 1.0);
        return r > RatioSnap ? 1.0 : r;
    };
    // What no one edits is cut with "..." at the view's edge, never scrolled across: a wider
    // view would put the sub-list arrows at its right end out of sight.
    const double rx = editor->isReadOnly ? 1.0 : ratioOf(clipArea.width, contentW);
    const double ry = ratioOf(clipArea.height, contentH);
    // The offsets are pulled in before the ratios are set. With a ratio of 0.25 the offset can be
    // at most 0.75; one left at 0.9 by a longer text would show space past the end.
    if (getDoubleAttribute(CString("offset-x")) > 1 - rx)
        if (const long error = setAttribute(CString("offset-x"), 1 - rx, true))
            return LUMO_ERROR_PASS(error, getFullName());
    if (getDoubleAttribute(CString("offset-y")) > 1 - ry)
        if (const long error = setAttribute(CString("offset-y"), 1 - ry, true))
            return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = setAttribute(CString("ratio-x"), rx, true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = setAttribute(CString("ratio-y"), ry, true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = redrawScrollers())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CTextView::followCursorAcross()
{
    // Only an editable, unwrapped text that has the focus follows its cursor across. Other views
    // keep the offset they have.
    if (!editor || isTextWrapped || editor->isReadOnly || !isFocused || !getIsScrollable() || !(clipArea.width >= 1))
        return 0;
    // The same width updateRatio gives the text: offset-x is a fraction of it.
    double whole = 0, high = 0;
    getContentSize(whole, high);
    const double shown = clipArea.width;
    // A text that fits needs no scrolling, and past this test the upper limit of the clamp below
    // is above 0.
    if (!(whole > shown))
        return 0;
    const double current = getDoubleAttribute(CString("offset-x")) * whole;
    double from = current;
    const CTextEditor& e = *editor.get();
    // Moves no further than needed to show the cursor with some room around it. With 300 shown of
    // 1000 and an offset of 0.2, the view covers 200 to 500; a cursor at 600 moves its left edge
    // to 300 plus twice CursorRoom, and a cursor at 250 leaves it alone.
    if (e.cursor.x - CursorRoom < from)
        from = e.cursor.x - CursorRoom;
    else if (e.cursor.x + 2 * CursorRoom > from + shown)
        from = e.cursor.x + 2 * CursorRoom - shown;
    from = std::clamp(from, 0.0, whole - shown);
    if (!differs(from, current))
        return 0;
    if (const long error = setAttribute(CString("offset-x"), from / whole, true))
        return LUMO_ERROR_PASS(error, getFullName());
    redrawAll();
    return 0;
}

void CTextView::followVisibleBand()
{
    if (!editor)
        return;
    CTextEditor& e = *editor.get();
    const double shown = clipArea.height;
    if (shown >= 1 && clipArea.width >= 1) {
        const double top = clipArea.y - totalArea.y;
        // Lines are kept for one view height above and below the visible part. With 400 shown from
        // 1000 the band runs from 600 to 1800, so a short scroll finds its lines laid out. A view
        // with no visible area gets an empty band.
        e.setLayoutBand(top - shown, top + 2 * shown);
    } else
        e.setLayoutBand(0, 0);
    // Lines that left the band go here, where nothing holds on to them.
    e.update();
}

void CTextView::scrollToSelectedParagraph()
{
    // Only notes the request. The scroll is done by updateCompactSize once the layout is known,
    // and the time limit ends the repeats so that later changes of size do not pull the user back.
    scrollParagraph = getSelectedParagraph();
    scrollRequestEnd = getTime() + ScrollRequestSeconds;
    askForRecompaction();
}

long CTextView::doScrollToParagraph(double onlyWhenPlaced)
{
    // A negative paragraph means that no scroll was asked for, and an area without height has no
    // place to scroll to yet.
    if (scrollParagraph < 0 || totalArea.height < 1 || !editor)
        return 0;
    CTextEditor& e = *editor.get();
    CViewArea* area = getViewArea();
    // The visible share of the height. A view that cannot scroll counts as 1, which limits the
    // offset below to 0.
    const double r = area != nullptr && area->isScrollable() ? area->getValue(CViewArea::VirtualRatioY) : 1.0;
    // The tops read below come from the layout, so pending changes to the text are laid out first.
    e.update();
    double offset = 0;
    // A paragraph past the end scrolls to the bottom of the text.
    if (scrollParagraph >= e.getParagraphCount())
        offset = 1 - r;
    else {
        const double t = paragraphAt(scrollParagraph).top;
        double u = paragraphAt(scrollParagraph + 1).top;
        // A top this small may mean that the paragraph has not been laid out yet. With a nonzero
        // argument the offset is left alone then; doShowEditBox passes 0 and scrolls anyway.
        if (t <= 1 && onlyWhenPlaced != 0)
            return 0;
        // The next paragraph's top serves as this one's bottom. Where there is no usable one, the
        // paragraph counts as having no height.
        if (u < 1)
            u = t;
        double w = 0, h = 0;
        e.getTextSize(w, h);
        // A text without height has nothing to scroll (and must not divide by it).
        const double y = h < 1 ? 0.0 : (t + u - clipArea.height) * 0.5 / h;
        offset = y < 0 ? 0.0 : std::min(y, 1 - r);
    }
    if (const long error = setAttribute(CString("offset-y"), offset, true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = redrawScrollers())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CTextView::updateClipRegions()
{
    if (!editor)
        return;
    CTextEditor& e = *editor.get();
    // Paragraphs may have gone since the mouse last moved, so a hovered index past the end is
    // dropped before its row is looked up.
    if (e.hoveredParagraph >= e.getParagraphCount())
        e.hoveredParagraph = -1;
    const int hovered = e.hoveredParagraph;
    const int selected = e.selectedParagraph;
    auto band = [&](int index) {
        const CParagraph& p = paragraphAt(index);
        return index < 0 ? CRectangle() : CRectangle(0, p.top, totalArea.width, p.height);
    };
    auto place = [&](int region, const CRectangle& area) {
        if (area.isEmpty())
            clearClipRegion(region);
        else
            changeClipRegion(region, area);
        // The selection rectangles and the cursor count as overlay once one is large enough; draw
        // skips the inverting until then. The hover and selected rows are plain fills below the
        // text and do not need it.
        if (area.width >= OverlayMinExtent && area.height >= OverlayMinExtent && region != hoverClipRegion &&
            region != selectedClipRegion)
            isOverlayDrawn = true;
    };
    // A row that is both hovered and selected gets no hover region. draw fills the hover region
    // after the selected one and would cover the selection's colour.
    place(hoverClipRegion, hovered != selected ? band(hovered) : CRectangle());
    place(selectedClipRegion, band(selected));
    for (int i = 0; i < 3; ++i)
        place(selectionClipRegions[i], selectionRects != nullptr ? selectionRects[i] : CRectangle());
    CRectangle cursorArea;
    // A hidden cursor, or one whose line is not laid out, leaves the rectangle empty, and place
    // then clears the region.
    if (e.isCursorShown)
        if (const CLine* line = e.getLineAt(e.cursor.top, false))
            cursorArea = CRectangle(e.cursor.x, line->top, 2, line->height);
    place(cursorClipRegion, cursorArea);
}

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

bool CTextView::prepareDraw()
{
    CView::prepareDraw();
    CDrawData& d = drawData;
    // A colour that is not defined becomes null, and draw then falls back to another or leaves the
    // part out. Slots 0 to 2 are hover, selected row and selected text; the text's own colours
    // start at 3.
    auto slot = [this](int index) -> const CColor* {
        return colors != nullptr && colors->isColorExists(index) ? colors->getColor(index) : nullptr;
    };
    d.hoverColour = slot(0);
    d.selectColour = slot(1);
    d.selectTextColour = slot(2);
    d.textColour = slot(3);
    d.subListArrows.clear();
    d.slotColours.clear();
    d.namedColours.clear();
    // The maps are already empty here, so a view without colours draws nothing left from an
    // earlier frame.
    if (!editor || colors == nullptr)
        return true;
    CTextEditor& e = *editor.get();
    // The band is brought up to date before the loop, because lineMap holds just the lines laid
    // out for it.
    followVisibleBand();
    CDynList* list = dynamicList.get();
    for (auto it = e.lineMap.begin(); it != e.lineMap.end(); ++it) {
        const CLine& line = *it.value();
        // The bits of colourSlots name the slots a line uses. A value of 5 has bits 0 and 2 set,
        // so colours 3 and 5 are looked up. The loop ends when no higher bit is left, and a slot
        // found for an earlier line is not looked up again.
        const CParagraph& paragraph = paragraphAt(line.paragraph);
        // A slot's colour is looked up once per frame from the line's summary: reading every
        // character would make a frame cost as much as the text is long.
        for (int slot = 0; (line.colourSlots >> slot) != 0; ++slot)
            if ((line.colourSlots >> slot & 1) != 0 && CObject::valueOf(d.slotColours, slot + 3) == nullptr)
                d.slotColours[slot + 3] = colors->getColor(slot + 3);
        for (int i = 0; line.namedColours && i < line.characters.getCount(); ++i) {
            const CCharacter& c = line.characters[i];
            if (c.image == nullptr || c.colourNameIndex == -1)
                continue;
            for (int k = 0; k < c.image->getLayerCount(); ++k) {
                // The key is the paragraph's colour name followed by the layer's own, so one image
                // can take a different colour for each layer. draw builds the same key, and the
                // two must stay alike. A name that leads to the fallback colour is stored as null,
                // which leaves that layer undrawn.
                const CString name = (c.colourNameIndex < paragraph.colourNames.getCount()
                                          ? paragraph.colourNames[c.colourNameIndex]
                                          : CString()) +
                                     c.image->getLayer(k).getColor();
                const CColor* found = colors->findColor(name);
                d.namedColours[name] = found != &CViewColors::getFallbackColor() ? found : nullptr;
            }
        }
        d.subListArrows[line.paragraph] =
            list != nullptr && subListArrow != nullptr && list->getSubListId(listId, line.paragraph) != -1;
    }
    return true;
}

void CTextView::draw(const CSector& sector) const
{
    if (!editor)
        return;
    const CTextEditor& e = *editor.get();
    const CDrawData& d = drawData;
    const int selected = e.selectedParagraph;
    // The selected row is filled when the view has a hover colour and is not disabled; without a
    // select colour the text colour fills it. Both fills come before the text so that the letters
    // lie on top.
    if (selected >= 0 && d.hoverColour != nullptr && !getIsDisabledForDraw()) {
        if (const CColor* fill = d.selectColour != nullptr ? d.selectColour : d.textColour)
            drawFilledRect(sector, selectedClipRegion, fill, 255);
    }
    if (d.hoverColour != nullptr)
        drawFilledRect(sector, hoverClipRegion, d.hoverColour, 255);

    const CRectangleInt& area = const_cast<CSector&>(sector).getArea();
    // The sector's top and bottom measured from the top of the text. A sector at 500 with a height
    // of 256, over a text scrolled to -300, covers 800 to 1056.
    const double T = area.y - totalArea.y;
    const double B = T + area.height;
    const double sectorLeft = area.x;
    const double sectorRight = area.x + area.width;
    // Starts at the last line whose top is at or above the sector, because that line may reach
    // into it. If all lines start lower, the first one is taken, and the loop ends at the first
    // line below the sector.
    auto first = e.lineMap.findNodeEqualOrSmaller(T);
    const CLine* line = first != nullptr ? first->value : (e.lineMap.isEmpty() ? nullptr : e.lineMap.begin().value());
    const double originY = std::round(totalArea.y);
    const double scaleNow = windowManager != nullptr && windowManager->getVisualScale() > 0
                                ? windowManager->getVisualScale()
                                : 1.0;
    for (; line != nullptr && line->top < B; line = line->next) {
        const CParagraph& paragraph = paragraphAt(line->paragraph);
        const double opacity = paragraph.isDisabled ? disabledParagraphOpacity : 1.0;
        if (line->paragraph == editedParagraph)
            continue;
        const int skipped = firstItemReaching(*line, sectorLeft - (totalArea.x + line->x));
        // The pen starts at the stored advance of the first item in reach, so a long line does not
        // cost a step for each item to the left of the sector.
        double penX = totalArea.x + line->x + line->advances[skipped];
        const double L = line->top + originY;
        const bool inSelection = line->paragraph == selected;
        // The arrow takes the colour of the line's text wherever its sector lies: taken from the
        // characters this sector draws, a sector holding only the arrow fell back to the hover
        // colour, which a hovered row fills its background with.
        const CColor* arrowColour = nullptr;
        // Looks from the start of the line, not from skipped, and stops at the first character
        // that gives a colour. In a selected row that is the selection's text colour, elsewhere
        // the plain text colour of slot 3.
        for (int i = 0; i < line->characters.getCount() && arrowColour == nullptr; ++i) {
            const CCharacter& c = line->characters[i];
            if (c.image == nullptr)
                continue;
            if (inSelection && (c.usesTextColour || c.isGlyph))
                arrowColour = d.selectTextColour != nullptr ? d.selectTextColour : d.textColour;
            else if (c.colourNameIndex == -1 && c.colourSlot == 0)
                if (const auto* found = CObject::valueOf(d.slotColours, 3))
                    arrowColour = *found;
        }
        for (int i = skipped; i < line->characters.getCount(); ++i) {
            const CCharacter& c = line->characters[i];
            if ((penX + c.width >= sectorLeft || c.isRule) && c.image != nullptr) {
                for (int k = 0; k < c.image->getLayerCount(); ++k) {
                    const CColor* colour = nullptr;
                    // In the selected row, glyphs and images that follow the text colour take the
                    // selection's colour. Other images keep the colours they have outside it.
                    if (inSelection && (c.usesTextColour || c.isGlyph)) {
                        colour = d.selectTextColour != nullptr ? d.selectTextColour : d.textColour;
                    } else if (c.colourNameIndex == -1) {
                        if (const auto* found = CObject::valueOf(d.slotColours, c.colourSlot + 3))
                            colour = *found;
                    } else {
                        const CString name = (c.colourNameIndex < paragraph.colourNames.getCount()
                                                  ? paragraph.colourNames[c.colourNameIndex]
                                                  : CString()) +
                                             c.image->getLayer(k).getColor();
                        if (const auto* found = CObject::valueOf(d.namedColours, name))
                            colour = *found;
                    }
                    // A layer whose colour was not found is left out, while the pen still moves on
                    // by the width of the character.
                    if (colour == nullptr)
                        continue;
                    const CPointInt at{static_cast<int>(std::lround(penX)),
                                       static_cast<int>(std::lround(line->contentShift + L + c.baseline))};
                    drawImageLayer(sector, &c.image->getLayer(k), at, textClipRegion, colour, opacity, true, false);
                }
            }
            penX += c.width;
            // Spaces take a share of the line's extra width, which may be negative and pull the
            // next items back; the pen has to follow it as the layout did.
            if (c.isSpace)
                penX += line->spaceExtra;
            if (penX > sectorRight)
                break;
        }
        const bool* arrow = CObject::valueOf(d.subListArrows, line->paragraph);
        if (arrow != nullptr && *arrow && subListArrow != nullptr) {
            const CColor* colour =
                arrowColour != nullptr ? arrowColour : (d.hoverColour != nullptr ? d.hoverColour : d.textColour);
            if (colour != nullptr) {
                const double aw = subListArrow->primary.getDrawWidth(scaleNow);
                const double ah = subListArrow->primary.getDrawHeight(scaleNow);
                const CPointInt at{
                    static_cast<int>(std::lround(totalArea.x + totalArea.width - aw)),
                    static_cast<int>(std::lround(line->top + line->contentShift + totalArea.y + (line->height - ah) * 0.5))};
                drawImageLayer(sector, subListArrow, at, textClipRegion, colour, 1.0, true, false);
            }
        }
    }
    // Inverting works on what is already drawn, so the selection and the cursor come after all
    // fills, text and arrows.
    if (isOverlayDrawn) {
        for (int region : selectionClipRegions)
            drawInvertedRect(sector, region);
        drawInvertedRect(sector, cursorClipRegion);
    }
}

} // namespace lumo
