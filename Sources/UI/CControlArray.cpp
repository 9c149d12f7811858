/*
 * Keeps a set of child views in step with the elements of a parameter handle. A title list, a
 * count handle or an attribute gives the number of children, and changeObjectCount creates or
 * releases views to match. updateFromCurrentValues then pushes each value and its title into the
 * children, while picks travel the other way through onPopupResult and writeValue. The handles
 * register themselves by name and can be removed again, so their pointers may be null. The value
 * list is bound on first need, so findDynamicLists has to run before code that reads the list.
 */
#include "CControlArray.h"

#include "CDynListValueList.h"
#include "CTextWrapper.h"
#include "CUIParam.h"
#include "ErrorCodes.h"
#include "ViewHandlers.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CControlArray")

namespace lumo {

using Forward = viewhandlers::Forwarders<LUMO_SOURCE_FILE_NAME>;

CObject* CControlArray::create()
{
    return new CControlArray;
}

void CControlArray::registerHandlers(CObjectHandlers& handlers)
{
    CView::registerHandlers(handlers);
    handlers.regAttribute(CString("is-disabled"), &Forward::attr<CControlArray, &CControlArray::attrIsDisabled>);
    handlers.regEvent(CString("popup-result"), &Forward::params<CControlArray, &CControlArray::onPopupResult>);
    handlers.regAttribute(CString("element"), &Forward::attr<CControlArray, &CControlArray::attrElement>);
    handlers.regAttribute(CString("selected-object"), &Forward::attr<CControlArray, &CControlArray::attrSelectedObject>);
    // The two list events carry the names that initChilds passes to listen and findDynamicLists
    // passes to assignValueList; renaming one side alone would cut off the updates.
    handlers.regEvent(CString("object-title-list-update"),
                      &Forward::plain<CControlArray, &CControlArray::onObjectTitleListUpdate>);
    handlers.regEvent(CString("object-value-list-update"),
                      &Forward::plain<CControlArray, &CControlArray::onObjectValueListUpdate>);
    handlers.regEvent(CString("set-object-value-by-string"),
                      &Forward::params<CControlArray, &CControlArray::onSetObjectValueByString>);
    handlers.regEvent(CString("toggle-default-value"), &Forward::params<CControlArray, &CControlArray::onToggleDefaultValue>);
}

CControlArray::~CControlArray()
{
    interfaceClient.reset();
    titleList.reset();
    valueList.reset();
}

long CControlArray::init()
{
    if (const long error = CView::init())
        return LUMO_ERROR_PASS(error, getFullName());
    interfaceClient.bindByAttr(this, CString("interface-client"), CString(), nullptr);
    if (CAudioInterfaceClient* client = interfaceClient.get())
        groupUndo.setInterfaceClient(client);
    // The options are copied into members here, and the methods below read only the members, so a
    // later change to one of these attributes does not reach them.
    isAttrMode = getBoolAttribute(CString("is-attr-mode"));
    isCallPopupResult = getBoolAttribute(CString("is-call-popup-result"));
    isDisableValuesUpdate = getBoolAttribute(CString("is-disable-values-update"));
    isIgnoreInactiveValues = getBoolAttribute(CString("is-ignore-inactive-values"));
    isUniqueValuesOnly = getBoolAttribute(CString("is-unique-values-only"));
    unknownValueText = getStringAttribute(CString("unknown-value-char"));
    valueSeparator = getStringAttribute(CString("value-separator-char"));
    objectTag = getStringAttribute(CString("object-tag"));
    // Every child is created from this tag, so init fails without it even when the array would
    // hold no children.
    if (objectTag.isEmpty())
        return LUMO_ERROR(0, getFullName(), "@lumostr_CControlArray_init_NoTag Object tag not defined.");
    return 0;
}

void CControlArray::releaseListeners()
{
    // Closed before the base lets go of its listeners and before the destructor resets
    // interfaceClient, so the group still gets the bound client, or null when there is none.
    groupUndo.close(interfaceClient.get());
    CView::releaseListeners();
}

long CControlArray::initChilds()
{
    if (const long error = CView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    titleList.bindByAttr(this, CString("object-title-list"), CString(), nullptr);
    titleList.listen(CString("values-changed"), CString("object-title-list-update"));
    // A title list takes precedence for the initial count. Without one, a count handle is left to
    // deliver its value through updateParamState, and the object-count attribute is read only when
    // there is neither; there, -1 means that no count was given.
    if (CValueList* titles = titleList.get()) {
        if (const long error = changeObjectCount(titles->getValues(false).getCount()))
            return LUMO_ERROR_PASS(error, getFullName());
    } else if (countParam == nullptr) {
        const int count = getIntAttribute(CString("object-count"));
        if (count != -1)
            if (const long error = changeObjectCount(count))
                return LUMO_ERROR_PASS(error, getFullName());
    }
    // Sent after the children asked for by a title list or by object-count exist. With a count
    // handle the array may still be empty at this point.
    if (const long error = sendEvent(CString("control-array-ready"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CControlArray::removeChild(CObject* child)
{
    // The handles and views are held as plain pointers, so each reference to the child is dropped
    // before the base removes it; one left behind would dangle. The entry in objects may be gone
    // already, since changeObjectCount erases it before releasing the view.
    if (child == countParam)
        countParam = nullptr;
    if (child == selectedObjectParam)
        selectedObjectParam = nullptr;
    if (child == valuesParam)
        valuesParam = nullptr;
    for (int i = 0; i < objects.getCount(); ++i)
        if (objects[i] == child) {
            objects.erase(i);
            break;
        }
    CView::removeChild(child);
}

// ---- Handles ----

void CControlArray::registerParam(CUIParam* param)
{
    const CString fullName = param->getFullName();
    // Only the part after the last dot is compared, so "panel.list.ui-param-count" matches
    // "ui-param-count". Other names are ignored, and a later handle of the same name replaces the
    // earlier one.
    const CString name = fullName.substr(fullName.rfindChar('.') + 1);
    if (name == "ui-param-count")
        countParam = param;
    else if (name == "ui-param-selected-object")
        selectedObjectParam = param;
    else if (name == "ui-param-values")
        valuesParam = param;
}

void CControlArray::activateParam(CUIParam*)
{
    // One handle becoming active is not enough to enable the array, so the state is worked out
    // again from the attribute and all three handles. There is no return value to carry an error,
    // so it is echoed.
    if (const long error = handleIsDisabled(getBoolAttribute(CString("is-disabled"))))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

void CControlArray::deactivateParam(CUIParam*)
{
    if (const long error = handleIsDisabled(getBoolAttribute(CString("is-disabled"))))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

long CControlArray::updateParamState(CUIParam* param, int, int)
{
    long error = 0;
    if (param == nullptr)
        return 0;
    if (param == countParam) {
        int count = 0;
        CAttribute::roundToInt(param->getRealValue(0, -1)[0], count);
        error = changeObjectCount(count);
    } else if (param == selectedObjectParam) {
        int index = -1;
        // The selection moves only when the handle's value converts to an integer; otherwise the
        // previous index stays.
        if (CAttribute::roundToInt(param->getRealValue(0, -1)[0], index))
            selectedObject = index;
    } else if (param == valuesParam) {
        error = updateFromCurrentValues();
    }
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

// ---- Attributes ----

long CControlArray::attrElement(CAttribute& attr)
{
    // Also the key into defaultMemory, which gives each element its own set of remembered values
    // in onToggleDefaultValue.
    element = attr.getInt(0);
    return 0;
}

long CControlArray::attrSelectedObject(CAttribute& attr)
{
    // With a selected-object handle present the attribute is ignored without an error, because the
    // handle then decides the selection through updateParamState.
    if (selectedObjectParam == nullptr)
        return changeSelectedObject(attr.getInt(0));
    return 0;
}

long CControlArray::changeSelectedObject(int index)
{
    selectedObject = index;
    return 0;
}

// ---- Disabled state ----

long CControlArray::handleIsDisabled(bool disabled)
{
    // The handles can only add to the disabled state: a single inactive one disables the array
    // even when the attribute says otherwise, and absent handles have no say.
    for (CUIParam* param : {countParam, selectedObjectParam, valuesParam})
        if (param != nullptr && !param->checkActiveState())
            disabled = true;
    if (const long error = setIsDisabled(disabled))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlArray::setIsDisabled(bool disabled)
{
    if (const long error = CView::setIsDisabled(disabled))
        return LUMO_ERROR_PASS(error, getFullName());
    // Titles are blanked while the array is disabled, so they must be written again whenever the
    // state is set.
    if (const long error = updateFromCurrentValues())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlArray::attrIsDisabled(CAttribute& attr)
{
    if (const long error = handleIsDisabled(attr.getBool(false)))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlArray::updateCumulativeDisabledState()
{
    if (const long error = CView::updateCumulativeDisabledState())
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = updateFromCurrentValues())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Values and titles ----

long CControlArray::findDynamicLists()
{
    if (isValueListBound)
        return 0;
    // Raised before the call, so a nested call returns at once and an attempt that fails or finds
    // no list is not repeated.
    isValueListBound = true;
    if (const long error = CDynListValueList::assignValueList(this, valueList, CString("object-value-list"),
                                                              CString("object-value-list-update"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CControlArray::valueTexts(CDynList::Strings& texts, bool compact)
{
    // Without a value list the texts stay empty, and valueTitle then answers every value with
    // unknownValueText.
    texts.clear();
    if (CDynListObject* list = valueList.get())
        list->getListItems(0, texts, compact);
}

int CControlArray::findItemByValue(int value)
{
    // The caller must have made sure that a value list is bound. The result is a position, not a
    // value: with item values 0, 5 and 9, the value 5 gives 1 and 7 gives -1. Of equal values the
    // first position wins.
    CDynListObject* list = valueList.get();
    if (!list->hasListItems(0))
        list->updateListValues(0);
    const int count = list->getListItemCount(0);
    for (int i = 0; i < count; ++i)
        if (list->getListItemRecord(0, i).value == value)
            return i;
    return -1;
}

int CControlArray::elementValue(int index)
{
    int value = 0;
    int minimum = 0;
    CAttribute::roundToInt(valuesParam->getRealValue(index, -1)[0], value);
    CAttribute::roundToInt(valuesParam->getMinValue(0), minimum);
    // Values are counted from the handle's minimum: with a minimum of -12, a real value of 3
    // becomes 15. The subtraction is done in long long and then clamped, since the difference of
    // two ints may not fit an int. Needs valuesParam to be set.
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(value) - minimum, INT_MIN, INT_MAX));
}

int CControlArray::getParamValue(int objectIndex)
{
    // In attribute mode the index plays no part: all children share the array's own object-value.
    if (isAttrMode)
        return getIntAttribute(CString("object-value"));
    if (valuesParam == nullptr || objectIndex < 0)
        return -1;
    const int value = elementValue(objectIndex);
    // Without a list the offset value itself is the result; with one it is the item's position, or
    // -1 when no item has that value.
    if (valueList.get() == nullptr)
        return value;
    return findItemByValue(value);
}

CString CControlArray::valueTitle(int value, const CDynList::Strings& texts)
{
    if (value < 0 || value >= texts.getCount())
        return unknownValueText;
    CString title = texts[value];
    // A disabled item carries a prefix in its text, which is removed before the separator is
    // looked for. The length is capped so that a text shorter than the prefix gives an empty
    // title.
    if (!CTextWrapper::getItemEnabled(title))
        title = title.substr(std::min(CTextWrapper::DisabledPrefix.getLength(), title.getLength()));
    if (!valueSeparator.isEmpty()) {
        // The cut is made at the last separator: with "/" as separator, "a/b/c" is shown as "a/b".
        const int cut = title.rfind(valueSeparator);
        if (cut >= 0)
            title = title.substr(0, cut);
    }
    return title;
}

CViewBaseState* CControlArray::stateView(CView* child) const
{
    const CString& path = child->getStringAttribute(CString("object-state-path"));
    // The child itself takes the state when the path is empty, leads nowhere or names an object of
    // another kind, so callers get a usable view for a non-null child.
    if (auto* view = dynamic_cast<CViewBaseState*>(path.isEmpty() ? nullptr : child->findObject(path)))
        return view;
    return child;
}

int CControlArray::boundObjectCount(int count)
{
    int bound = std::clamp(count, 0, MaxObjectCount);
    // An active values handle limits the count to the elements left from its own element on: with
    // 16 readable elements and element 4, a request for 20 gives 12. An inactive handle sets no
    // limit, leaving only MaxObjectCount.
    if (valuesParam != nullptr && valuesParam->checkActiveState())
        bound = std::min(bound, std::max(0, valuesParam->getReadableElementCount(-1) - valuesParam->getElement()));
    return bound;
}

long CControlArray::changeObjectCount(int requested)
{
    const int count = boundObjectCount(requested);
    // An unchanged count returns before any title or value is written, so callers that need those
    // refreshed must do it themselves, as onObjectTitleListUpdate does.
    if (count == objects.getCount())
        return 0;
    long error = 0;
    if (count > objects.getCount()) {
        CValueList* titles = titleList.get();
        if ((error = findDynamicLists()) != 0)
            return LUMO_ERROR_PASS(error, getFullName());
        CDynList::Strings texts;
        valueTexts(texts, true);
        const bool disabled = getIsDisabled();
        // Starts after the existing children, which are left untouched. The attributes are handed
        // to createChild, so a new view has its index, title and value from the start.
        for (int k = objects.getCount(); k < count && error == 0; ++k) {
            CAttributeMap attrs;
            attrs[CString("object-index")] = k;
            attrs[CString("object-index-incr")] = k + 1;
            // Asked for again on each pass, so no pointer to the strings is held across
            // createChild.
            const CValueList::Strings* titleTexts = titles != nullptr ? &titles->getValues(false) : nullptr;
            attrs[CString("object-title")] =
                titleTexts != nullptr && k < titleTexts->getCount() ? (*titleTexts)[k] : unknownValueText;
            const int value = getParamValue(k);
            attrs[CString("object-value")] = value;
            // False for a disabled array too, so its children begin with a blank title and in the
            // error state; updateFromCurrentValues clears that state once the array is enabled and
            // the title is known.
            const bool titled = !disabled && value >= 0 && value < texts.getCount();
            attrs[CString("object-value-title")] = disabled ? CString() : titled ? texts[value] : unknownValueText;
            if (CDynListObject* list = valueList.get())
                attrs[CString("object-value-list")] = list->getFullName();
            CView* child = nullptr;
            CString name("object");
            name += CString::convertIntToStringDec(k, 0);
            if ((error = createChild(child, objectTag, name, true, &attrs, nullptr)) != 0)
                break;
            // Added before the state is set, so that a view already created is tracked even if
            // setState fails. A failed createChild leaves the loop before this and adds nothing.
            objects.add(child);
            if (!titled)
                error = stateView(child)->setState(CString("error"), true);
        }
    } else {
        // All surplus views are hidden before the first one is released. Going from 5 to 3 hides 3
        // and 4, then releases 4 and 3.
        for (int k = count; k < objects.getCount() && error == 0; ++k)
            error = objects[k]->setAttribute(CString("is-hidden"), 1, true);
        for (int k = objects.getCount() - 1; k >= count && error == 0; --k) {
            CView* child = objects[k];
            // Erased before the release, so objects never lists a view that is being torn down.
            // Working from the end keeps the remaining indexes valid.
            objects.erase(k);
            child->releaseBridged();
        }
    }
    if (error == 0) {
        if (CViewArea* area = getViewArea())
            area->flagForReport();
        error = updateDelayedOperations();
    }
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

long CControlArray::updateFromCurrentValues()
{
    // Below this state the call succeeds without doing anything, which lets the disabled-state
    // methods call it while the array is still being set up.
    if (getInitState() < 4)
        return 0;
    if (const long error = findDynamicLists())
        return LUMO_ERROR_PASS(error, getFullName());
    // A handle whose element or group moved reports its activity only when asked: asked here,
    // before the disabled state is read, so that a report nested in the reads below cannot leave
    // titles of the state before it.
    for (CUIParam* param : {countParam, selectedObjectParam, valuesParam})
        if (param != nullptr)
            param->checkActiveState();
    // With this option the children keep what they last showed while the handle is inactive; a
    // missing handle counts as inactive.
    if (isIgnoreInactiveValues && (valuesParam == nullptr || !valuesParam->isActive()))
        return 0;
    CDynList::Strings texts;
    valueTexts(texts, true);
    const bool disabled = getIsDisabled();
    long error = 0;
    for (int k = 0; k < objects.getCount() && error == 0; ++k) {
        CView* child = objects[k];
        const int value = getParamValue(k);
        if ((error = child->setAttribute(CString("object-value"), value, true)) != 0)
            break;
        CString title = valueTitle(value, texts);
        // Being disabled blanks the title and leaves the error state as it was. Otherwise the
        // unknown text sets the error state and any other title clears it. The value attribute
        // above is written in all three cases.
        if (disabled)
            title = CString();
        else if (title == unknownValueText)
            error = stateView(child)->setState(CString("error"), false);
        else
            error = stateView(child)->unsetState(CString("error"), false);
        if (error == 0)
            error = child->setAttribute(CString("object-value-title"), title, true);
    }
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

// ---- List changes ----

long CControlArray::onObjectTitleListUpdate()
{
    CValueList* titles = titleList.get();
    if (titles == nullptr)
        return 0;
    // The count is settled first, so that the loop below covers the children that remain and those
    // just created.
    if (const long error = changeObjectCount(titles->getValues(false).getCount()))
        return LUMO_ERROR_PASS(error, getFullName());
    const CValueList::Strings& texts = titles->getValues(false);
    for (int k = 0; k < objects.getCount(); ++k)
        if (const long error =
                objects[k]->setAttribute(CString("object-title"), k < texts.getCount() ? texts[k] : unknownValueText, true))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlArray::onObjectValueListUpdate()
{
    long error = 0;
    // Attribute mode needs no handle, so it refreshes directly; otherwise the change takes the
    // same path as a report from the values handle, and without that handle nothing is done.
    if (isAttrMode)
        error = updateFromCurrentValues();
    else if (valuesParam != nullptr)
        error = updateParamState(valuesParam, 0, 0);
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

// ---- Picks ----

long CControlArray::writeValue(int objectIndex, int value, bool combine)
{
    int minimum = 0;
    CAttribute::roundToInt(valuesParam->getMinValue(0), minimum);
    // The reverse of elementValue: with a minimum of -12, the value 15 is written as 3. The sum is
    // formed in long long so that it cannot overflow an int. Callers must have checked
    // valuesParam.
    const double real = static_cast<double>(static_cast<long long>(value) + minimum);
    long error = 0;
    // A combined change is recorded in groupUndo and submitted below; a single one is framed by
    // startChange and finishChange on the handle.
    if (combine) {
        groupUndo.startCombining();
        groupUndo.registerParamChange(valuesParam);
    } else {
        error = valuesParam->startChange(false, objectIndex, nullptr);
    }
    if (error == 0)
        error = valuesParam->setRealValue(objectIndex, CSubDouble(real), -1);
    // Other children holding the same value are set to 0: with 3, 5, 0 in the handle, writing 5 to
    // index 0 leaves 5, 0, 0. Zero itself may therefore occur more than once.
    if (isUniqueValuesOnly)
        for (int k = 0; k < objects.getCount() && error == 0; ++k)
            if (k != objectIndex && std::fabs(valuesParam->getRealValue(k, -1)[0] - real) <= ValueEpsilon)
                error = valuesParam->setRealValue(k, CSubDouble(0.0), -1);
    if (combine) {
        groupUndo.submit(CString());
    } else if (const long finished = valuesParam->finishChange()) {
        if (error == 0)
            error = finished;
        else
            echoErrorChain(finished);
    }
    return error;
}

long CControlArray::onPopupResult(CAttributeMap& params)
{
    // A result without a source, or with a path that finds no object, applies to the first child.
    int objectIndex = 0;
    if (const CAttribute* source = valueOf(params, CString("source"))) {
        CString path;
        source->getStringConst(path, CString());
        if (CObject* object = path.isEmpty() ? nullptr : findObject(path))
            objectIndex = object->getIntAttribute(CString("object-index"));
    }
    // Only the children's own indices are written: anything else would reach elements no child
    // shows, or a negative one.
    if (!isObjectIndex(objectIndex))
        return 0;
    CAttribute* indexAttr = valueOf(params, CString("index"));
    int value = indexAttr != nullptr ? indexAttr->getInt(0) : 0;
    if (const long error = findDynamicLists())
        return LUMO_ERROR_PASS(error, getFullName());
    // Without a value list the chosen position is the value.
    if (CDynListObject* list = valueList.get()) {
        if (!list->hasListItems(0))
            list->updateListValues(0);
        // The list turns the chosen position into the item's value: position 2 with value 7 gives
        // 7. An item value of -1, or a position outside the list, leaves the position as it is.
        if (value >= 0 && value < list->getListItemCount(0)) {
            const int itemValue = list->getListItemRecord(0, value).value;
            if (itemValue != -1)
                value = itemValue;
        }
    }
    if (isAttrMode) {
        // Stored before the refresh, because in attribute mode getParamValue reads the value back
        // from this attribute.
        if (const long error = setAttribute(CString("object-value"), value, true))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = updateFromCurrentValues())
            return LUMO_ERROR_PASS(error, getFullName());
        params[CString("object-value")] = value;
        CDynListObject* list = valueList.get();
        params[CString("object-value-string")] = list != nullptr ? list->getListItem(0, value, false) : CString();
        if (const long error = runCommand(CString("popup-result"), &params))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    // With value updates disabled the handle is not written, and a pick is only passed on through
    // the attribute and command paths.
    if (valuesParam != nullptr && !isDisableValuesUpdate) {
        CAttribute* combineAttr = valueOf(params, CString("combine-changes"));
        const bool combine = combineAttr != nullptr && combineAttr->getBool(false);
        if (const long error = writeValue(objectIndex, value, combine))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    if (isCallPopupResult)
        if (const long error = runCommand(CString("popup-result"), &params))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlArray::onSetObjectValueByString(CAttributeMap& params)
{
    if (const long error = findDynamicLists())
        return LUMO_ERROR_PASS(error, getFullName());
    if (valueList.get() == nullptr)
        return 0;
    CString wanted;
    if (const CAttribute* text = valueOf(params, CString("string")))
        text->getStringConst(wanted, CString());
    CDynList::Strings texts;
    // The full texts are compared here, not the compact ones used for titles. The first equal text
    // wins and its position goes into object-value, not into the handle; without a match the
    // attribute stays, yet the children are still refreshed.
    valueTexts(texts, false);
    for (int i = 0; i < texts.getCount(); ++i)
        if (texts[i] == wanted) {
            if (const long error = setAttribute(CString("object-value"), i, true))
                return LUMO_ERROR_PASS(error, getFullName());
            break;
        }
    if (const long error = updateFromCurrentValues())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlArray::onToggleDefaultValue(CAttributeMap& params)
{
    if (valuesParam == nullptr)
        return 0;
    CAttribute* indexAttr = valueOf(params, CString("object-index"));
    // A missing index becomes -1, which the check below turns away.
    const int index = indexAttr != nullptr ? indexAttr->getInt(-1) : -1;
    // The memory grows up to the index: only the children's own indices may extend it.
    if (!isObjectIndex(index))
        return 0;
    CMap<int, double>& memory = defaultMemory[element];
    // Gaps are filled with defaults up to the index, so the keys always run from 0 without holes
    // and the count is the next free key.
    for (int k = memory.getCount(); k <= index; ++k)
        memory[k] = valuesParam->getDefRealValue(k, 0);
    const double current = valuesParam->getRealValue(index, -1)[0];
    const double def = valuesParam->getDefRealValue(index, 0);
    double target = def;
    // Switches between the default and the last other value: with default 0 and current 7, the
    // first call remembers 7 and writes 0, the next finds 0 and writes 7 back. With nothing
    // remembered yet, the memory holds the default and the value stays.
    if (std::fabs(current - def) <= ValueEpsilon) {
        target = memory[index];
    } else {
        memory[index] = current;
    }
    if (const long error = valuesParam->setRealValue(index, CSubDouble(target), -1))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    return 0;
}

} // namespace lumo
