/*
 * Connects one engine parameter to the editor's handles: it listens through an interface client,
 * holds a description and a value copy, and answers reads and conversions from those. Automation,
 * real, text and raw-data writes all narrow down to setElements, which builds one complete change,
 * sends it to the client, applies it locally through onParamChange and then drains the client's
 * queue. The undo id held between startParamChange and finishParamChange is attached to each of
 * those writes. Copies and resets go to the client directly and leave the local values to be
 * updated by what the engine sends back.
 */
#include "CParamBridge.h"

#include "CAudioParamConverter.h"
#include "CConsole.h"
#include "CParamInterface.h"
#include "ErrorCodes.h"
#include "EventParams.h"
#include "StaticInitOrder.h"

#include <cmath>
#include <vector>

LUMO_SOURCE_FILE("Sources/UI/CParamBridge")

namespace lumo {

// getRawDataValue returns a reference, so a read that finds nothing needs an object of static
// lifetime to refer to.
LUMO_STATIC_ORDER(LUMO_ORDER_EDITOR_EMPTY_DATA) const CBuffer<unsigned char, 48> CParamBridge::EmptyRawData{};

CObject* CParamBridge::create()
{
    return new CParamBridge;
}

void CParamBridge::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regAttribute(CString("param"), &_attrParam);
    handlers.regEvent(CString("reset"), &_onReset);
}

long CParamBridge::_attrParam(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CParamBridge*>(object)->attrParam(attr))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CParamBridge::_onReset(CObject* object, CAttributeMap& params)
{
    if (const long error = static_cast<CParamBridge*>(object)->onReset(params))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

CParamBridge::~CParamBridge() = default;

long CParamBridge::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    interfaceClient.bindByAttr(this, CString("interface-client"), CString(), this);
    return 0;
}

// Both ids go back to the client before the base class releases its own listeners. Setting them to
// -1 afterwards means a second call has nothing left to give back.
void CParamBridge::releaseListeners()
{
    if (CAudioInterfaceClient* client = interfaceClient.get()) {
        if (listenerId != -1)
            client->unlistenParam(listenerId);
        if (undoDataId != -1)
            client->removeUndoData(undoDataId);
    }
    listenerId = -1;
    undoDataId = -1;
    CObject::releaseListeners();
}

long CParamBridge::attrParam(CAttribute& attr)
{
    CAudioInterfaceClient* client = interfaceClient.get();
    // The old listening ends and its description is dropped before the new name is read, so the
    // bridge does not convert with the previous parameter's ranges while it waits for the new
    // description. An empty name stops here, with nothing listened to.
    if (listenerId != -1) {
        if (client != nullptr)
            client->unlistenParam(listenerId);
        listenerId = -1;
        paramInfo.reset();
    }
    const CString name = attr.getString();
    if (!name.isEmpty() && client != nullptr)
        listenerId = client->listenParam(name, this);
    return 0;
}

long CParamBridge::onReset(CAttributeMap& params)
{
    if (!hasParamInfo())
        return 0;
    resetParam(paramInt(params, "group"), paramInt(params, "element"), paramIntFromText(params, "undo-id", -1),
               paramBool(params, "do-create-undo"), paramBool(params, "use-first-element"));
    return 0;
}

long CParamBridge::onParamInfoChange(CInputStream& stream)
{
    int flag = 0;
    if (const long error = stream.readInt32(flag))
        return LUMO_ERROR_PASS(error, getFullName());
    // A leading 0 says that no description follows. The value copy goes with the description,
    // because its layout cannot be interpreted without one.
    if (flag == 0) {
        paramInfo.reset();
        values.clear();
        return 0;
    }
    if (const long error = CAudioParamInfo::createAndLoad(paramInfo, stream))
        return LUMO_ERROR_PASS(error, getFullName());
    const int size = paramInfo->storageInfo.elementSize;
    if (size > MaxElementSize) {
        // Every read and write goes through a CSubDouble: a wider element is not served.
        CConsole::log(getFullName(), "Parameter %s has %d sub-values, more than the editor serves (%d)",
                      paramInfo->fullName.convertToASCII().getASCIIPtr(), size, MaxElementSize);
        paramInfo.reset();
        values.clear();
    }
    return 0;
}

