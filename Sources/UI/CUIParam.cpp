/*
 * Gives a control one handle on a value that lives in a parameter bridge, in a shared attribute or
 * in the handle's own text. init picks the source and registers with the parent, which must
 * implement CUIParamUpdateHandler. Change events arrive through the static handlers and end in
 * performUpdateParamState on that parent, at once or, while updatesHeld is set, from
 * unholdUpdates. Current values are read and written after a re-check of activity, from cachedText
 * or through the bridge with the element offset added. startChange and finishChange bracket bridge
 * writes; the bridge's record is opened by the first write, not by startChange.
 */
#include "CUIParam.h"

#include "CAudioParamChangeData.h"
#include "CConsole.h"
#include "CParamBridge.h"
#include "CParamGroupSelector.h"
#include "CSharedAttribute.h"
#include "CUIParamUpdateHandler.h"
#include "ErrorCodes.h"
#include "EventParams.h"
#include "WriteErrorWindow.h"

#include <climits>
#include <cmath>
#include <vector>

LUMO_SOURCE_FILE("Sources/UI/CUIParam")

namespace lumo {

namespace {

// The element a relative index addresses; -1 when it lies outside the int range.
int absoluteElement(int relative, int offset)
{
    // Added in long long because the int sum could overflow, which is undefined. Relative 2 with
    // offset 5 gives 7; relative INT_MAX with offset 1 gives 2147483648, which does not fit and
    // becomes -1.
    const long long sum = static_cast<long long>(relative) + offset;
    return sum < INT_MIN || sum > INT_MAX ? -1 : static_cast<int>(sum);
}

} // namespace

CObject* CUIParam::create()
{
    return new CUIParam;
}

// The two event names are the ones init and listenBridge hand to listenObject, so a name changed
// here has to change there too. The base class registers its own handlers first.
void CUIParam::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regAttribute(CString("bridge"), &_attrBridge);
    handlers.regAttribute(CString("element"), &_attrElement);
    handlers.regAttribute(CString("shared-attribute-value"), &_attrSharedAttributeValue);
    handlers.regEvent(CString("group-change"), &_onGroupChange);
    handlers.regEvent(CString("param-change"), &_onParamChange);
}

