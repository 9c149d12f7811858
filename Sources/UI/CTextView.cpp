#include "CTextView.h"

#include "CFontObject.h"
#include "CImage.h"
#include "CImageSetObject.h"
#include "CIntervalTimer.h"
#include "CSector.h"
#include "CTarget.h"
#include "CViewArea.h"
#include "CViewColors.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "ErrorCodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

LUMO_SOURCE_FILE("Sources/UI/CTextView")

namespace lumo {

namespace {

// The class-wide handlers: each runs the virtual member and adds this file's position line to
// its error, so that a derived view changes a behaviour by overriding the member alone.
template <long (CTextView::*Member)(CAttribute&)>
long attrEntry(CObject* object, CAttribute& value)
{
    if (const long error = (static_cast<CTextView*>(object)->*Member)(value))
        return LUMO_ERROR_PASS(error, object->getFullName());
    return 0;
}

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

bool readBool(CObject::CAttributeMap& params, const char* name)
{
    CAttribute* value = CObject::valueOf(params, CString(name));
    return value != nullptr && value->getBool(false);
}

int readInt(CObject::CAttributeMap& params, const char* name, int def)
{
    CAttribute* value = CObject::valueOf(params, CString(name));
    return value != nullptr ? value->getInt(def) : def;
}

double readDouble(CObject::CAttributeMap& params, const char* name)
{
    CAttribute* value = CObject::valueOf(params, CString(name));
    return value != nullptr ? value->getDouble(0.0) : 0.0;
}

CString readString(CObject::CAttributeMap& params, const char* name)
{
    CAttribute* value = CObject::valueOf(params, CString(name));
    return value != nullptr ? value->getString() : CString();
}

bool differs(double a, double b)
{
    return std::fabs(a - b) > CTextWrapper::SettingEpsilon;
}

bool isBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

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
    handlers.regEvent(CString("text-source-update"), &plainEntry<&CTextView::onTextSourceUpdate>);
    handlers.regEvent(CString("virtual-keyboard-press"), &paramsEntry<&CTextView::onVirtualKeyboardPress>);
}

CTextView::CTextView() = default;

CTextView::~CTextView()
{
    // The timer is a child: the tree releases it; only the listening goes here.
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
    disabledParagraphOpacity = getDoubleAttribute(CString("disabled-paragraph-opacity"));
    separatorChar = getStringAttribute(CString("separator-char"));
    textClipRegion = getFullAreaIndex();

    isAcceptEnter = getBoolAttribute(CString("is-accept-enter"));
    isEditBoxOnDblClick = getBoolAttribute(CString("is-editbox-on-dblclick"));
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

    const double windowScale =
        windowManager != nullptr && windowManager->getVisualScale() > 0 ? windowManager->getVisualScale() : 1.0;
    editor = new CTextEditor(this, windowScale);
    CTextEditor& e = *editor.get();
    e.isPassword = getBoolAttribute(CString("is-password"));
    e.isReadOnly = getBoolAttribute(CString("is-read-only"));
    e.setAcceptChars(getStringAttribute(CString("accept-chars")));
    e.activeParagraphPrefix = getStringAttribute(CString("active-paragraph-prefix"));
    if (e.activeParagraph != -1 && e.paragraphsToWrap.find(e.activeParagraph) < 0)
        e.paragraphsToWrap.add(e.activeParagraph);
    e.allowNoParagraphs = getBoolAttribute(CString("allow-no-paragraphs"));
    isTextWrapped = getBoolAttribute(CString("is-text-wrapped"));
    e.setIsWrapped(isTextWrapped);
    e.maxParagraphLength = maxParagraphLength;
    selectionRects = e.selectedArea;

    globalSettings.bindRequired(this, CString("ui.global-settings"), CString(), this, CString());
    return 0;
}

long CTextView::joinTabGroup()
{
    CString group = getStringAttribute(CString("tab-group"));
    if (group.isEmpty())
        return 0;
    group.replace(".", "--");
    group.replace("#", "--");
    const CString name = CString("tab-group-value-list-") + group;
    tabGroupPath = CString(".") + name;
    CView* root = getRootView() != nullptr ? getRootView() : this;
    auto* list = dynamic_cast<CValueList*>(root->findObjectInternal(tabGroupPath));
    if (list == nullptr) {
        CObject* made = nullptr;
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
    CValueList::Strings values = list->getValues(false);
    values.add(getFullName());
    if (const long error = list->setValues(values))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CTextView::performRelease()
{
    cancelClickEdit();
    if (!tabGroupPath.isEmpty()) {
        CView* root = getRootView() != nullptr ? getRootView() : this;
        if (auto* list = dynamic_cast<CValueList*>(root->findObjectInternal(tabGroupPath))) {
            CValueList::Strings values = list->getValues(false);
            const int at = values.find(getFullName());
            if (at >= 0)
                values.erase(at);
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
        colors->setColor(3, getStringAttribute(CString("text-color")));
        colors->setColor(4, getStringAttribute(CString("text-color1")));
        colors->setColor(5, getStringAttribute(CString("text-color2")));
    }
    if (getStringAttribute(CString("title")).isEmpty()) {
        editor->clearParagraphs();
        dynamicList.bindByAttr(this, CString("text-source"), CString(), this);
        if (dynamicList.get() != nullptr) {
            dynamicListParentId = getIntAttribute(CString("dynamic-list-parent-id"));
            dynamicListParentItem = getIntAttribute(CString("dynamic-list-parent-item"));
            dynamicList.listen(CString("dynamic-list-updated"), CString("text-source-update"));
            CImage* arrow = CImageSetObject::findImage(CString("is.button"), CString("DynListArrow"), false);
            subListArrow = arrow != nullptr && arrow->getLayerCount() > 0 ? &arrow->getLayer(0) : nullptr;
            if (const long error = updateFromTextSource())
                return LUMO_ERROR_PASS(error, getFullName());
        } else {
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
        editor->update();
        const double n = itemCount;
        const double height = ((n + 1) * (editor->ascent + editor->descent) + n * editor->paragraphSpacing) /
                              (getViewArea() != nullptr ? getViewArea()->getUIScale() : scale());
        if (const long error = setAttribute(CString("max-text-height"), height, true))
            return LUMO_ERROR_PASS(error, getFullName());
    }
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
    if (updateSize)
        if (const long error = updateCompactSize())
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    return index;
}

int CTextView::getSelectedParagraph() const
{
    return editor ? editor.get()->selectedParagraph : -1;
}

CString CTextView::shownItem(const CString& item, const CString& separator, bool disabled)
{
    CString text = item;
    if (!separator.isEmpty()) {
        const int at = item.rfind(separator);
        if (at >= 0)
            text = item.substr(0, at);
    }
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
        listId = list->getSubListId(dynamicListParentId, dynamicListParentItem);
        list->getListItems(listId, items, false);
        if (!list->hasListItems(listId))
            list->updateListValues(listId);
        for (int i = 0; i < items.getCount(); ++i)
            addParagraph(shownItem(items[i], separatorChar, list->getListItemRecord(listId, i).isDisabled), false);
        e.setActiveParagraph(list->getActiveItem(listId));
    } else if (CValueList* values = valueList.get()) {
        items = values->getValues(false);
        const int single = getIntAttribute(CString("text-source-single-value"));
        if (single < 0) {
            for (int i = 0; i < items.getCount(); ++i)
                addParagraph(shownItem(items[i], separatorChar, false), false);
        } else
            addParagraph(single < items.getCount() ? shownItem(items[single], separatorChar, false) : CString(), false);
    }
    e.update();
    if (e.getParagraphCount() > 0) {
        if (const long error = setAttribute(CString("is-disabled"), CString("false"), true))
            return LUMO_ERROR_PASS(error, getFullName());
    } else {
        if (const long error = setAttribute(CString("is-disabled"), CString("true"), true))
            return LUMO_ERROR_PASS(error, getFullName());
        addParagraph(getStringAttribute(CString("no-items-title")), false);
    }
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
    const int c = n == 0 ? -1 : (s < 0 ? 0 : std::min(s, n - 1));
    if (c == s && !paragraphAt(c).isDisabled)
        return 0;
    if (sendEvent)
        if (const long error = this->sendEvent(CString("selected-paragraph-changed"), false))
            return LUMO_ERROR_PASS(error, getFullName());
    e.selectParagraph(c);
    return 0;
}

const CParagraph& CTextView::paragraphAt(int index) const
{
    const CTextEditor& e = *editor.get();
    return index >= 0 && index < e.paragraphs.getCount() ? e.paragraphs[index] : e.emptyParagraph;
}

CString CTextView::paragraphText(int index)
{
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
    return 0;
}

long CTextView::attrMaxTextHeight(CAttribute& attr)
{
    maxTextHeight = attr.getDouble(0.0);
    flagLayoutUpdate();
    return 0;
}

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
    if (!editor || (isFocused && !doUpdateWhenFocused))
        return 0;
    const CString text = attr.getString();
    if (text == paragraphAt(0).text && editor->getParagraphCount() < 2)
        return 0;
    title = text;
    editor->clearParagraphs();
    addParagraph(text, false);
    if (const long error = updateCompactSize())
        return LUMO_ERROR_PASS(error, getFullName());
    redrawAll();
    if (isFocused)
        editor->selectAll(true);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Layout and scrolling
// ---------------------------------------------------------------------------------------------

void CTextView::askForRecompaction()
{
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
            e.requireFullUpdate();
        }
    }
    if (maxTextHeight > 1) {
        double w = 0, h = 0;
        e.getTextSize(w, h);
        if (differs(h, lastTextHeight)) {
            lastTextHeight = h;
            const double areaScale = getViewArea() != nullptr ? getViewArea()->getUIScale() : scale();
            const double H = h / areaScale;
            const double height = H < maxTextHeight + MaxHeightSlack ? H + WholeTextExtra : maxTextHeight;
            if (const long error = setAttribute(CString("height"), height, true))
                return LUMO_ERROR_PASS(error, getFullName());
            askForRecompaction();
        }
    }
    if (differs(total.width, e.wrapWidth)) {
        e.setWrapWidth(total.width);
        askForRecompaction();
    }
    if (differs(total.height, e.availableHeight)) {
        e.setAvailableHeight(total.height);
        askForRecompaction();
    }
    updateClipRegions();
    if (isEditBoxPending) {
        isEditBoxPending = false;
        if (const long error = doShowEditBox())
            return LUMO_ERROR_PASS(error, getFullName());
    } else if (isVirtualKeyboardPending) {
        isVirtualKeyboardPending = false;
        CWindowRenderer* renderer = findRenderer();
        if (renderer != nullptr) {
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
            const CString held = localPopupWindow.get() != nullptr ? *localPopupWindow.get() : CString();
            if (const long error = renderer->setAttribute(CString("last-virtual-keyboard"), held, true))
                return LUMO_ERROR_PASS(error, getFullName());
        }
    }
    return 0;
}

long CTextView::updateCompactSize()
{
    if (!editor)
        return 0;
    CTextEditor& e = *editor.get();
    double w = 0, h = 0;
    e.getTextSize(w, h);
    if (!isTextWrapped) {
        if (!e.isReadOnly)
            w += CursorRoom;
        if (const long error = setAttribute(CString("compact-width"), w / scale(), true))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    if (const long error = setAttribute(CString("compact-height"), h / scale(), true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = updateRatio())
        return LUMO_ERROR_PASS(error, getFullName());
    e.updateCursor();
    if (getTime() < scrollRequestEnd)
        if (const long error = doScrollToParagraph(1.0))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CTextView::updateRatio()
{
    if (!getIsScrollable() || !(clipArea.height >= 1) || !editor)
        return 0;
    CTextEditor& e = *editor.get();
    double w = 0, h = 0;
    e.getTextSize(w, h);
    double left = 0, top = 0, right = 0, bottom = 0;
    if (CViewArea* area = getViewArea())
        area->getInnerBorder(left, top, right, bottom);
    const double contentW = std::round(w + left + right);
    const double contentH = std::round(h + top + bottom);
    auto ratioOf = [](double visible, double content) {
        double r = content > 1 ? visible / content : 1.0;
        r = std::clamp(r, 0.0, 1.0);
        return r > RatioSnap ? 1.0 : r;
    };
    const double rx = ratioOf(clipArea.width, contentW);
    const double ry = ratioOf(clipArea.height, contentH);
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

void CTextView::scrollToSelectedParagraph()
{
    scrollParagraph = getSelectedParagraph();
    scrollRequestEnd = getTime() + ScrollRequestSeconds;
    askForRecompaction();
}

long CTextView::doScrollToParagraph(double onlyWhenPlaced)
{
    if (scrollParagraph < 0 || totalArea.height < 1 || !editor)
        return 0;
    CTextEditor& e = *editor.get();
    CViewArea* area = getViewArea();
    const double r = area != nullptr && area->isScrollable() ? area->getValue(CViewArea::VirtualRatioY) : 1.0;
    e.update();
    double offset = 0;
    if (scrollParagraph >= e.getParagraphCount())
        offset = 1 - r;
    else {
        const double t = paragraphAt(scrollParagraph).top;
        double u = paragraphAt(scrollParagraph + 1).top;
        if (t <= 1 && onlyWhenPlaced != 0)
            return 0;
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
        if (area.width >= OverlayMinExtent && area.height >= OverlayMinExtent && region != hoverClipRegion &&
            region != selectedClipRegion)
            isOverlayDrawn = true;
    };
    place(hoverClipRegion, hovered != selected ? band(hovered) : CRectangle());
    place(selectedClipRegion, band(selected));
    for (int i = 0; i < 3; ++i)
        place(selectionClipRegions[i], selectionRects != nullptr ? selectionRects[i] : CRectangle());
    CRectangle cursorArea;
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
    if (!editor || colors == nullptr)
        return true;
    CTextEditor& e = *editor.get();
    e.update();
    CDynList* list = dynamicList.get();
    for (auto it = e.lineMap.begin(); it != e.lineMap.end(); ++it) {
        const CLine& line = *it.value();
        const CParagraph& paragraph = paragraphAt(line.paragraph);
        for (const CCharacter& c : line.characters) {
            if (c.image == nullptr)
                continue;
            for (int k = 0; k < c.image->getLayerCount(); ++k) {
                if (c.colourNameIndex == -1) {
                    d.slotColours[c.colourSlot + 3] = colors->getColor(c.colourSlot + 3);
                    continue;
                }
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
    if (selected >= 0 && d.hoverColour != nullptr && !getIsDisabledForDraw()) {
        if (const CColor* fill = d.selectColour != nullptr ? d.selectColour : d.textColour)
            drawFilledRect(sector, selectedClipRegion, fill, 255);
    }
    if (d.hoverColour != nullptr)
        drawFilledRect(sector, hoverClipRegion, d.hoverColour, 255);

    const CRectangleInt& area = const_cast<CSector&>(sector).getArea();
    const double T = area.y - totalArea.y;
    const double B = T + area.height;
    const double sectorLeft = area.x;
    const double sectorRight = area.x + area.width;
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
        double penX = totalArea.x + line->x;
        const double L = line->top + originY;
        const CColor* arrowColour = nullptr;
        const bool inSelection = line->paragraph == selected;
        for (const CCharacter& c : line->characters) {
            if ((penX + c.width >= sectorLeft || c.isRule) && c.image != nullptr) {
                for (int k = 0; k < c.image->getLayerCount(); ++k) {
                    const CColor* colour = nullptr;
                    if (inSelection && (c.usesTextColour || c.isGlyph)) {
                        colour = d.selectTextColour != nullptr ? d.selectTextColour : d.textColour;
                        arrowColour = colour;
                    } else if (c.colourNameIndex == -1) {
                        if (const auto* found = CObject::valueOf(d.slotColours, c.colourSlot + 3))
                            colour = *found;
                        if (c.colourSlot == 0)
                            arrowColour = colour;
                    } else {
                        const CString name = (c.colourNameIndex < paragraph.colourNames.getCount()
                                                  ? paragraph.colourNames[c.colourNameIndex]
                                                  : CString()) +
                                             c.image->getLayer(k).getColor();
                        if (const auto* found = CObject::valueOf(d.namedColours, name))
                            colour = *found;
                    }
                    if (colour == nullptr)
                        continue;
                    const CPointInt at{static_cast<int>(std::lround(penX)),
                                       static_cast<int>(std::lround(line->contentShift + L + c.baseline))};
                    drawImageLayer(sector, &c.image->getLayer(k), at, textClipRegion, colour, opacity, true, false);
                }
            }
            penX += c.width;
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
    if (isOverlayDrawn) {
        for (int region : selectionClipRegions)
            drawInvertedRect(sector, region);
        drawInvertedRect(sector, cursorClipRegion);
    }
}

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
    focusText = paragraphText(0);
    if (rootViewTyped != nullptr)
        listenObject(rootViewTyped->buildObjectName(CString(".window-renderer.cursor-timer")), CString("tick"),
                     CString("cursor-timer"));
    if (const long error = updateDelayedOperations())
        return LUMO_ERROR_PASS(error, getFullName());
    editor->handleFocus(isSelectAllOnFocus || readBool(params, "is-tab"), isSelectAllOnFocus);
    if (isVirtualKeyboardShown()) {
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
    const bool cancelled = editor->isCancelled;
    if (const long error = runCommand(CString("blur"), nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    if (cancelled) {
        if (const long error = setAttribute(CString("title"), focusText, true))
            return LUMO_ERROR_PASS(error, getFullName());
    } else if (const long error = handleTextChange())
        return LUMO_ERROR_PASS(error, getFullName());
    CAttributeMap params;
    params[CString("text")].assignString(paragraphText(0));
    params[CString("paragraph-index")] = getIntAttribute(CString("paragraph-index"));
    params[CString("is-cancelled")].assignBool(cancelled);
    if (const long error = sendEvent(CString("editbox-text-changed"), params, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CTextView::onKeyPress(CAttributeMap& params)
{
    const int key = readInt(params, "keycode", 0);
    const bool command = readBool(params, "is-ctrl");
    const bool shift = readBool(params, "is-shift");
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
    if (done) {
        if (CWindowRenderer* renderer = findRenderer())
            renderer->setFocusTime(0);
        if (const long error = resetFocus())
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

CTextView* CTextView::tabGroupOwner()
{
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
    const int start = names.find(owner->getFullName());
    if (start < 0)
        return 0;
    CTextView* next = nullptr;
    for (int step = 1, at = start; step <= 2 * count && next == nullptr; ++step) {
        at = backwards ? (at == 0 ? count - 1 : at - 1) : (at == count - 1 ? 0 : at + 1);
        auto* candidate = dynamic_cast<CTextView*>(findObjectInternal(names[at]));
        if (candidate != nullptr && !candidate->getIsDisabled() && candidate != owner && candidate != this)
            next = candidate;
    }
    if (next == nullptr)
        return 0;
    long error = 0;
    if (next->isEditBoxOnDblClick || next->isEditBoxOnSingleClick)
        error = next->showEditBox(0, true);
    else
        error = changeFocus(next->getFullName(), true);
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

long CTextView::showEditBox(int paragraph, bool askFirst)
{
    const CString canRename = getStringAttribute(CString("editbox-can-rename-event"));
    if (askFirst && !canRename.isEmpty()) {
        CObject* target = findObjectInternal(getStringAttribute(CString("editbox-can-rename-target")));
        if (target != nullptr)
            if (const long error = target->runEvent(canRename))
                return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    editBoxParagraph = paragraph;
    isEditBoxPending = true;
    flagLayoutUpdate();
    return 0;
}

CString CTextView::formatLength(double value)
{
    if (!std::isfinite(value))
        value = 0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    CString text(buffer);
    int end = text.getLength();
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
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return text.substr(from, to - from);
}

long CTextView::doShowEditBox()
{
    hideEditBox();
    const int p = editBoxParagraph >= 0 ? editBoxParagraph : editor->selectedParagraph;
    scrollParagraph = p;
    if (const long error = doScrollToParagraph(0))
        return LUMO_ERROR_PASS(error, getFullName());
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
    text("temp-editbox-owner", getFullName());
    const CString paragraph = paragraphText(p);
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
    editBoxName = box->getFullName();
    const CString readout = editBoxName + ".readout";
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
    if (!editBoxName.isEmpty()) {
        if (CObject* box = findObjectInternal(editBoxName)) {
            unlistenObject(editBoxName + ".readout", CString("editbox-text-changed"));
            box->releaseBridged();
        }
    }
    editBoxName = CString();
    editedParagraph = -1;
    redrawAll();
    if (const long error = sendEvent(CString("editbox-hidden"), false))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

long CTextView::onEditBoxTextChanged(CAttributeMap& params)
{
    isDoubleClickHandled = true;
    hideEditBox();
    if (readBool(params, "is-cancelled"))
        return 0;
    CString text = trimBlanks(readString(params, "text"));
    if (text.isEmpty())
        text = trimBlanks(getStringAttribute(CString("editbox-empty-value")));
    const int index =
        isEditBoxOnDblClick || isEditBoxOnSingleClick ? 0 : readInt(params, "paragraph-index", 0);
    if (text == trimBlanks(paragraphText(index)))
        return 0;
    editor->changeParagraph(index, text);
    if (const long error = updateCompactSize())
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = handleTextChange())
        return LUMO_ERROR_PASS(error, getFullName());
    redrawAll();
    if (const long error = redrawScrollers())
        return LUMO_ERROR_PASS(error, getFullName());
    CAttributeMap out;
    out[CString("paragraph-index")] = index;
    if (const long error = sendEvent(CString("paragraph-text-changed"), out, false))
        return LUMO_ERROR_PASS(error, getFullName());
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
    const CString key = readString(params, "key");
    if (key.isEmpty())
        return 0;
    CObject* capsButton = findObjectInternal(readString(params, "caps-button"));
    if (readString(params, "caps-button").isEmpty())
        capsButton = nullptr;
    const bool caps = capsButton != nullptr && capsButton->getBoolAttribute(CString("is-active"));
    int code = 0;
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
        if (const long error = capsButton->setAttribute(CString("is-active"), CString(caps ? "false" : "true"), true))
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    } else {
        code = key[0];
        if (code >= 'A' && code <= 'Z' && !caps)
            code += 32;
    }
    CAttributeMap press;
    press[CString("is-ctrl")].assignBool(false);
    press[CString("is-shift")].assignBool(false);
    press[CString("keycode")] = code;
    if (const long error = runEvent(CString("key-press"), press))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CTextView::onCopy()
{
    editor->selectAll(false);
    editor->copyToClipboard();
    editor->resetSelection(true);
    return 0;
}

long CTextView::onPaste()
{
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

// ---------------------------------------------------------------------------------------------
// Mouse, selection and lists
// ---------------------------------------------------------------------------------------------

void CTextView::clearHover()
{
    if (editor)
        editor->handleMouseMove(-1, -1, false);
}

void CTextView::cancelClickEdit()
{
    if (clickEditTimer == nullptr)
        return;
    unlistenObject(clickEditTimer->getFullName(), CString("tick"));
    clickEditTimer->releaseBridged();
    clickEditTimer = nullptr;
}

long CTextView::onMouseEnter()
{
    if (const long error = setState(CString("hover"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = runCommand(CString("mouse-enter"), nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CTextView::onMouseExit()
{
    if (const long error = unsetState(CString("hover"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = runCommand(CString("mouse-exit"), nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    clearHover();
    return 0;
}

long CTextView::onMouseTopExit()
{
    clearHover();
    return 0;
}

long CTextView::onMouseMove(CAttributeMap& params)
{
    const double x = readDouble(params, "x");
    const double y = readDouble(params, "y");
    CTextEditor& e = *editor.get();
    if (e.hoveredParagraph >= e.getParagraphCount())
        e.hoveredParagraph = -1;
    const int before = e.hoveredParagraph;
    e.handleMouseMove(x, y, isPressed && readBool(params, "is-button-l"));
    if (e.hoveredParagraph != before)
        if (CWindowRenderer* renderer = findRenderer())
            if (const long error = renderer->runEvent(CString("reset-auto-click")))
                return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = runCommand(CString("mouse-move"), &params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CTextView::onMousePress(CAttributeMap& params)
{
    const bool doubleClick = readBool(params, "is-double-click");
    const double x = readDouble(params, "x");
    const double y = readDouble(params, "y");
    isPressed = true;
    CTextEditor& e = *editor.get();
    if (e.isReadOnly) {
        if (isEditBoxOnSingleClick && !doubleClick) {
            if (const long error = showEditBox(0, true))
                return LUMO_ERROR_PASS(error, getFullName());
        } else if (doubleClick && !e.isPositionDisabled(x, y)) {
            if (isEditBoxOnDblClick) {
                if (const long error = showEditBox(0, true))
                    return LUMO_ERROR_PASS(error, getFullName());
            } else {
                isDoubleClickHandled = true;
                if (const long error = sendEvent(CString("paragraph-dbl-clicked"), false))
                    return LUMO_ERROR_PASS(error, getFullName());
            }
        }
    }
    e.handleMousePress(x, y, doubleClick);
    if (const long error = runCommand(CString("mouse-press"), &params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CTextView::onMouseRelease(CAttributeMap& params)
{
    isPressed = false;
    const double x = readDouble(params, "x");
    const double y = readDouble(params, "y");
    CTextEditor& e = *editor.get();
    if (e.isPositionDisabled(x, y))
        return 0;
    const int s0 = e.selectedParagraph;
    e.handleMouseRelease(x, y);
    const int s1 = e.selectedParagraph;
    const int hovered = e.getHoveredParagraph();
    const bool onSelected = s1 == s0 && s1 >= 0 && hovered >= 0 && !paragraphAt(hovered).isDisabled;
    CDynList* list = dynamicList.get();

    if (s1 != s0 || doSendSameResult) {
        if (const long error = sendEvent(CString("selected-paragraph-changed"), false))
            return LUMO_ERROR_PASS(error, getFullName());
        const CString targetPath = getStringAttribute(CString("result-target"));
        CObject* target = targetPath.isEmpty() ? nullptr : findObjectInternal(targetPath);
        bool opened = false;
        if (const long error = openDynamicSubList(s1, opened))
            return LUMO_ERROR_PASS(error, getFullName());
        list = dynamicList.get();
        if (!opened && target != nullptr) {
            const CString indexAttr = getStringAttribute(CString("result-target-index-attr"));
            if (!indexAttr.isEmpty())
                if (const long error = target->setAttribute(indexAttr, s1, true))
                    return LUMO_ERROR_PASS(error, getFullName());
            const CString redirect = getStringAttribute(CString("result-target-redirect-attr"));
            if (!redirect.isEmpty()) {
                const CString receiverPath = target->getStringAttribute(redirect);
                CObject* receiver = receiverPath.isEmpty() ? nullptr : findObjectInternal(receiverPath);
                if (receiver != nullptr) {
                    CAttributeMap result;
                    if (list != nullptr) {
                        CMap<CString, CString> itemAttrs;
                        if (const long error = list->getListItemAttrs(listId, s1, itemAttrs))
                            return LUMO_ERROR_PASS(error, getFullName());
                        for (auto it = itemAttrs.begin(); it != itemAttrs.end(); ++it)
                            result[it.key()].assignOptimal(it.value());
                    }
                    result[CString("list-id")] = list != nullptr ? listId : -1;
                    result[CString("index")] = s1;
                    result[CString("text")].assignString(s1 >= 0 && s1 < items.getCount() ? items[s1]
                                                                                        : paragraphText(s1));
                    if (const long error = receiver->runEvent(CString("popup-result"), result))
                        return LUMO_ERROR_PASS(error, getFullName());
                }
            }
        }
    }
    if (onSelected && getBoolAttribute(CString("is-selected-paragraph-click-cancels")) &&
        !(list != nullptr && list->getSubListId(listId, s1) != -1))
        if (const long error = runEvent(CString("close-window")))
            return LUMO_ERROR_PASS(error, getFullName());
    cancelClickEdit();
    if (isDoubleClickHandled)
        isDoubleClickHandled = false;
    else if (onSelected && isEditBoxOnClick) {
        CAttributeMap create;
        create[CString("interval")] = getDoubleAttribute(CString("paragraph-click-edit-delay"));
        CIntervalTimer* timer = nullptr;
        if (const long error = createChild(timer, getStringAttribute(CString("interval-timer-tag")),
                                           CString("editbox-timer"), true, nullptr, &create))
            return LUMO_ERROR_PASS(error, getFullName());
        clickEditTimer = timer;
        listenObject(timer->getFullName(), CString("tick"), CString("editbox-timer"));
    }
    if (const long error = runCommand(CString("mouse-release"), &params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CTextView::onMouseReleaseR(CAttributeMap& params)
{
    if (getBoolAttribute(CString("is-right-click-selects")))
        return onMouseRelease(params);
    if (const long error = runCommand(CString("mouse-release-r"), &params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CTextView::onMouseWheel(CAttributeMap& params)
{
    if (CWindowRenderer* renderer = findRenderer())
        renderer->setFocusTime(0);
    if (const long error = resetFocus())
        return LUMO_ERROR_PASS(error, getFullName());
    if (!getIsScrollable() || getInitState() < 3)
        return 0;
    if (const long error = resendWheelEventToScroller(params))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = updateDelayedOperations())
        return LUMO_ERROR_PASS(error, getFullName());
    CPoint at;
    getCursorCoords(at, false);
    if (at.x >= 0 && at.y >= 0 && at.x < totalArea.width && at.y < totalArea.height)
        editor->handleMouseMove(at.x, at.y, false);
    return 0;
}

long CTextView::onAutoClick(CAttributeMap& params)
{
    CTextEditor& e = *editor.get();
    const int s0 = e.selectedParagraph;
    e.handleMouseRelease(readDouble(params, "x"), readDouble(params, "y"));
    const int s1 = e.selectedParagraph;
    if (s1 != s0) {
        bool opened = false;
        if (const long error = openDynamicSubList(s1, opened))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

long CTextView::openDynamicSubList(int item, bool& opened)
{
    opened = false;
    CDynList* list = dynamicList.get();
    if (list == nullptr)
        return 0;
    CAttributeMap none;
    if (const long error = runEvent(CString("popup-toggle"), none))
        return LUMO_ERROR_PASS(error, getFullName());
    if (list->getSubListId(listId, editor->selectedParagraph) == -1)
        return 0;
    opened = true;
    CAttributeMap params;
    params[CString("popup-tag")].assignString(CString("ui:window-app-popup-list"));
    params[CString("is-local-popup")] = 1;
    params[CString("is-popup-window")] = 0;
    params[CString("is-same-width")] = 0;
    params[CString("original-opener")].assignString(CString("{original-opener}"));
    params[CString("popup-dynamic-list-parent-id")] = listId;
    params[CString("popup-dynamic-list-parent-item")] = item;
    params[CString("popup-inner-border")].assignString(CString("LR6"));
    params[CString("popup-result-target-redirect-attr")].assignString(CString("original-opener"));
    params[CString("popup-text-alignment")].assignString(CString("left"));
    params[CString("shift-x")] = -5;
    params[CString("shift-y")] = paragraphAt(item).top / scale();
    params[CString("window-alignment")].assignString(CString("right"));
    if (const long error = runEvent(CString("popup-toggle"), params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