void CParamBridge::onParamChange(const CAudioParamChangeData& change)
{
    // A change laid out differently from the current description is dropped, since its values
    // would be split into elements of the wrong size. setElements calls this method too, with the
    // description's own layout, so its echo passes this test.
    if (!hasParamInfo() || !(change.storageInfo == paramInfo->storageInfo))
        return;
    values.setElements(change);
    CAttributeMap params;
    params[CString("group")] = static_cast<int>(change.group);
    params[CString("element-offset")] = static_cast<int>(change.elementOffset);
    params[CString("element-count")] = static_cast<int>(change.elementCount);
    params[CString("is-replacing")].assignBool(change.isReplacing);
    // There is no return value to carry a handler's error, so it is logged here and the change
    // stays applied.
    if (const long error = sendEvent(CString("param-change"), params, false))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

// ---- Conversions ----

double CParamBridge::convertAutomationToRealValue(double normalised, int s) const
{
    // isSubValue is false without a description, because the element size is then 0. That test is
    // what keeps paramInfo from being dereferenced while it is empty, here and in the other
    // conversions.
    const CAudioParamConverter* converter = isSubValue(s) ? paramInfo->getConverter(s) : nullptr;
    return converter != nullptr ? converter->convertAutomationToReal(*paramInfo, s, normalised) : 0.0;
}

double CParamBridge::convertRealToAutomationValue(double real, int s) const
{
    const CAudioParamConverter* converter = isSubValue(s) ? paramInfo->getConverter(s) : nullptr;
    return converter != nullptr ? converter->convertRealToAutomation(*paramInfo, s, real) : 0.0;
}

double CParamBridge::convertAutomationToDisplayValue(double normalised, int s) const
{
    const CAudioParamConverter* converter = isSubValue(s) ? paramInfo->getConverter(s) : nullptr;
    return converter != nullptr ? converter->convertAutomationToDisplay(*paramInfo, s, normalised) : 0.0;
}

CString CParamBridge::convertRealToStringValue(double real, int s, int precision) const
{
    const CAudioParamConverter* converter = isSubValue(s) ? paramInfo->getConverter(s) : nullptr;
    if (converter == nullptr)
        return CString();
    // The item table goes along because the real value of a parameter with items is a key into
    // that table, not a quantity to print.
    return converter->convertRealToString(*paramInfo, s, real, &values.getData(), precision < 0 ? 0 : precision);
}

CString CParamBridge::convertAutomationToStringValue(double normalised, int s, int precision) const
{
    return convertRealToStringValue(convertAutomationToRealValue(normalised, s), s, precision);
}

double CParamBridge::convertStringToRealValue(const CString& text, int s, bool* ok) const
{
    // Cleared first, so that a bad sub-value index or a missing converter also reports failure.
    if (ok != nullptr)
        *ok = false;
    const CAudioParamConverter* converter = isSubValue(s) ? paramInfo->getConverter(s) : nullptr;
    return converter != nullptr ? converter->convertStringToReal(*paramInfo, s, text, ok) : 0.0;
}

bool CParamBridge::isDiscrete(int s) const
{
    const CAudioParamConverter* converter = isSubValue(s) ? paramInfo->getConverter(s) : nullptr;
    return converter != nullptr && converter->isDiscrete;
}

// ---- Reads ----

const double* CParamBridge::defaultElement(int element) const
{
    return element >= 0 ? values.getDefElement(element) : nullptr;
}

bool CParamBridge::lookUp(int group, int element, double* out) const
{
    // out must have room for MaxElementSize values. All of them are zeroed before any test, so
    // callers may use the array after a false result, and sub-values beyond the element size read
    // 0.
    for (int j = 0; j < MaxElementSize; ++j)
        out[j] = 0.0;
    if (!hasParamInfo() || element < 0)
        return false;
    const int size = getElementSize();
    const int g = isSingleGroup() ? 0 : group;
    const double* source = nullptr;
    // Elements lie one after another: with 2 sub-values, element 3 starts at index 6. The index is
    // widened before the multiplication so that it cannot overflow an int.
    if (g >= 0 && values.isElementExists(g, element))
        source = values.getGroupValues(g) + static_cast<long long>(element) * size;
    else
        source = defaultElement(element);
    // With neither a held element nor a default the result is still true, and out keeps its zeros.
    if (source != nullptr)
        for (int j = 0; j < size; ++j)
            out[j] = source[j];
    return true;
}

int CParamBridge::getElementCount(int group) const
{
    if (group < 0)
        return 0;
    return values.getElementCount(isSingleGroup() ? 0 : group);
}

int CParamBridge::getDefaultElementCount() const
{
    const int size = getElementSize();
    return size > 0 ? values.getDefaultValueCount() / size : 0;
}

void CParamBridge::getRealValue(int group, int element, CSubDouble& out) const
{
    lookUp(group, element, out.values);
}

void CParamBridge::getAutomationValue(int group, int element, CSubDouble& out) const
{
    // On false the zeros from lookUp stand as they are. They are not passed through the converter,
    // which could turn a real 0 into some other position.
    if (!lookUp(group, element, out.values))
        return;
    for (int j = 0; j < getElementSize(); ++j)
        out[j] = convertRealToAutomationValue(out[j], j);
}

void CParamBridge::getStringValue(int group, int element, int s, CString& out, int precision) const
{
    out = CString();
    double element4[MaxElementSize];
    if (!isSubValue(s) || !lookUp(group, element, element4))
        return;
    out = convertRealToStringValue(element4[s], s, precision);
}

const CBuffer<unsigned char, 48>& CParamBridge::getRawDataValue(int group, int element, int s) const
{
    double element4[MaxElementSize];
    if (!isSubValue(s) || !lookUp(group, element, element4) ||
        paramInfo->storageInfo.dataType != CAudioParamStorageInfo::DataTypeRaw)
        return EmptyRawData;
    // The stored double is an item key, so it is rounded to an integer before the search.
    int key = 0;
    CAttribute::roundToInt(element4[s], key);
    const CAudioParamDataItem* item = values.getData().findItem(key);
    // The item's own type is checked as well as the parameter's, because the cast below is valid
    // only for a raw item.
    if (item == nullptr || item->getDataType() != CAudioParamDataItemRaw::DataType)
        return EmptyRawData;
    return static_cast<const CAudioParamDataItemRaw*>(item)->bytes;
}

double CParamBridge::getDefRealValue(int element, int s) const
{
    if (!isSubValue(s))
        return 0.0;
    const double* def = defaultElement(element);
    return def != nullptr ? def[s] : 0.0;
}

double CParamBridge::getDefAutomationValue(int element, int s) const
{
    if (!hasParamInfo())
        return 0.5;
    return convertRealToAutomationValue(getDefRealValue(element, s), s);
}

// ---- Writes ----

int CParamBridge::writeGroup(int group) const
{
    if (isSingleGroup())
        return 0;
    return group >= 0 ? group : -1;
}

void CParamBridge::setAutomationValue(int group, int element, const CSubDouble& value)
{
    setAutomationValues(group, element, 1, &value, false);
}

void CParamBridge::setAutomationValues(int group, int element, int count, const CSubDouble* source, bool isReplacing)
{
    // A count of 0 may come with a null source and travels on as an empty run. The upper bound is
    // tested before the buffer is allocated.
    if (!hasParamInfo() || count < 0 || count > MaxElementCount || (count > 0 && source == nullptr))
        return;
    const int size = getElementSize();
    std::vector<double> reals(static_cast<size_t>(count) * size);
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < size; ++j) {
            // One value that is not finite rejects the whole call. Nothing has been sent by then,
            // so a batch is written completely or not at all.
            double v = source[i][j];
            // NaN would pass both bounds below.
            if (!std::isfinite(v))
                return;
            v = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
            reals[static_cast<size_t>(i) * size + j] = convertAutomationToRealValue(v, j);
        }
    setElements(group, element, count, reals.data(), isReplacing, &values.getData());
}

