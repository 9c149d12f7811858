/*
 * Serves an editor's requests on the engine side and reports changes back. The base connector runs
 * a request by its event name, and the forwarder registered for that name calls the matching
 * operation. In the other direction, listeners on parameters and registries, as well as undo
 * changes, build a named message here, and send passes it to the connector for one client or all.
 * init must have found the connector before anything can be sent, and releaseListeners cuts both
 * directions again.
 */
#include "CParamInterfaceBase.h"

#include "CAudioParam.h"
#include "CAudioParamCollector.h"
#include "CAudioParamInfo.h"
#include "CAudioParamRegistry.h"
#include "CAudioParamUpdateData.h"
#include "CParamInterface.h"
#include "CParamInterfaceMessage.h"
#include "CSyncKeeper.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Other/CParamInterfaceBase")

namespace lumo {

namespace {

// One static forwarder per request: the virtual operation, and its position line on failure.
template <long (CParamInterfaceBase::*Handler)()>
long forward(CObject* object)
{
    // The operation is a template argument, so each one gets a plain function of its own that
    // regEvent can store. Calling through the member pointer still picks the override of a virtual
    // operation.
    if (const long error = (static_cast<CParamInterfaceBase*>(object)->*Handler)())
        return LUMO_ERROR_PASS(error, object->getFullName());
    return 0;
}

} // namespace

void CParamInterfaceBase::registerHandlers(CObjectHandlers& handlers)
{
    CAudioParamUndo::registerHandlers(handlers);
    // These strings are the names that request messages begin with, so the editor must send
    // exactly the same spelling. A new request needs a line here as well as its operation.
    handlers.regEvent("create-undo-data", &forward<&CParamInterfaceBase::onCreateUndoData>);
    handlers.regEvent("remove-undo-data", &forward<&CParamInterfaceBase::onRemoveUndoData>);
    handlers.regEvent("submit-undo-data", &forward<&CParamInterfaceBase::onSubmitUndoData>);
    handlers.regEvent("request-undo-history", &forward<&CParamInterfaceBase::onRequestUndoHistory>);
    handlers.regEvent("set-undo-history-pos", &forward<&CParamInterfaceBase::onSetUndoHistoryPos>);
    handlers.regEvent("listen-param", &forward<&CParamInterfaceBase::onListenParam>);
    handlers.regEvent("unlisten-param", &forward<&CParamInterfaceBase::onUnlistenParam>);
    handlers.regEvent("change-param", &forward<&CParamInterfaceBase::onChangeParam>);
    handlers.regEvent("reset-param", &forward<&CParamInterfaceBase::onResetParam>);
    handlers.regEvent("listen-registry", &forward<&CParamInterfaceBase::onListenRegistry>);
    handlers.regEvent("unlisten-registry", &forward<&CParamInterfaceBase::onUnlistenRegistry>);
    handlers.regEvent("set-current-program", &forward<&CParamInterfaceBase::onSetCurrentProgram>);
    handlers.regEvent("rename-preset", &forward<&CParamInterfaceBase::onRenamePreset>);
    handlers.regEvent("activate-factory-preset", &forward<&CParamInterfaceBase::onActivateFactoryPreset>);
    handlers.regEvent("activate-preset", &forward<&CParamInterfaceBase::onActivatePreset>);
    handlers.regEvent("request-preset", &forward<&CParamInterfaceBase::onRequestPreset>);
    handlers.regEvent("request-bank", &forward<&CParamInterfaceBase::onRequestBank>);
    handlers.regEvent("set-default-preset", &forward<&CParamInterfaceBase::onSetDefaultPreset>);
    handlers.regEvent("activate-default-preset", &forward<&CParamInterfaceBase::onActivateDefaultPreset>);
    handlers.regEvent("exchange-shadow-preset", &forward<&CParamInterfaceBase::onExchangeShadowPreset>);
    handlers.regEvent("update-shadow-preset", &forward<&CParamInterfaceBase::onUpdateShadowPreset>);
}

CParamInterfaceBase::~CParamInterfaceBase()
{
    // The listeners leave their notifiers before anything else of this object goes.
    paramListeners.clear();
    registryListeners.clear();
}

long CParamInterfaceBase::init()
{
    if (const long error = CAudioParamUndo::init())
        return LUMO_ERROR_PASS(error, getFullName());
    // Both lookups finish before a member is set, so a failure in either leaves the connector
    // without this object.
    cptr<CParamInterfaceBaseConnector*> connector;
    if (const long error = findObjectByAttr(connector, CString("base-connector"), true))
        return LUMO_ERROR_PASS(error, getFullName());
    cptr<CAudioParamCollector*> found;
    if (const long error = findObjectByAttr(found, CString("param-collector"), true))
        return LUMO_ERROR_PASS(error, getFullName());
    baseConnector = connector.get();
    collector = found.get();
    // Comes last, because requests can reach this object from here on and collector must already
    // be set.
    baseConnector->setBaseObject(this);
    return 0;
}

// Detaches the listeners first, so that they send no further updates, and then leaves the
// connector, after which requests fail with an error instead of reaching this object. The entries
// stay in their maps until the destructor clears them. baseConnector is null when init did not get
// that far.
void CParamInterfaceBase::releaseListeners()
{
    for (auto it = paramListeners.begin(); it != paramListeners.end(); ++it)
        it.value().setUpdateNotifier(nullptr, nullptr);
    for (auto it = registryListeners.begin(); it != registryListeners.end(); ++it)
        it.value().setUpdateNotifier(nullptr, nullptr);
    if (baseConnector != nullptr)
        baseConnector->setBaseObject(nullptr);
    CAudioParamUndo::releaseListeners();
}

// The id -1 addresses every connected client, as they all show the same history.
void CParamInterfaceBase::reportUndoChange()
{
    updateUndoHistory(-1);
}

void CParamInterfaceBase::beginParamEdit(CAudioParam*, int, int) { }

void CParamInterfaceBase::endParamEdit(CAudioParam*, int, int) { }

// ---- Updates ----

void CParamInterfaceBase::send(int clientId, CParamInterfaceMessage& message)
{
    // The connector may take the bytes over, so they are moved into a local buffer that nothing
    // needs afterwards.
    CParamInterfaceMessageBuffer bytes;
    message.moveTo(bytes);
    baseConnector->sendDataToClient(clientId, bytes);
}

void CParamInterfaceBase::updateUndoHistory(int clientId)
{
    CStructArray<CString, 32> names;
    int position = 0;
    getUndoHistory(names, position);
    CParamInterfaceMessage message(CString("update-undo-history"), getFullName());
    // The count goes ahead of the names so that the reader knows how many follow: position 1 with
    // the names A and B is sent as 1, 2, A, B.
    message.int32(position).int32(names.getCount());
    for (int i = 0; i < names.getCount(); ++i)
        message.text(names[i]);
    send(clientId, message);
}

// Either part may be null. A flag ahead of each tells the reader whether its fields follow, so
// both flags are written even when nothing else is. The client is worked out from the listener id.
void CParamInterfaceBase::sendParamInfoChange(int listenerId, const CAudioParamInfo* info,
                                              const CAudioParamChangeData* change)
{
    CParamInterfaceMessage message(CString("update-param-info"), getFullName());
    message.int32(listenerId).flag(info != nullptr);
    if (info != nullptr)
        message.check(info->store(message.getStream()));
    message.flag(change != nullptr);
    if (change != nullptr)
        message.check(change->store(message.getStream()));
    send(clientOf(listenerId), message);
}

// Needs no flag, unlike sendParamInfoChange, because the change is a reference and is always
// written.
void CParamInterfaceBase::sendParamChange(int listenerId, const CAudioParamChangeData& change)
{
    CParamInterfaceMessage message(CString("update-param"), getFullName());
    message.int32(listenerId);
    message.check(change.store(message.getStream()));
    send(clientOf(listenerId), message);
}

void CParamInterfaceBase::sendRegistryChange(int listenerId, bool factory)
{
    CAudioParamRegistry* registry = nullptr;
    // An unknown listener or one without a registry ends the call quietly: nothing is sent and the
    // caller is not told.
    if (isError(getRegistry(listenerId, registry)))
        return;
    sendRegistryList(listenerId, registry, factory);
}

void CParamInterfaceBase::sendRegistryList(int listenerId, CAudioParamRegistry* registry, bool factory)
{
    // Only a master registry sends a factory list; the other list goes out for any registry.
    if (registry == nullptr || (factory && !registry->getIsMaster()))
        return;
    CStructArray<CString, 32> names;
    int current = -1;
    registry->getPresetNames(factory, names, current);
    CParamInterfaceMessage message(CString("update-registry"), getFullName());
    // The fields before the names are listener id, factory flag, registry id, current index and
    // name count, and the reader must take them in this order.
    message.int32(listenerId).flag(factory).text(registry->getId()).int32(current).int32(names.getCount());
    for (int i = 0; i < names.getCount(); ++i)
        message.text(names[i]);
    send(clientOf(listenerId), message);
}

// Looks the listener up under sync and tells an unknown id from a listener whose registry is null.
// On either error the caller's pointer is left unchanged.
long CParamInterfaceBase::getRegistry(int listenerId, CAudioParamRegistry*& registry)
{
    CSyncKeeper keeper(sync);
    const auto* node = registryListeners.findNode(listenerId);
    if (node == nullptr)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CParamInterfaceBase_getRegistry_NoParamRegistry No param registry object '%1' found.",
                          CString::itos(listenerId));
    if (node->value.registry == nullptr)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CParamInterfaceBase_getRegistry_ParamRegistryNULL Param registry object '%1' is NULL.",
                          CString::itos(listenerId));
    registry = node->value.registry;
    return 0;
}