namespace {

// The handlers' forwarders: the error gets this file's position without an object name.
template <long (CUIParam::*Op)(CAttribute&)>
long forwardAttr(CObject* object, CAttribute& attr)
{
    if (const long error = (static_cast<CUIParam*>(object)->*Op)(attr))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

// The same forwarding for events, whose members take the whole parameter map instead of one
// attribute.
template <long (CUIParam::*Op)(CObject::CAttributeMap&)>
long forwardEvent(CObject* object, CObject::CAttributeMap& params)
{
    if (const long error = (static_cast<CUIParam*>(object)->*Op)(params))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

} // namespace

long CUIParam::_attrBridge(CObject* object, CAttribute& attr)
{
    return forwardAttr<&CUIParam::attrBridge>(object, attr);
}

long CUIParam::_attrElement(CObject* object, CAttribute& attr)
{
    return forwardAttr<&CUIParam::attrElement>(object, attr);
}

long CUIParam::_attrSharedAttributeValue(CObject* object, CAttribute& attr)
{
    return forwardAttr<&CUIParam::attrSharedAttributeValue>(object, attr);
}

long CUIParam::_onGroupChange(CObject* object, CAttributeMap& params)
{
    return forwardEvent<&CUIParam::onGroupChange>(object, params);
}

long CUIParam::_onParamChange(CObject* object, CAttributeMap& params)
{
    return forwardEvent<&CUIParam::onParamChange>(object, params);
}

CUIParam::~CUIParam() = default;

// Null when the parent does not implement the interface. init turns that into an error; the later
// callers look the parent up again and treat null as nobody to tell.
CUIParamUpdateHandler* CUIParam::getOwner() const
{
    return dynamic_cast<CUIParamUpdateHandler*>(getParent());
}

// ---- Initialisation ----

long CUIParam::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    isUpdateOnAnyGroup = getBoolAttribute("is-update-on-any-group");
    // Either the attribute or a mode set before init makes the handle simple; the flag is settled
    // here because it decides below whether a missing bridge is an error.
    isSimpleAttr = getBoolAttribute("is-simple-attr") || mode == SimpleMode;
    owner = getOwner();
    if (owner == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CUIParam_init_InvalidParent Parent object does not support ui-param.");

    // A shared attribute takes precedence: when its path is given, the bridge, element and
    // group-selector attributes are not read here at all.
    const CString sharedPath = getStringAttribute("shared-attribute");
    if (!sharedPath.isEmpty()) {
        // The cast also yields null when the path leads to an object of another type, so both
        // cases end in the same error.
        sharedAttribute = dynamic_cast<CSharedAttribute*>(findObject(sharedPath));
        if (sharedAttribute == nullptr)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CUIParam_init_NoSharedAttribute Invalid parameter shared attribute '%1'.",
                              sharedPath);
        mode = SharedAttributeMode;
        active = true;
    } else {
        if (isSimpleAttr)
            mode = SimpleMode;
        cptr<CParamBridge*> found;
        // A simple handle has no bridge to find.
        if (const long error = findObjectByAttr(found, CString("bridge"), !isSimpleAttr))
            return LUMO_ERROR_PASS(error, getFullName());
        bridge = found.get();
        element = getIntAttribute("element");
        if (bridge != nullptr)
            active = true;
        if (!getStringAttribute("group-selector").isEmpty()) {
            cptr<CParamGroupSelector*> selector;
            if (const long error = findObjectByAttr(selector, CString("group-selector"), true))
                return LUMO_ERROR_PASS(error, getFullName());
            groupSelector = selector.get();
            // The selector's present group is taken before listening starts, since onGroupChange
            // only hears of later changes and ignores an index equal to the stored one.
            group = groupSelector->getGroupIndex();
            listenObject(groupSelector->getFullName(), CString("group-change"), CString("group-change"));
        }
    }

    // The owner gets to know the handle before it is told whether the handle is active, so
    // registration has to stay ahead of both calls below.
    if (const long error = owner->performRegisterParam(this))
        return LUMO_ERROR_PASS(error, getFullName());
    long error = 0;
    if (bridge != nullptr) {
        // Finding a bridge is not enough to be active: the element must not be negative and the
        // bridge must have a parameter description, so the value set above is computed again.
        active = computeActivity();
        error = active ? owner->performActivateParam(this) : owner->performDeactivateParam(this);
    } else if (sharedAttribute != nullptr) {
        error = owner->performActivateParam(this);
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Listening starts before the first full update, so the owner has been brought up to date once by
// the time "ui-param-ready" goes out.
long CUIParam::initChilds()
{
    if (const long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    listenBridge();
    if (const long error = fullUpdate())
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = sendEvent(CString("ui-param-ready"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CUIParam::listenBridge()
{
    if (bridge != nullptr)
        listenObject(bridge->getFullName(), CString("param-change"), CString("param-change"));
}

void CUIParam::unlistenBridge()
{
    if (bridge != nullptr)
        unlistenObject(bridge->getFullName(), CString("param-change"));
}

// Asks the owner to refresh everything about this handle: offset 0 with count 0 is the form used
// for a whole update, as opposed to a run of elements. Without an owner it succeeds and does
// nothing.
long CUIParam::fullUpdate()
{
    CUIParamUpdateHandler* handler = getOwner();
    if (handler == nullptr)
        return 0;
    if (const long error = handler->performUpdateParamState(this, 0, 0))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Activity ----

bool CUIParam::computeActivity() const
{
    // Handles that do not depend on a bridge are active unconditionally. A bridge handle with
    // element -1 is inactive even when its bridge is present and described.
    if (mode != BridgeMode || sharedAttribute != nullptr || isSimpleAttr)
        return true;
    return bridge != nullptr && element >= 0 && bridge->hasParamInfo();
}

// Brings the stored flag in line with computeActivity and tells the owner on a change only. Since
// reads call this too, a plain getter can end in performActivateParam or performDeactivateParam.
bool CUIParam::checkActiveState()
{
    const bool now = computeActivity();
    if (now == active)
        return active;
    // Stored before the owner is called: if the owner reads the handle from within that call, the
    // nested check finds no difference and does not notify it again.
    active = now;
    if (CUIParamUpdateHandler* handler = getOwner()) {
        const long error = active ? handler->performActivateParam(this) : handler->performDeactivateParam(this);
        // Activity is re-checked from reads and writes that cannot return the owner's error.
        if (error != 0)
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    }
    return active;
}

// The bridge needs its own test because simple and shared-attribute handles count as active
// without one.
bool CUIParam::hasActiveBridge()
{
    return checkActiveState() && bridge != nullptr;
}

// ---- Attributes and events ----

long CUIParam::attrBridge(CAttribute&)
{
    // init resolves "bridge" itself; the handler only rebinds afterwards.
    if (getInitState() < 3)
        return 0;
    // Must come before the bridge pointer is replaced, as the listener is removed by the old
    // bridge's name.
    unlistenBridge();
    cptr<CParamBridge*> found;
    const long error = findObjectByAttr(found, CString("bridge"), !isSimpleAttr);
    // Assigned before the error is examined, so that after a failed lookup the activity check no
    // longer works with the old bridge.
    bridge = found.get();
    if (error != 0) {
        checkActiveState();
        return LUMO_ERROR_PASS(error, getFullName());
    }
    listenBridge();
    active = computeActivity();
    // The owner hears of the new bridge even when activity stays the same.
    if (CUIParamUpdateHandler* handler = getOwner()) {
        const long told = active ? handler->performActivateParam(this) : handler->performDeactivateParam(this);
        if (told != 0)
            return LUMO_ERROR_PASS(told, getFullName());
    }
    return fullUpdate();
}

// Moves the handle's offset, which absoluteElement adds to the relative index of later reads and
// writes. An unchanged value costs no update.
long CUIParam::attrElement(CAttribute& attr)
{
    const int value = attr.getInt(0);
    if (value == element)
        return 0;
    element = value;
    return fullUpdate();
}

long CUIParam::attrSharedAttributeValue(CAttribute& attr)
{
    cachedText = attr.getString();
    if (updatesHeld) {
        // Key -1 in heldElements stands for a whole update, and unholdUpdates then disregards the
        // single elements collected beside it.
        heldElements[-1] = true;
        return 0;
    }
    return fullUpdate();
}

long CUIParam::onGroupChange(CAttributeMap& params)
{
    const int index = paramIntFromText(params, "index", -1);
    if (index == group)
        return 0;
    group = index;
    // Done even while updates are held, so that only the refresh of the values waits and not the
    // activity.
    checkActiveState();
    if (updatesHeld) {
        heldElements[-1] = true;
        return 0;
    }
    return fullUpdate();
}

long CUIParam::onParamChange(CAttributeMap& params)
{
    const int changed = paramInt(params, "group");
    // A change in another group is dropped unless the parameter is being redefined, the handle
    // listens to any group, or the bridge has a single group. With group 2, a change in group 3
    // passes only through one of those exceptions.
    if (changed != group && changed != CAudioParamChangeData::RedefinitionGroup && !isUpdateOnAnyGroup &&
        (bridge == nullptr || !bridge->isSingleGroup()))
        return 0;
    checkActiveState();
    const int offset = paramInt(params, "element-offset");
    const CAttribute* replacing = valueOf(params, CString("is-replacing"));
    const bool isReplacing = replacing != nullptr && const_cast<CAttribute*>(replacing)->getBool(false);
    // A replacing change may alter how many elements there are, so its count is set to 0 and it is
    // handled as a whole update rather than as a run.
    const int count = isReplacing ? 0 : paramInt(params, "element-count");
    if (updatesHeld) {
        if (count <= 0)
            heldElements[-1] = true;
        else
            for (long long e = offset; e < static_cast<long long>(offset) + count && e <= INT_MAX; ++e)
                heldElements[static_cast<int>(e)] = true;
        return 0;
    }
    CUIParamUpdateHandler* handler = getOwner();
    if (handler == nullptr)
        return 0;
    if (const long error = handler->performUpdateParamState(this, offset, count))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Replays what was collected while updates were held, as one whole update or as the fewest runs of
// neighbouring elements.
long CUIParam::unholdUpdates()
{
    if (!updatesHeld)
        return 0;
    // Cleared before the replay: a change that arrives from within the owner's update then goes
    // straight to the owner and does not add keys to the map being walked.
    updatesHeld = false;
    CUIParamUpdateHandler* handler = getOwner();
    if (handler != nullptr) {
        if (heldElements.findNode(-1) != nullptr) {
            if (const long error = handler->performUpdateParamState(this, 0, 0))
                return LUMO_ERROR_PASS(error, getFullName());
        } else {
            // Joins consecutive keys, relying on the map giving them in ascending order. Keys 2,
            // 3, 4 and 7 become the calls (2, 3) and (7, 1): 3 and 4 match first + length as it
            // grows, 7 does not match 5.
            auto it = heldElements.begin();
            while (it != heldElements.end()) {
                const int first = it.key();
                int length = 1;
                for (++it; it != heldElements.end() && it.key() == first + length; ++it)
                    ++length;
                if (const long error = handler->performUpdateParamState(this, first, length))
                    return LUMO_ERROR_PASS(error, getFullName());
            }
        }
    }
    heldElements.clear();
    return 0;
}

// ---- Brackets ----

long CUIParam::startChange(bool combine, int changeElement, const CArray<int>* groups)
{
    // Only the outermost call sets the arguments of the record; nested calls just deepen the
    // bracket and their arguments are ignored. Nothing is sent to the bridge yet, that waits for
    // runPendingStart.
    if (changeDepth == 0) {
        startPending = true;
        pendingCombine = combine;
        pendingElement = changeElement;
        pendingGroups.clear();
        if (groups != nullptr)
            for (int i = 0; i < groups->getCount(); ++i)
                pendingGroups.add((*groups)[i]);
    }
    ++changeDepth;
    return 0;
}

long CUIParam::finishChange()
{
    // A finish without a matching start leaves the depth at 0 instead of making it negative, which
    // would keep the next startChange from being seen as the outermost.
    if (changeDepth > 0)
        --changeDepth;
    checkActiveState();
    // changeOpen is set only when a write really opened a record, so the bridge is never asked to
    // finish one this handle did not start.
    if (changeDepth == 0 && changeOpen) {
        // The record is submitted even when the bridge lost its description meanwhile: the
        // engine still holds it open.
        if (bridge != nullptr)
            bridge->finishParamChange();
        changeOpen = false;
        clearPending();
    }
    return 0;
}

void CUIParam::clearPending()
{
    startPending = false;
    pendingCombine = false;
    pendingElement = -1;
    pendingGroups.clear();
}

// Opens the bracket's record just before the first bridge write. An empty group list is passed as
// null.
void CUIParam::runPendingStart()
{
    if (startPending && hasActiveBridge()) {
        bridge->startParamChange(group, pendingCombine, pendingElement,
                                 pendingGroups.getCount() > 0 ? &pendingGroups : nullptr);
        changeOpen = true;
    }
    // Cleared whether or not the record was opened, so that further writes in the same bracket
    // join the open record instead of starting another.
    clearPending();
}

// ---- Reads ----

CSubDouble CUIParam::getAutomationValue(int relative, int g)
{
    CSubDouble out;
    if (!checkActiveState())
        return out;
    if (isAttributeMode())
        return CSubDouble(cachedText.getDouble(0.0));
    bridge->getAutomationValue(ownGroup(g), absoluteElement(relative, element), out);
    return out;
}

CSubDouble CUIParam::getRealValue(int relative, int g)
{
    CSubDouble out;
    if (!checkActiveState())
        return out;
    if (isAttributeMode())
        return CSubDouble(cachedText.getDouble(0.0));
    bridge->getRealValue(ownGroup(g), absoluteElement(relative, element), out);
    return out;
}

void CUIParam::getStringValue(int relative, CString& out, int precision, int g, int subIndex)
{
    // Emptied first, so an inactive handle hands back an empty string and not the caller's old
    // text. In attribute mode the text is returned as stored, whatever the precision.
    out = CString();
    if (!checkActiveState())
        return;
    if (isAttributeMode()) {
        out = cachedText;
        return;
    }
    bridge->getStringValue(ownGroup(g), absoluteElement(relative, element), subIndex, out,
                           precision < 0 ? 0 : precision);
}

// Conversions and defaults need the bridge but not an active element, so this and the three
// methods below test the pointer and leave the activity alone; no owner call can come from them.
double CUIParam::getDisplayValue(double normalised, int subIndex)
{
    return bridge != nullptr && !isAttributeMode() ? bridge->convertAutomationToDisplayValue(normalised, subIndex)
                                                   : 0.0;
}

double CUIParam::getDefAutomationValue(int relative, int subIndex)
{
    return bridge != nullptr && !isAttributeMode()
               ? bridge->getDefAutomationValue(absoluteElement(relative, element), subIndex)
               : 0.0;
}

double CUIParam::getDefRealValue(int relative, int subIndex)
{
    return bridge != nullptr && !isAttributeMode()
               ? bridge->getDefRealValue(absoluteElement(relative, element), subIndex)
               : 0.0;
}

CString CUIParam::getDefStringValue(int relative, int subIndex, int precision)
{
    if (bridge == nullptr || isAttributeMode())
        return CString();
    return bridge->convertAutomationToStringValue(getDefAutomationValue(relative, subIndex), subIndex, precision);
}

int CUIParam::getElementCount(int g)
{
    if (isAttributeMode())
        return 1;
    return checkActiveState() ? bridge->getElementCount(ownGroup(g)) : 0;
}

// Falls back to the default count when the group holds no elements: with 0 held and a default of 4
// the result is 4, where getElementCount gives 0.
int CUIParam::getReadableElementCount(int g)
{
    if (isAttributeMode())
        return 1;
    if (!checkActiveState())
        return 0;
    const int held = bridge->getElementCount(ownGroup(g));
    return held > 0 ? held : bridge->getDefaultElementCount();
}

int CUIParam::getElementSize()
{
    if (isAttributeMode())
        return 1;
    return checkActiveState() ? bridge->getElementSize() : 0;
}

double CUIParam::getBound(int subIndex, bool maximum)
{
    // Tested ahead of isAttributeMode because a simple handle has limits of its own in its
    // attributes, while a shared attribute has none here and gives 0.
    if (isSimpleAttr)
        return getDoubleAttribute(maximum ? "simple-max-value" : "simple-min-value");
    if (isAttributeMode() || !checkActiveState())
        return 0.0;
    // The activity check above includes hasParamInfo, which is what allows the description to be
    // dereferenced here.
    const CArray<double, 32>& bounds = maximum ? bridge->getParamInfo()->maxValues : bridge->getParamInfo()->minValues;
    // The index is held against both the element size and the array's length, as the two may
    // differ: with size 3 and 2 stored bounds, index 2 gives 0.
    return subIndex >= 0 && subIndex < bridge->getElementSize() && subIndex < bounds.getCount() ? bounds[subIndex] : 0.0;
}

double CUIParam::getMinValue(int subIndex)
{
    return getBound(subIndex, false);
}

double CUIParam::getMaxValue(int subIndex)
{
    return getBound(subIndex, true);
}

bool CUIParam::isDiscrete(int subIndex)
{
    if (isAttributeMode() || !checkActiveState())
        return false;
    return bridge->isDiscrete(subIndex);
}

const CBuffer<unsigned char, 48>* CUIParam::getRawDataValue(int relative, int subIndex)
{
    if (!checkActiveState() || isAttributeMode())
        return nullptr;
    // The range is checked here because the result is an address. It refers to what the bridge's
    // call returns, not to a copy, so the handle does nothing to keep it alive.
    const int e = absoluteElement(relative, element);
    if (e < 0 || e >= bridge->getElementCount(group))
        return nullptr;
    return &bridge->getRawDataValue(group, e, subIndex);
}

// ---- Writes ----

void CUIParam::storeNumber(double value)
{
    if (!std::isfinite(value)) {
        CConsole::logText(getFullName(), "A value that is not a finite number was not stored");
        return;
    }
    setAttrValue(CAttribute::formatDouble(value), false);
}

void CUIParam::setAttrValue(const CString& text, bool runHandler)
{
    // A shared attribute owns the value: it receives the text, while cachedText and the runHandler
    // argument play no part on this path.
    if (sharedAttribute != nullptr) {
        if (const long error = sharedAttribute->setValue(text)) {
            // The control follows the attribute, which keeps what is stored; its view tells.
            if (auto* view = dynamic_cast<CView*>(getParent()))
                showWriteError(*view, error);
            else
                echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
        }
        return;
    }
    if (const long error = setAttribute(CString("shared-attribute-value"), text, runHandler))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    // Set directly, so that the reads see the new text whatever runHandler says, and before the
    // event, so that a listener reading the handle gets the new value.
    cachedText = text;
    if (const long error = sendEvent(CString("value-changed"), false))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

// True means the caller should go on and write to the bridge, with a pending record already
// opened. False means there is nothing more to do: the handle is inactive, or the number went into
// the attribute; null stores nothing.
bool CUIParam::prepareWrite(const double* attributeValue)
{
    if (!checkActiveState())
        return false;
    if (isAttributeMode()) {
        if (attributeValue != nullptr)
            storeNumber(*attributeValue);
        return false;
    }
    runPendingStart();
    return true;
}

long CUIParam::setAutomationValue(int relative, const CSubDouble& value, int g)
{
    if (prepareWrite(value.values))
        bridge->setAutomationValue(ownGroup(g), absoluteElement(relative, element), value);
    return 0;
}

long CUIParam::setAutomationValues(int relative, int count, const CSubDouble* values, bool isReplacing, int g)
{
    // An attribute holds one number, so of several values only the first component of the first
    // one is stored; an empty or null array stores none.
    if (prepareWrite(count > 0 && values != nullptr ? values[0].values : nullptr))
        bridge->setAutomationValues(ownGroup(g), absoluteElement(relative, element), count, values, isReplacing);
    return 0;
}

long CUIParam::setRealValue(int relative, const CSubDouble& value, int g)
{
    if (prepareWrite(value.values))
        bridge->setRealValue(ownGroup(g), absoluteElement(relative, element), value);
    return 0;
}

long CUIParam::setStringValue(int relative, const CString& text, int subIndex)
{
    if (!checkActiveState())
        return 0;
    // Does not go through prepareWrite, which stores numbers: here the text itself is kept,
    // unparsed.
    if (isAttributeMode()) {
        setAttrValue(text, false);
        return 0;
    }
    runPendingStart();
    bridge->setStringValue(group, absoluteElement(relative, element), subIndex, text);
    return 0;
}

long CUIParam::moveRawDataValue(int relative, int subIndex, CBuffer<unsigned char, 48>& data)
{
    // Null, because raw data has no number to put into an attribute; in attribute mode the call
    // leaves the value as it is.
    if (prepareWrite(nullptr))
        bridge->moveRawDataValue(group, absoluteElement(relative, element), subIndex, data);
    return 0;
}

long CUIParam::reset(int relative, bool doCreateUndo, bool useFirstElement, int g, int undoId)
{
    if (!checkActiveState())
        return 0;
    if (isAttributeMode()) {
        const CString text = sharedAttribute != nullptr ? sharedAttribute->getDefaultValue()
                                                        : getStringAttribute("simple-def-value");
        // Asks for the attribute's handler to run, unlike the ordinary writes, so that a simple
        // handle's owner is refreshed with the default through attrSharedAttributeValue.
        setAttrValue(text, true);
        return 0;
    }
    // -1 names every element, whatever the handle's offset.
    const int e = relative < 0 ? -1 : absoluteElement(relative, element);
    // Takes its own undo arguments and does not open the bracket's pending record.
    bridge->resetParam(ownGroup(g), e, undoId, doCreateUndo, useFirstElement);
    return 0;
}

long CUIParam::copyToGroup(int targetGroup)
{
    // Copying a group onto itself, a negative target and handles without an active bridge are
    // quietly ignored.
    if (targetGroup == group || targetGroup < 0 || isAttributeMode() || !hasActiveBridge())
        return 0;
    // Uses a record of its own, directly on the bridge, without touching changeDepth or the
    // pending start.
    bridge->startParamChange(targetGroup, false, -1, nullptr);
    const int n = bridge->getElementCount(group);
    std::vector<CSubDouble> run(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        bridge->getAutomationValue(group, i, run[static_cast<size_t>(i)]);
    // Written from element 0 and as a replacement, whatever the handle's own element offset,
    // because the whole source group was read.
    bridge->setAutomationValues(targetGroup, 0, n, run.data(), true);
    bridge->finishParamChange();
    return 0;
}

} // namespace lumo