void CParamBridge::setRealValue(int group, int element, const CSubDouble& value)
{
    if (!hasParamInfo())
        return;
    setElements(group, element, 1, value.values, false, &values.getData());
}

void CParamBridge::setStringValue(int group, int element, int s, const CString& text)
{
    double current[MaxElementSize];
    // A change carries whole elements, so the current one is read first and only sub-value s is
    // replaced. Reading through writeGroup takes the other sub-values from the same group the
    // write will go to.
    if (!isSubValue(s) || writeGroup(group) < 0 || !lookUp(writeGroup(group), element, current))
        return;
    switch (paramInfo->storageInfo.dataType) {
    case CAudioParamStorageInfo::DataTypeReal: {
        bool ok = false;
        const double real = convertStringToRealValue(text, s, &ok);
        if (!ok)
            return;
        current[s] = real;
        setElements(group, element, 1, current, false, &values.getData());
        return;
    }
    case CAudioParamStorageInfo::DataTypeString: {
        // The text goes into a temporary table and the element holds its key there. setElements
        // therefore has to be given this table, as the key means nothing in the bridge's own.
        CAudioParamData items;
        current[s] = items.addString(text);
        setElements(group, element, 1, current, false, &items);
        return;
    }
    default:
        return;
    }
}

void CParamBridge::moveRawDataValue(int group, int element, int s, CBuffer<unsigned char, 48>& data)
{
    double current[MaxElementSize];
    // These tests come before moveRawData, so a call refused here leaves the caller's buffer
    // untouched.
    if (!isSubValue(s) || paramInfo->storageInfo.dataType != CAudioParamStorageInfo::DataTypeRaw ||
        writeGroup(group) < 0 || !lookUp(writeGroup(group), element, current))
        return;
    CAudioParamData items;
    current[s] = items.moveRawData(data);
    setElements(group, element, 1, current, false, &items);
}