// Takes the listener id as the next int32 of a request, so a handler must call this at the point
// where the id stands; the stream is then at the field behind it.
long CParamInterfaceBase::getRegistry(CInputStream& stream, CAudioParamRegistry*& registry)
{
    int listenerId = 0;
    if (const long error = stream.readInt32(listenerId))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = getRegistry(listenerId, registry))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Ends every edit the undo record lists. Each map entry has the parameter as its value and a key
// from which the group and the element are extracted.
void CParamInterfaceBase::finishParamEdits(CAudioParamUndoData* record)
{
    CArray<CAudioParamUndoData::CEditItems*, 32> maps;
    record->getAllEditItems(maps);
    for (int i = 0; i < maps.getCount(); ++i)
        for (auto it = maps[i]->begin(); it != maps[i]->end(); ++it)
            endParamEdit(it.value(), CAudioParamUndoData::editItemGroup(it.key()),
                         CAudioParamUndoData::editItemElement(it.key()));
}

// The record remains owned by undoRecords, so the pointer is good only while its entry exists. An
// unknown id gives null.
CAudioParamUndoData* CParamInterfaceBase::findUndoRecord(int undoId)
{
    const auto* node = undoRecords.findNode(undoId);
    return node != nullptr ? node->value.get() : nullptr;
}

// ---- Listeners ----

void CParamInterfaceBase::CParamListener::onUpdate(const CUpdateData* data)
{
    // The cast is unchecked: this listener may only be attached to a notifier that sends
    // CAudioParamUpdateData. An update without a record carries nothing to report and is skipped.
    const auto* update = static_cast<const CAudioParamUpdateData*>(data);
    if (update->record == nullptr)
        return;
    // A redefinition changes the description of the parameter itself, so the editor gets the
    // current info along with the change. For any other group the change alone is enough.
    if (update->record->group == CAudioParamChangeData::RedefinitionGroup)
        owner->sendParamInfoChange(id, param->getInfo(), update->record);
    else
        owner->sendParamChange(id, *update->record);
}

// Sends the non-factory list only, whatever the update says; the factory list has to be sent
// through sendRegistryChange or sendRegistryList with the flag set.
void CParamInterfaceBase::CRegistryListener::onUpdate(const CUpdateData*)
{
    // The registry is its own: going through the listener map would take the undo lock
    // inside the registry's locks, the reverse of a request's order.
    owner->sendRegistryList(id, registry, false);
}

} // namespace lumo
