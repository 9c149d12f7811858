/*
 * Sets up a text view and fills it with paragraphs from its title, a dynamic list, a value list or
 * strings read from the view object itself. init reads the attributes, joins the tab group and
 * makes the editor, which holds the text and the selection. initChilds needs that editor, so it
 * must come later; it picks the source and calls updateFromTextSource, which runs again when the
 * source reports a change. Attribute handlers that hand a value to the editor test that it exists,
 * since they may be called before init has made it. Errors travel up as non-zero codes, and
 * functions that cannot return one echo it instead.
 */
#include "CTextView.h"

#include "CFontObject.h"
#include "CImage.h"
#include "CImageSetObject.h"
#include "CViewColors.h"
#include "CWindowSharedData.h"
#include "ErrorCodes.h"

#include <algorithm>

LUMO_SOURCE_FILE("Sources/UI/CTextView")

namespace lumo {

namespace {

// The class-wide handlers: each runs the virtual member and adds this file's position line to
// its error, so that a derived view changes a behaviour by overriding the member alone.
template <long (CTextView::*Member)(CAttribute&)>
long attrEntry(CObject* object, CAttribute& value)
{
    // The cast is not checked at run time, so these entries may be registered for CTextView and
    // classes derived from it, nothing else. Zero means success and passes through without a
    // position line.
    if (const long error = (static_cast<CTextView*>(object)->*Member)(value))
        return LUMO_ERROR_PASS(error, object->getFullName());
    return 0;
}

// The same wrapper for events whose member takes no parameters; paramsEntry below serves those
// that read the event's parameter map.
template <long (CTextView::*Member)()>
long plainEntry(CObject* object)
{
    if (const long error = (static_cast<CTextView*>(object)->*Member)())
        return LUMO_ERROR_PASS(error, object->getFullName());
    return 0;
}

template <long (CTextView::*Member)(CObject::CAttributeMap&)>
long paramsEntry(CObject* object, CObject::CAttributeMap& params)
{
    if (const long error = (static_cast<CTextView*>(object)->*Member)(params))
        return LUMO_ERROR_PASS(error, object->getFullName());
    return 0;
}

} // namespace

// The new view has no editor yet: init must succeed before paragraphs can be added or read.
CObject* CTextView::create()
{
    return new CTextView;
}

void CTextView::registerHandlers(CObjectHandlers& handlers)
{
    CView::registerHandlers(handlers);
    handlers.regAttribute(CString("font-name"), &attrEntry<&CTextView::attrFontName>);
    handlers.regAttribute(CString("is-paragraph-hoverable"), &attrEntry<&CTextView::attrIsParagraphHoverable>);
    handlers.regAttribute(CString("is-paragraph-selectable"), &attrEntry<&CTextView::attrIsParagraphSelectable>);
    handlers.regAttribute(CString("is-text-wrapped"), &attrEntry<&CTextView::attrIsTextWrapped>);
    handlers.regAttribute(CString("line-height-modifier"), &attrEntry<&CTextView::attrLineHeightModifier>);
    handlers.regAttribute(CString("max-text-height"), &attrEntry<&CTextView::attrMaxTextHeight>);
    handlers.regAttribute(CString("paragraph-hover-color"), &attrEntry<&CTextView::attrParagraphHoverColor>);
    handlers.regAttribute(CString("paragraph-select-color"), &attrEntry<&CTextView::attrParagraphSelectColor>);
    handlers.regAttribute(CString("paragraph-select-text-color"),
                          &attrEntry<&CTextView::attrParagraphSelectTextColor>);
    handlers.regAttribute(CString("paragraph-spacing"), &attrEntry<&CTextView::attrParagraphSpacing>);
    handlers.regAttribute(CString("text-alignment"), &attrEntry<&CTextView::attrTextAlignment>);
    handlers.regAttribute(CString("text-alignment-v"), &attrEntry<&CTextView::attrTextAlignmentV>);
    handlers.regAttribute(CString("text-color"), &attrEntry<&CTextView::attrTextColor>);
    handlers.regAttribute(CString("text-color1"), &attrEntry<&CTextView::attrTextColor1>);
    handlers.regAttribute(CString("text-color2"), &attrEntry<&CTextView::attrTextColor2>);
    handlers.regAttribute(CString("title"), &attrEntry<&CTextView::attrTitle>);
    handlers.regEvent(CString("auto-click"), &paramsEntry<&CTextView::onAutoClick>);
    handlers.regEvent(CString("copy"), &plainEntry<&CTextView::onCopy>);
    handlers.regEvent(CString("cursor-timer"), &plainEntry<&CTextView::onCursorTimer>);
    handlers.regEvent(CString("editbox-text-changed"), &paramsEntry<&CTextView::onEditBoxTextChanged>);
    handlers.regEvent(CString("editbox-timer"), &plainEntry<&CTextView::onEditBoxTimer>);
    handlers.regEvent(CString("paste"), &plainEntry<&CTextView::onPaste>);
    // This name must stay the same as the one given to listen in initChilds, for both the dynamic
    // list and the value list; otherwise a changed source no longer refills the view.
    handlers.regEvent(CString("text-source-update"), &plainEntry<&CTextView::onTextSourceUpdate>);
    handlers.regEvent(CString("virtual-keyboard-press"), &paramsEntry<&CTextView::onVirtualKeyboardPress>);
}

CTextView::CTextView() = default;

CTextView::~CTextView()
{
    // The timer is a child: the tree releases it, and removeChild forgets it.
    dynamicList.reset();
    valueList.reset();
    globalSettings.reset();
}

// ---------------------------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------------------------

long CTextView::init()
{
    if (const long error = CView::init())
        return LUMO_ERROR_PASS(error, getFullName());
    // registerHandlers above has no entry for most attributes read in this function, so setting
    // one of those later does not reach its member through this class. Those that do have an
    // entry, such as is-text-wrapped, can change afterwards.
    disabledParagraphOpacity = getDoubleAttribute(CString("disabled-paragraph-opacity"));
    separatorChar = getStringAttribute(CString("separator-char"));
    textClipRegion = getFullAreaIndex();

    isAcceptEnter = getBoolAttribute(CString("is-accept-enter"));
    isEditBoxOnDblClick = getBoolAttribute(CString("is-editbox-on-dblclick"));
    // Double click wins over the other two ways to open the edit box: with is-editbox-on-dblclick
    // and is-editbox-on-click both true, isEditBoxOnClick ends up false.
    isEditBoxOnSingleClick = !isEditBoxOnDblClick && getBoolAttribute(CString("is-editbox-on-singleclick"));
    isEditBoxOnClick = !isEditBoxOnDblClick && getBoolAttribute(CString("is-editbox-on-click"));
    isPressed = false;
    isSelectAllOnFocus = getBoolAttribute(CString("is-select-all-on-focus"));
    isVirtualKeyboardAllowed = getBoolAttribute(CString("is-virtual-keyboard-allowed"));
    doSendSameResult = getBoolAttribute(CString("do-send-same-result"));
    doUpdateWhenFocused = getBoolAttribute(CString("do-update-when-focused"));
    maxParagraphLength = getIntAttribute(CString("max-paragraph-length"));

    if (const long error = joinTabGroup())
        return LUMO_ERROR_PASS(error, getFullName());

    cursorClipRegion = addClipRegion();
    hoverClipRegion = addClipRegion();
    selectedClipRegion = addClipRegion();
    for (int& region : selectionClipRegions)
        region = addClipRegion();

    // Without a window manager, or with a scale of zero or less, the editor is made at scale 1.
    const double windowScale =
        windowManager != nullptr && windowManager->getVisualScale() > 0 ? windowManager->getVisualScale() : 1.0;
    editor = new CTextEditor(this, windowScale);
    CTextEditor& e = *editor.get();
    e.isPassword = getBoolAttribute(CString("is-password"));
    e.isReadOnly = getBoolAttribute(CString("is-read-only"));
    // What the user types into a field shows as typed; shown texts keep their mark-up.
    e.isLiteral = !e.isReadOnly;
    // What no one edits shows its start and a "..." where a row meets the view's edge.
    e.setIsElided(e.isReadOnly);
    e.setAcceptChars(getStringAttribute(CString("accept-chars")));
    e.activeParagraphPrefix = getStringAttribute(CString("active-paragraph-prefix"));
    // The prefix was written straight into the editor's field, so a paragraph that is already
    // active has to be queued for wrapping by hand. The search keeps it from being queued twice.
    if (e.activeParagraph != -1 && e.paragraphsToWrap.find(e.activeParagraph) < 0)
        e.paragraphsToWrap.add(e.activeParagraph);
    e.allowNoParagraphs = getBoolAttribute(CString("allow-no-paragraphs"));
    // The view's flag and the editor's are set together because attrIsTextWrapped compares with
    // the view's flag and skips equal values; if the two started out different, that handler could
    // leave them so.
    isTextWrapped = getBoolAttribute(CString("is-text-wrapped"));
    e.setIsWrapped(isTextWrapped);
    e.maxParagraphLength = maxParagraphLength;
    // Nothing shows before the first layout: paragraphs are measured, not laid out, until then.
    e.setLayoutBand(0, 0);
    // Refers to the editor's own rectangles rather than a copy, so what updateSelectedArea changes
    // is seen here at once. It must not be used after the editor is gone.
    selectionRects = e.selectedArea;

    globalSettings.bindRequired(this, CString("ui.global-settings"), CString(), this, CString());
    return 0;
}

// Fields of one tab group share a value list kept under the root view. The first field to arrive
// creates it, and each one appends its full name, so the list is in the order in which the fields
// joined.
long CTextView::joinTabGroup()
{
    CString group = getStringAttribute(CString("tab-group"));
    // Leaves tabGroupPath as it was, which is how performRelease can tell that there is no group
    // to leave.
    if (group.isEmpty())
        return 0;
    // Makes the group usable as part of an object name, as the dot has a meaning in the lookup
    // path built below. The group "main.login#2" becomes "main--login--2", and the path
    // ".tab-group-value-list-main--login--2".
    group.replace(".", "--");
    group.replace("#", "--");
    const CString name = CString("tab-group-value-list-") + group;
    tabGroupPath = CString(".") + name;
    CView* root = getRootView() != nullptr ? getRootView() : this;
    // The result is null both when nothing has that name and when the object found is not a value
    // list; either way a new one is made.
    auto* list = dynamic_cast<CValueList*>(root->findObjectInternal(tabGroupPath));
    if (list == nullptr) {
        CObject* made = nullptr;
        // The tag comes from an attribute, so the object made can be of another type. That is why
        // it is cast and tested again below.
        if (const long error = root->createChild(made, getStringAttribute(CString("value-list-manual-tag")), name,
                                                 false, nullptr, nullptr))
            return LUMO_ERROR_PASS(error, getFullName());
        list = dynamic_cast<CValueList*>(made);
        if (list == nullptr) {
            // Leaving it would make every later field of the group try (and fail) again.
            if (made != nullptr)
                made->release();
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CTextView_init_FailTabGroupValueList Unable to create tab group value list");
        }
    }
    // The strings are a local copy; nothing joins the group until setValues writes them back.
    CValueList::Strings values = list->getValues(false);
    values.add(getFullName());
    if (const long error = list->setValues(values))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CTextView::removeChild(CObject* child)
{
    // Forgotten before the base call, so that nothing running during the removal can reach the
    // timer through this pointer.
    if (child == clickEditTimer)
        clickEditTimer = nullptr;
    CView::removeChild(child);
}

// Undoes joinTabGroup before the base release, because finding the list takes the root view and
// finding the entry takes this view's full name, the same string that was added on joining.
void CTextView::performRelease()
{
    cancelClickEdit();
    if (!tabGroupPath.isEmpty()) {
        CView* root = getRootView() != nullptr ? getRootView() : this;
        if (auto* list = dynamic_cast<CValueList*>(root->findObjectInternal(tabGroupPath))) {
            CValueList::Strings values = list->getValues(false);
            const int at = values.find(getFullName());
            // A name that is not in the list leaves the strings unchanged.
            if (at >= 0)
                values.erase(at);
            // There is no caller to return an error to here, so it is echoed and the release goes
            // on.
            if (const long error = list->setValues(values))
                echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
        }
    }
    CView::performRelease();
}

long CTextView::initChilds()
{
    if (const long error = CView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    if (colors != nullptr) {
        // The same slots that the handlers for text-color, text-color1 and text-color2 write; see
        // setColourSlot.
        colors->setColor(3, getStringAttribute(CString("text-color")));
        colors->setColor(4, getStringAttribute(CString("text-color1")));
        colors->setColor(5, getStringAttribute(CString("text-color2")));
    }
    // Sources are tried in a fixed order, and only when the title is empty: first text-source as a
    // dynamic list, then as a value list, and last the strings converted from this object. A view
    // with a title keeps the paragraphs it has and skips them all.
    if (getStringAttribute(CString("title")).isEmpty()) {
        editor->clearParagraphs();
        dynamicList.bindByAttr(this, CString("text-source"), CString(), this);
        if (dynamicList.get() != nullptr) {
            dynamicListParentId = getIntAttribute(CString("dynamic-list-parent-id"));
            dynamicListParentItem = getIntAttribute(CString("dynamic-list-parent-item"));
            dynamicList.listen(CString("dynamic-list-updated"), CString("text-source-update"));
            CImage* arrow = CImageSetObject::findImage(CString("is.button"), CString("DynListArrow"), false);
            // Stays null when the image is missing or has no layers, so code that draws the arrow
            // must test it. Otherwise it points into the image and does not own the layer.
            subListArrow = arrow != nullptr && arrow->getLayerCount() > 0 ? &arrow->getLayer(0) : nullptr;
            if (const long error = updateFromTextSource())
                return LUMO_ERROR_PASS(error, getFullName());
        } else {
            // The dynamic list reference is dropped before the same attribute is tried as a value
            // list, so that updateFromTextSource takes the right branch.
            dynamicList.reset();
            valueList.bindByAttr(this, CString("text-source"), CString(), this);
            valueList.setRequired(getBoolAttribute(CString("is-text-source-forced")));
            valueList.listen(CString("values-changed"), CString("text-source-update"));
            if (valueList.get() != nullptr) {
                if (const long error = updateFromTextSource())
                    return LUMO_ERROR_PASS(error, getFullName());
            } else {
                CValueList::Strings blocks;
                CValueList::convertObjectToStrings(this, blocks);
                for (int i = 0; i < blocks.getCount(); ++i)
                    addParagraph(blocks[i], false);
                if (const long error = updateCompactSize())
                    return LUMO_ERROR_PASS(error, getFullName());
            }
        }
    }
    const int itemCount = getIntAttribute(CString("max-item-count"));
    if (itemCount > 0) {
        // The height below is worked out from the editor's line measures, so pending changes are
        // applied first.
        editor->update();
        const double n = itemCount;
        // Room for one line more than the item count, with one spacing per item. The editor's
        // measures are already scaled, so the sum is divided by the scale. With 5 items, ascent
        // 12, descent 4, spacing 2 and scale 2 it is (6 * 16 + 5 * 2) / 2 = 53.
        const double height = ((n + 1) * (editor->ascent + editor->descent) + n * editor->paragraphSpacing) /
                              (getViewArea() != nullptr ? getViewArea()->getUIScale() : scale());
        if (const long error = setAttribute(CString("max-text-height"), height, true))
            return LUMO_ERROR_PASS(error, getFullName());
        // Before the window it opens in is made at its first size: thousands of rows would ask
        // for one taller than the editor draws.
        if (const long error = followMaxTextHeight())
            return LUMO_ERROR_PASS(error, getFullName());
    }
    // Has to wait until the paragraphs are in place, as the attribute is an index into them.
    editor->selectParagraph(getIntAttribute(CString("selected-paragraph")));
    scrollToSelectedParagraph();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Paragraphs and sources
// ---------------------------------------------------------------------------------------------

int CTextView::addParagraph(const CString& text, bool updateSize)
{
    const int index = editor->addParagraph(text);
    // Callers that add many paragraphs pass false and call updateCompactSize once at the end. The
    // return value is the new paragraph's index, so a failed size update can only be echoed.
    if (updateSize)
        if (const long error = updateCompactSize())
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    return index;
}

int CTextView::getSelectedParagraph() const
{
    return editor ? editor.get()->selectedParagraph : -1;
}

// Turns a source item into the text to show by cutting it at the last separator: with separator
// "|", "a|b|7" shows as "a|b". An item without the separator is shown whole, and one whose only
// separator comes first shows as empty text.
CString CTextView::shownItem(const CString& item, const CString& separator, bool disabled)
{
    CString text = item;
    if (!separator.isEmpty()) {
        const int at = item.rfind(separator);
        if (at >= 0)
            text = item.substr(0, at);
    }
    // The prefix is added only when the text does not mark itself as disabled already, so it is
    // never put on twice.
    if (disabled && CTextWrapper::getItemEnabled(text))
        text = CTextWrapper::DisabledPrefix + text;
    return text;
}

long CTextView::onTextSourceUpdate()
{
    return updateFromTextSource();
}

long CTextView::updateFromTextSource()
{
    CTextEditor& e = *editor.get();
    e.clearParagraphs();
    if (CDynList* list = dynamicList.get()) {
        // The sub-list is looked up on every refill, so a changed parent item is followed.
        listId = list->getSubListId(dynamicListParentId, dynamicListParentItem);
        list->getListItems(listId, items, false);
        // The items copied above may be empty because the list has none yet. This asks for them,
        // and the dynamic-list-updated event, when it comes, runs this function again.
        if (!list->hasListItems(listId))
            list->updateListValues(listId);
        // Cut before the loop, so that items and paragraphs stay the same length and item i is
        // shown by paragraph i.
        if (CValueList::isBeyondItemBound(items.getCount(), getFullName()))
            items.setItemCount(CValueList::MaxItemCount);
        for (int i = 0; i < items.getCount(); ++i)
            addParagraph(shownItem(items[i], separatorChar, list->getListItemRecord(listId, i).isDisabled), false);
        // The active item is an index, so it is set after the paragraphs it counts have been
        // added.
        e.setActiveParagraph(list->getActiveItem(listId));
    } else if (CValueList* values = valueList.get()) {
        // A value list holds no more than the bound already.
        items = values->getValues(false);
        const int single = getIntAttribute(CString("text-source-single-value"));
        // A negative value shows all items; zero or more shows just that one. An index past the
        // end, such as 5 with 3 items, adds one empty paragraph, so the view still counts as
        // having content and is not disabled below.
        if (single < 0) {
            for (int i = 0; i < items.getCount(); ++i)
                addParagraph(shownItem(items[i], separatorChar, false), false);
        } else
            addParagraph(single < items.getCount() ? shownItem(items[single], separatorChar, false) : CString(), false);
    }
    e.update();
    // Decided before the no-items-title paragraph is added: that one is only a notice, and
    // counting it would enable a view that has nothing to choose from.
    if (e.getParagraphCount() > 0) {
        if (const long error = setAttribute(CString("is-disabled"), CString("false"), true))
            return LUMO_ERROR_PASS(error, getFullName());
    } else {
        if (const long error = setAttribute(CString("is-disabled"), CString("true"), true))
            return LUMO_ERROR_PASS(error, getFullName());
        addParagraph(getStringAttribute(CString("no-items-title")), false);
    }
    // The size is brought up to date first, then the clip regions, and the redraw comes last so
    // that it sees both.
    if (const long error = updateCompactSize())
        return LUMO_ERROR_PASS(error, getFullName());
    updateClipRegions();
    redrawAll();
    return 0;
}

long CTextView::updateSelectedParagraph(bool sendEvent)
{
    CTextEditor& e = *editor.get();
    const int s = e.selectedParagraph;
    e.update();
    const int n = e.getParagraphCount();
    // Brings the selection into range: with 4 paragraphs, 7 becomes 3 and -1 becomes 0; with none
    // it is -1.
    const int c = n == 0 ? -1 : (s < 0 ? 0 : std::min(s, n - 1));
    if (c == s && !paragraphAt(c).isDisabled)
        return 0;
    if (sendEvent)
        if (const long error = this->sendEvent(CString("selected-paragraph-changed"), false))
            return LUMO_ERROR_PASS(error, getFullName());
    e.selectParagraph(c);
    return 0;
}

// Out-of-range indexes, -1 included, give the editor's empty paragraph, so callers need no check
// of their own. The result is a reference into the editor: do not keep it across a change of the
// paragraphs.
const CParagraph& CTextView::paragraphAt(int index) const
{
    const CTextEditor& e = *editor.get();
    return index >= 0 && index < e.paragraphs.getCount() ? e.paragraphs[index] : e.emptyParagraph;
}

CString CTextView::paragraphText(int index)
{
    // Returns a copy, which stays valid when the paragraphs change, and empty text for an index
    // out of range.
    return index >= 0 && index < editor->getParagraphCount() ? editor->paragraphs[index].text : CString();
}

// ---------------------------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------------------------

long CTextView::attrFontName(CAttribute& attr)
{
    const CString name = attr.getString();
    if (name.isEmpty())
        return LUMO_ERROR(0, getFullName(), "@lumostr_CTextView_attrFontName_FontNameEmpty Attribute 'font-name' is empty");
    if (name == fontName)
        return 0;
    auto* font = dynamic_cast<CFontObject*>(findObjectInternal(name));
    if (font == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CTextView_attrFontName_NoFont Font '%1' not found.", name);
    // Returns without storing the name, so setting the same font once the editor exists is not
    // taken for a repeat and skipped.
    if (!editor)
        return 0;
    if (const long error = editor->setFontObject(font))
        return LUMO_ERROR_PASS(error, getFullName());
    // Only now: a name that failed is looked up again when it is set again.
    fontName = name;
    if (const long error = updateCompactSize())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CTextView::attrIsParagraphHoverable(CAttribute& attr)
{
    if (editor)
        editor->isParagraphHoverable = attr.getBool(false);
    return 0;
}

long CTextView::attrIsParagraphSelectable(CAttribute& attr)
{
    if (editor)
        editor->isParagraphSelectable = attr.getBool(false);
    return 0;
}

long CTextView::attrIsTextWrapped(CAttribute& attr)
{
    const bool wrapped = attr.getBool(false);
    // Equal values are skipped, so setting the attribute again does not reach the editor.
    if (editor && wrapped != isTextWrapped) {
        isTextWrapped = wrapped;
        editor->setIsWrapped(wrapped);
    }
    return 0;
}

long CTextView::attrLineHeightModifier(CAttribute& attr)
{
    if (editor)
        editor->setLineHeightModifier(attr.getDouble(0.0) * scale());
    // The attribute is in unscaled units and the editor works in scaled ones: 4 at scale 1.5
    // becomes 6. Paragraph spacing is converted the same way.
    return 0;
}

long CTextView::attrMaxTextHeight(CAttribute& attr)
{
    // Kept unscaled, unlike the spacing values, which is why initChilds divides by the scale
    // before setting this attribute. It takes effect at the next layout.
    maxTextHeight = attr.getDouble(0.0);
    flagLayoutUpdate();
    return 0;
}

// The slots are 0 paragraph hover, 1 paragraph select, 2 selected paragraph's text, and 3 to 5 the
// three text colors. Code that reads the colors has to use the same numbers. Without a color table
// the value is not stored, but the view is still redrawn.
long CTextView::setColourSlot(int slot, CAttribute& attr)
{
    if (colors != nullptr)
        colors->setColor(slot, attr.getString());
    redrawAll();
    return 0;
}

long CTextView::attrParagraphHoverColor(CAttribute& attr)
{
    return setColourSlot(0, attr);
}

long CTextView::attrParagraphSelectColor(CAttribute& attr)
{
    return setColourSlot(1, attr);
}

long CTextView::attrParagraphSelectTextColor(CAttribute& attr)
{
    return setColourSlot(2, attr);
}

long CTextView::attrTextColor(CAttribute& attr)
{
    return setColourSlot(3, attr);
}

long CTextView::attrTextColor1(CAttribute& attr)
{
    return setColourSlot(4, attr);
}

long CTextView::attrTextColor2(CAttribute& attr)
{
    return setColourSlot(5, attr);
}

long CTextView::attrParagraphSpacing(CAttribute& attr)
{
    if (editor)
        editor->setParagraphSpacing(attr.getDouble(0.0) * scale());
    return 0;
}

long CTextView::attrTextAlignment(CAttribute& attr)
{
    // Any value other than left, right and justify, empty text included, means centered.
    const CString& value = attr.getString();
    const CTextWrapper::ETextAlignment alignment = value == "left"      ? CTextWrapper::AlignLeft
                                                   : value == "right"   ? CTextWrapper::AlignRight
                                                   : value == "justify" ? CTextWrapper::AlignJustify
                                                                        : CTextWrapper::AlignCenter;
    if (editor && alignment != editor->textAlignment) {
        editor->setTextAlignment(alignment);
        redrawAll();
    }
    return 0;
}

long CTextView::attrTextAlignmentV(CAttribute& attr)
{
    // Likewise, everything but "top" is centered vertically.
    const CTextWrapper::ETextAlignmentV alignment =
        attr.getString() == "top" ? CTextWrapper::AlignVTop : CTextWrapper::AlignVCenter;
    if (editor && alignment != editor->textAlignmentV) {
        editor->setTextAlignmentV(alignment);
        redrawAll();
    }
    return 0;
}

long CTextView::attrTitle(CAttribute& attr)
{
    // While the user is in the field a new title is dropped, not kept for later, unless
    // do-update-when-focused is set; otherwise it would replace what is being typed.
    if (!editor || (isFocused && !doUpdateWhenFocused))
        return 0;
    const CString text = attr.getString();
    // The paragraph count matters too: a view with several paragraphs must be refilled even when
    // the first one equals the new title.
    if (text == paragraphAt(0).text && editor->getParagraphCount() < 2)
        return 0;
    title = text;
    editor->clearParagraphs();
    addParagraph(text, false);
    if (const long error = updateCompactSize())
        return LUMO_ERROR_PASS(error, getFullName());
    redrawAll();
    // Reached only with do-update-when-focused. The old cursor and selection belonged to the
    // replaced text, so the whole new text is selected and the cursor moved with it.
    if (isFocused)
        editor->selectAll(true);
    return 0;
}

} // namespace lumo