void CParamBridge::setElements(int group, int element, int count, const double* reals, bool isReplacing,
                               const CAudioParamData* source)
{
    if (!hasParamInfo())
        return;
    const int g = writeGroup(group);
    // The bound keeps a gap fill from allocating what no parameter can hold.
    if (g < 0 || element < 0 || element >= MaxElementCount || count < 0 || count > MaxElementCount - element)
        return;
    const CAudioParamStorageInfo& shape = paramInfo->storageInfo;
    const int size = shape.elementSize;
    // The whole input is checked before any state changes, so a refused write does not set the
    // changed flag either.
    for (long long i = 0; i < static_cast<long long>(count) * size; ++i)
        if (!std::isfinite(reals[i]))
            return;
    CAudioInterfaceClient* client = interfaceClient.get();
    if (client == nullptr)
        return;
    // Set once the write is certain to be sent. startParamChange and setUndoDataId clear it, which
    // lets isChanged tell whether a gesture has written anything.
    changed = true;

    // A write past the held run starts at the end of that run. With 3 elements held, element 5 and
    // count 2, first is 3 and total is 4: two defaults for elements 3 and 4, then the caller's
    // two. A write inside the run or right at its end has no gap, and first equals element.
    const int held = values.getElementCount(g);
    const int first = held < element ? held : element;
    const int total = count + (element - first);
    std::vector<double> run(static_cast<size_t>(total) * size);
    CAudioParamData items;
    for (int e = 0; e < total; ++e) {
        const bool gap = e < element - first;
        const double* from = gap ? defaultElement(first + e) : reals + static_cast<size_t>(e - (element - first)) * size;
        double* to = run.data() + static_cast<size_t>(e) * size;
        for (int j = 0; j < size; ++j) {
            double v = from != nullptr ? from[j] : 0.0;
            // Defaults and caller values are clamped alike, but only where the description has
            // both bounds for this sub-value.
            if (j < paramInfo->minValues.getCount() && j < paramInfo->maxValues.getCount())
                v = CAudioParamConverter::clampToRange(v, paramInfo->minValues[j], paramInfo->maxValues[j]);
            to[j] = v;
        }
        // Every element of a keyed change names an item of the change's own table.
        if (shape.hasItems()) {
            // Keys of gap elements come from the defaults and refer to the bridge's table, while
            // the caller's keys refer to source. Each item is copied into the local table and the
            // element takes its new key there.
            int key = 0;
            CAttribute::roundToInt(to[0], key);
            to[0] = items.copyItemOrEmpty(key, gap ? &values.getData() : source, shape.dataType);
        }
    }

    CAudioParamChangeData change;
    change.group = g;
    change.elementOffset = first;
    change.elementCount = total;
    change.isReplacing = isReplacing;
    change.sender = this;
    change.storageInfo = shape;
    // values and data point into locals of this method, so the change is valid only until it
    // returns.
    change.values = run.empty() ? nullptr : run.data();
    change.data = &items;
    // The order matters: the client gets the change first, then the local copy and the handles,
    // and only then are queued engine updates processed, on top of a copy that already holds this
    // write. Handlers may run in the last two steps, so nothing here relies on earlier state after
    // them.
    client->changeParam(listenerId, change, undoDataId);
    onParamChange(change);
    drainClient();
}

