/*
 * Works out which channel group is effective and sends it on as an event when it differs from the
 * one sent last. A new index enters through the group handle or, without an active handle, through
 * the local index; setGroupIndex chooses between the two. Changes of the handle, the list or the
 * group count end in broadcastGroupIndex, which asks getGroupIndex for the index after the list's
 * restriction. The references are bound in init, before initChilds resolves the list.
 */
#include "CParamGroupSelector.h"

#include "CUIParam.h"
#include "ErrorCodes.h"

#include <climits>

LUMO_SOURCE_FILE("Sources/UI/CParamGroupSelector")

namespace lumo {

CObject* CParamGroupSelector::create()
{
    return new CParamGroupSelector;
}

void CParamGroupSelector::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regAttribute(CString("group-index"), &_attrGroupIndex);
    handlers.regEvent(CString("update-group-count"), &_onUpdateGroupCount);
}

// The static handlers cast the object back to the selector and pass a failure on with an empty
// name, as the member they call has already put its own name in the chain.
long CParamGroupSelector::_attrGroupIndex(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CParamGroupSelector*>(object)->attrGroupIndex(attr))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CParamGroupSelector::_onUpdateGroupCount(CObject* object)
{
    if (const long error = static_cast<CParamGroupSelector*>(object)->onUpdateGroupCount())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

CParamGroupSelector::~CParamGroupSelector()
{
    activeGroups.reset();
    interfaceClient.reset();
}

long CParamGroupSelector::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    groupParamSlot = registerUIParam(CString(".ui-param-group"), true);
    // Both start at -1, so a selector with neither an active handle nor a local index has nothing
    // to announce: getGroupIndex gives -1, which equals the last broadcast.
    lastBroadcastIndex = -1;
    localIndex = -1;
    interfaceClient.bindRequired(this, CString(), CString(), this, CString("interface-client"));
    interfaceClient.listen(CString("update-group-count"), CString("update-group-count"));
    activeGroups.bindByAttr(this, CString("active-groups-list"), CString("update-group-count"), this);
    activeGroups.listen(CString("values-changed"), CString("update-group-count"));
    return 0;
}

long CParamGroupSelector::initChilds()
{
    if (const long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    // The result is not needed: the call has the reference look up its list now, so that the ready
    // event below goes out after the restriction is known.
    activeGroups.get();
    if (const long error = sendEvent(CString("group-selector-ready"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CParamGroupSelector::attrGroupIndex(CAttribute& attr)
{
    if (const long error = setGroupIndex(attr.getInt(0)))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CParamGroupSelector::onUpdateGroupCount()
{
    if (const long error = broadcastGroupIndex())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CParamGroupSelector::handleUIParam(const CUIParamChangeData&)
{
    if (const long error = broadcastGroupIndex())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

int CParamGroupSelector::getGroupIndex()
{
    int index = 0;
    if (CUIParam* param = getUIParam(groupParamSlot)) {
        // A value that is not a number names the first group.
        if (!CAttribute::roundToInt(param->getRealValue(0, -1)[0], index))
            index = 0;
    } else {
        index = localIndex;
        if (index < 0)
            return index;
    }
    CValueList* list = activeGroups.get();
    if (list == nullptr)
        return index;
    // Items "A;1" and "B;3" name groups 0 and 2: index 2 is returned as it is, while index 1 is
    // not named and becomes 0, the first group found.
    const CValueList::Strings& items = list->getValues(true);
    int first = -1;
    for (int i = 0; i < items.getCount(); ++i) {
        const int g = extractGroupIndexFromString(items[i]);
        if (g < 0)
            continue;
        if (first < 0)
            first = g;
        if (g == index)
            return index;
    }
    // An empty list restricts nothing. A list with items of which none reads as a group gives 0.
    if (items.getCount() == 0)
        return index;
    return first >= 0 ? first : 0;
}

long CParamGroupSelector::setGroupIndex(int index)
{
    if (CUIParam* param = getUIParam(groupParamSlot)) {
        if (const long error = param->setRealValue(0, CSubDouble(index), -1))
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    localIndex = index;
    if (const long error = broadcastGroupIndex())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CParamGroupSelector::broadcastGroupIndex()
{
    const int g = getGroupIndex();
    if (g == lastBroadcastIndex)
        return 0;
    // Stored before the event is sent: a listener that leads back here finds the index already
    // announced and the call ends, instead of sending the same event again.
    lastBroadcastIndex = g;
    CAttributeMap params;
    params[CString("index")] = g;
    if (const long error = sendEvent(CString("group-change"), params, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

int CParamGroupSelector::extractGroupIndexFromString(const CString& item)
{
    // The last separator counts, so a name may hold one itself: in "A;B;3" the number is 3 and the
    // group 2. "A;0" gives -1, which getGroupIndex skips.
    const int separator = item.rfindChar(';');
    if (separator < 0)
        return 0;
    bool ok = false;
    const int number = item.substr(separator + 1).stoi(&ok);
    if (!ok)
        return -1;
    // The lowest number has no predecessor; any negative index names no group.
    return number == INT_MIN ? -1 : number - 1;
}

CString CParamGroupSelector::extractGroupNameFromString(const CString& item)
{
    const int separator = item.rfindChar(';');
    return separator < 0 ? item : item.substr(0, separator);
}

} // namespace lumo