void CParamBridge::drainClient()
{
    // The client is fetched again instead of being passed in, because the echo's handlers have run
    // since setElements looked it up.
    CAudioInterfaceClient* client = interfaceClient.get();
    CParamInterfaceClientConnector* connector = client != nullptr ? client->getClientConnector() : nullptr;
    if (connector == nullptr)
        return;
    if (const long error = connector->retrieveAndProcessBaseData())
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

void CParamBridge::copyGroupToGroup(int fromGroup, int toGroup, int undoId)
{
    if (!hasParamInfo() || isSingleGroup() || fromGroup < 0 || toGroup < 0)
        return;
    CAudioInterfaceClient* client = interfaceClient.get();
    if (client == nullptr)
        return;
    CAudioParamChangeData change;
    change.group = toGroup;
    change.elementOffset = 0;
    // A source group that is not held has a count of 0, which makes this an empty replacing
    // change. The values go out exactly as held, without a gap fill or clamping, and the changed
    // flag stays as it was.
    change.elementCount = values.getElementCount(fromGroup);
    change.isReplacing = true;
    change.sender = this;
    change.storageInfo = paramInfo->storageInfo;
    change.values = values.getGroupValues(fromGroup);
    change.data = &values.getData();
    client->changeParam(listenerId, change, undoId);
}

void CParamBridge::resetParam(int group, int element, int undoId, bool doCreateUndo, bool useFirstElement)
{
    if (!hasParamInfo() || element < -1 || element >= MaxElementCount)
        return;
    CAudioInterfaceClient* client = interfaceClient.get();
    if (client == nullptr)
        return;
    const int g = isSingleGroup() ? 0 : (group < 0 ? -1 : group);
    // A caller's own record, or a reset wanted without undo, goes straight through. In the second
    // case the id passed on is -1, which stands for no record.
    if (undoId != -1 || !doCreateUndo) {
        client->resetParam(listenerId, g, element, undoId, useFirstElement);
        return;
    }
    // An open bracket's record is used for the reset in place of a new one, and the reset then
    // counts as a change made in that bracket.
    int id = undoDataId;
    if (id != -1) {
        changed = true;
    } else {
        // A parameter shown as "Gain" gives "Gain reset" for every group or a single-group
        // parameter, and "Gain reset (Lead)" for a group named "Lead".
        CString name = getVisualName();
        if (g == -1 || isSingleGroup()) {
            name += " reset";
        } else {
            name += " reset (";
            name += groupName(g);
            name += ")";
        }
        id = client->createUndoData(name, false, -1);
    }
    client->resetParam(listenerId, g, element, id, useFirstElement);
    client->submitUndoData(id, CString());
}

// ---- The undo bracket ----

CString CParamBridge::getVisualName() const
{
    return hasParamInfo() ? paramInfo->visualName : CString();
}

CString CParamBridge::groupName(int group)
{
    CAudioInterfaceClient* client = interfaceClient.get();
    // Without a client the group is shown by its number counted from 1, so group 0 reads "1". The
    // sum is made in long long, so the largest int does not overflow.
    return client != nullptr ? client->getGroupName(group) : CString::itos(static_cast<long long>(group) + 1);
}

void CParamBridge::startParamChange(int group, bool combine, int element, const CArray<int>* groups)
{
    if (!hasParamInfo())
        return;
    CAudioInterfaceClient* client = interfaceClient.get();
    if (client == nullptr)
        return;
    // Only one record is open at a time. One left unfinished is discarded before its id is
    // overwritten, since nothing could submit it afterwards.
    if (undoDataId != -1)
        client->removeUndoData(undoDataId);
    CString name = getVisualName();
    if (isSingleGroup()) {
        name += " change";
    } else {
        name += " change (";
        // The list takes precedence over group: groups named "Lead" and "Pad" give "Gain change
        // (Lead, Pad)". An empty or null list falls back to the single group.
        if (groups != nullptr && groups->getCount() > 0) {
            for (int i = 0; i < groups->getCount(); ++i) {
                if (i > 0)
                    name += ", ";
                name += groupName((*groups)[i]);
            }
        } else {
            name += groupName(group);
        }
        name += ")";
    }
    undoDataId = client->createUndoData(name, combine, element);
    changed = false;
}

void CParamBridge::finishParamChange()
{
    if (undoDataId == -1)
        return;
    // The record is submitted whether or not anything was written; isChanged is there for callers
    // that need to know. Clearing the id afterwards makes later writes go out with -1.
    if (CAudioInterfaceClient* client = interfaceClient.get())
        client->submitUndoData(undoDataId, CString());
    undoDataId = -1;
}

void CParamBridge::setUndoDataId(int id)
{
    // Lets go of a record without removing it at the client, for an id that is still in use
    // elsewhere. The changed flag is kept.
    if (id == -1) {
        undoDataId = -1;
        return;
    }
    // Taking the id already held would discard the very record being shared.
    if (id == undoDataId || !hasParamInfo())
        return;
    if (undoDataId != -1)
        if (CAudioInterfaceClient* client = interfaceClient.get())
            client->removeUndoData(undoDataId);
    // From here the adopted id is treated like one opened by startParamChange: writes carry it,
    // finishParamChange submits it and releaseListeners discards it. The flag restarts, so
    // isChanged counts only writes made since the takeover.
    undoDataId = id;
    changed = false;
}

} // namespace lumo
