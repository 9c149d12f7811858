/*
 * Turns an editor's calls into named request messages for the engine and hands the engine's
 * updates to the editor's listeners. A request is written field by field, then passed to the
 * client connector. Updates run as events that read updateReader and find their listener by id in
 * one of two maps, so an update for an id that is no longer there is dropped. init must come
 * first: it gets the connector, without which nothing is sent, and the client id that goes into
 * the upper half of the listener and undo ids.
 */
#include "CParamInterfaceClient.h"

#include "AppDataWriteError.h"
#include "CAppDataGlobal.h"
#include "CAppDataGroup.h"
#include "CAppDataLocal.h"
#include "CAudioParamChangeData.h"
#include "CAudioPreset.h"
#include "CAudioPresetBank.h"
#include "CConsole.h"
#include "CParamInterface.h"
#include "CParamInterfaceMessage.h"
#include "CParamInterfaceParamListener.h"
#include "CParamInterfaceRegistryListener.h"
#include "CSyncKeeper.h"
#include "ErrorCodes.h"
#include "ErrorWindowRequest.h"

#include <type_traits>

LUMO_SOURCE_FILE("Sources/Other/CParamInterfaceClient")

namespace lumo {

namespace {

// Makes a plain function out of a member function, as the event table needs one. The cast is
// unchecked, so it may only be registered for objects of this class.
template <long (CParamInterfaceClient::*Handler)()>
long forward(CObject* object)
{
    if (const long error = (static_cast<CParamInterfaceClient*>(object)->*Handler)())
        return LUMO_ERROR_PASS(error, object->getFullName());
    return 0;
}

} // namespace

void CParamInterfaceClient::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    // These names must match the ones the engine writes into its messages, and each handler must
    // read the fields in the order they were written.
    handlers.regEvent("update-undo-history", &forward<&CParamInterfaceClient::onUpdateUndoHistory>);
    handlers.regEvent("update-param-info", &forward<&CParamInterfaceClient::onUpdateParamInfo>);
    handlers.regEvent("update-param", &forward<&CParamInterfaceClient::onUpdateParam>);
    handlers.regEvent("update-registry", &forward<&CParamInterfaceClient::onUpdateRegistry>);
    handlers.regEvent("registry-data", &forward<&CParamInterfaceClient::onRegistryData>);
}

long CParamInterfaceClient::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    cptr<CParamInterfaceClientConnector*> connector;
    if (const long error = findObjectByAttr(connector, CString("client-connector"), true))
        return LUMO_ERROR_PASS(error, getFullName());
    clientConnector = connector.get();
    // The client id must be known before the first request, because requestUndoHistory sends it
    // and takeId builds ids from it.
    clientId = clientConnector->attachClientObject(this);
    requestUndoHistory();
    return 0;
}

// Tells the engine to drop each listener, then leaves the connector. The connector goes last
// because the unlisten requests still travel through it. The map entries stay, as erasing them
// here would disturb the loops.
void CParamInterfaceClient::releaseListeners()
{
    if (clientConnector != nullptr) {
        for (auto it = paramListeners.begin(); it != paramListeners.end(); ++it)
            unregisterParamListener(it.key());
        for (auto it = registryListeners.begin(); it != registryListeners.end(); ++it)
            unregisterRegistryListener(it.key());
        clientConnector->attachClientObject(nullptr);
    }
    CObject::releaseListeners();
}

// ---- Requests ----

bool CParamInterfaceClient::canSend(const char* request) const
{
    if (clientConnector != nullptr)
        return true;
    CConsole::log(getFullName(), "No client connector: request '%s' not sent.", request);
    return false;
}

// Puts the client id in the upper 16 bits and a serial in the lower ones: client 2 with serial 4
// gets 2 * 65536 + 5 = 131077, and 131077 >> 16 is 2 again. The serial is capped because one above
// 65535 would carry into the client part. Serials are not given out again after an unlisten, and
// each kind of id has its own, so a listener and an undo record may share a number.
int CParamInterfaceClient::takeId(int32_t& serial, const char* kind)
{
    if (serial >= MaxSerial) {
        CConsole::log(getFullName(), "No %s id left: %d ids handed out already.", kind, MaxSerial);
        return -1;
    }
    return clientId * 65536 + ++serial;
}

// The caller must have passed canSend, since the connector is used unchecked. The message's bytes
// are moved out, so a message can be sent once.
bool CParamInterfaceClient::send(CParamInterfaceMessage& message) const
{
    CBuffer<unsigned char, 48> bytes;
    message.moveTo(bytes);
    const bool ran = clientConnector->sendDataToBase(bytes);
    // The engine ran the request here, store writes included: a refused one is this editor's to tell.
    tellUntoldWriteFailure();
    return ran;
}

// Looks for a refused store write that no one has reported yet, logs it and, where a message view
// is named, shows it there.
void CParamInterfaceClient::tellUntoldWriteFailure() const
{
    CAppData* failed = nullptr;
    CAppData::CRefusedTarget refused;
    for (CAppData* store : {static_cast<CAppData*>(&AppDataLocal), static_cast<CAppData*>(&AppDataGroup),
                            static_cast<CAppData*>(&AppDataGlobal)}) {
        CAppData::CRefusedTarget target;
        // The take comes first in the condition so that it runs for all three stores, even after
        // one has been found. If the local and the global store both failed, the local one is told
        // and the global one's mark is taken as well, so it does not turn up after a later
        // request.
        if (store->takeUntoldWriteFailure(&target) && failed == nullptr) {
            failed = store;
            refused = target;
        }
    }
    if (failed == nullptr)
        return;
    const CString text = appDataWriteErrorText(*failed, refused);
    // Logged before the view is looked up, so the failure leaves a trace even without a view to
    // show it.
    CConsole::logText(getFullName(), text.convertToASCII().getASCIIPtr());
    const CString& viewName = getStringAttribute(CString("message-view"));
    CObject* view = viewName.isEmpty() ? nullptr : findObjectInternal(viewName);
    if (view == nullptr)
        return;
    CAttributeMap params = errorWindowRequest(CString("Not stored"), text, view->getFullName());
    // A failing popup is only echoed, because send reports whether the request ran and not whether
    // a message was shown.
    if (const long error = view->runEvent(CString("popup-toggle"), params))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

// The order of the arguments is the order on the wire and must match what the engine's handler
// reads. False means the request did not run or there was no connector.
template <class... T>
bool CParamInterfaceClient::request(const char* name, const T&... fields) const
{
    if (!canSend(name))
        return false;
    CParamInterfaceMessage message(CString(name), getFullName());
    message.fields(fields...);
    return send(message);
}

template <class Record>
bool CParamInterfaceClient::requestWithRecord(const char* name, int first, int second, const Record& record,
                                              bool withSecond) const
{
    if (!canSend(name))
        return false;
    CParamInterfaceMessage message(CString(name), getFullName());
    message.int32(first);
    // The second field is left out, not sent as zero, where the engine expects the record right
    // after the listener id.
    if (withSecond)
        message.int32(second);
    // The two record types are written by differently named methods. The branch is chosen at
    // compile time, so the unused one need not exist for the type.
    if constexpr (std::is_same_v<Record, CAudioParamChangeData>)
        message.check(record.store(message.getStream()));
    else
        message.check(record.exportData(message.getStream()));
    return send(message);
}

int CParamInterfaceClient::listenParam(const CString& path, CParamInterfaceParamListener* listener)
{
    // Tested before takeId, so that a client without a connector does not use up serials.
    if (!canSend("listen-param"))
        return -1;
    const int id = takeId(paramListenerSerial, "parameter listener");
    if (id < 0)
        return -1;
    // The entry must exist before the request goes out: the engine answers with the description
    // and values, and an update without an entry is dropped.
    CParamListener& record = paramListeners[id];
    record.name = path;
    record.listener = listener;
    registerParamListener(record, id);
    return id;
}

void CParamInterfaceClient::registerParamListener(CParamListener& record, int listenerId) const
{
    request("listen-param", record.name, listenerId);
}

void CParamInterfaceClient::unlistenParam(int listenerId)
{
    if (paramListeners.findNode(listenerId) == nullptr)
        return;
    // The engine is told first, then the entry goes. Updates still on their way find no entry and
    // are skipped.
    unregisterParamListener(listenerId);
    paramListeners.erase(listenerId);
}

// Leaves the map alone, because releaseListeners calls this while looping over it.
void CParamInterfaceClient::unregisterParamListener(int listenerId) const
{
    request("unlisten-param", listenerId);
}

// An undo id without an open record, such as the -1 of a failed createUndoData, still changes the
// value but begins no host edit.
void CParamInterfaceClient::changeParam(int listenerId, const CAudioParamChangeData& change, int undoId) const
{
    requestWithRecord("change-param", listenerId, undoId, change, true);
}

void CParamInterfaceClient::resetParam(int listenerId, int group, int element, int undoId, bool firstDefault) const
{
    request("reset-param", listenerId, group, element, undoId, firstDefault);
}

// The returned id should end in submitUndoData or removeUndoData, since the edits made under it
// stay open in the engine until then. A result of -1 means that no record was opened.
int CParamInterfaceClient::createUndoData(const CString& name, bool combinable, int combineId)
{
    if (!canSend("create-undo-data"))
        return -1;
    const int id = takeId(undoSerial, "undo");
    if (id < 0)
        return -1;
    request("create-undo-data", id, name, combinable, combineId);
    return id;
}

void CParamInterfaceClient::removeUndoData(int undoId) const
{
    request("remove-undo-data", undoId);
}

void CParamInterfaceClient::submitUndoData(int undoId, const CString& name) const
{
    request("submit-undo-data", undoId, name);
}

void CParamInterfaceClient::setUndoHistoryPos(int position) const
{
    request("set-undo-history-pos", position);
}

void CParamInterfaceClient::requestUndoHistory() const
{
    request("request-undo-history", clientId);
}

void CParamInterfaceClient::listenRegistry(const CString& path, CParamInterfaceRegistryListener* listener,
                                           int& listenerId)
{
    // Set at once, so that the caller holds -1 on the early returns.
    listenerId = -1;
    if (!canSend("listen-registry"))
        return;
    const int id = takeId(registryListenerSerial, "registry listener");
    // Stored before the request and before onRegistryAttach, so that code reached from either can
    // already use the id.
    listenerId = id;
    if (id < 0)
        return;
    CRegistryListener& record = registryListeners[id];
    record.name = path;
    record.listener = listener;
    registerRegistryListener(record, id);
    // Says that the request was made, not that the registry exists: a name that matches none
    // brings no lists.
    if (listener != nullptr)
        listener->onRegistryAttach();
}

void CParamInterfaceClient::registerRegistryListener(CRegistryListener& record, int listenerId) const
{
    request("listen-registry", record.name, listenerId);
}

void CParamInterfaceClient::unlistenRegistry(int listenerId)
{
    if (registryListeners.findNode(listenerId) == nullptr)
        return;
    unregisterRegistryListener(listenerId);
    registryListeners.erase(listenerId);
}

void CParamInterfaceClient::unregisterRegistryListener(int listenerId) const
{
    request("unlisten-registry", listenerId);
}

void CParamInterfaceClient::setCurrentProgram(int listenerId, int index) const
{
    request("set-current-program", listenerId, index);
}

void CParamInterfaceClient::renamePreset(int listenerId, int index, const CString& name) const
{
    request("rename-preset", listenerId, index, name);
}

// The answer comes as "registry-data" to the id's listener, with the same tag. Callers with
// several requests open need distinct tags to tell the answers apart.
void CParamInterfaceClient::requestPreset(int listenerId, int tag, bool factory, int index, int group) const
{
    request("request-preset", listenerId, tag, factory, index, group);
}

void CParamInterfaceClient::requestBank(int listenerId, int tag, bool factory) const
{
    request("request-bank", listenerId, tag, factory);
}

void CParamInterfaceClient::activateFactoryPreset(int listenerId, int index) const
{
    request("activate-factory-preset", listenerId, index);
}

bool CParamInterfaceClient::activatePreset(int listenerId, CAudioPreset& preset, int group) const
{
    return requestWithRecord("activate-preset", listenerId, group, preset, true);
}

void CParamInterfaceClient::setDefaultPreset(int listenerId, CAudioPreset& preset) const
{
    // The 0 is only a placeholder and is not written, as this request has no group field.
    requestWithRecord("set-default-preset", listenerId, 0, preset, false);
}

void CParamInterfaceClient::activateDefaultPreset(int listenerId) const
{
    request("activate-default-preset", listenerId);
}

void CParamInterfaceClient::exchangeShadowPreset(int listenerId) const
{
    request("exchange-shadow-preset", listenerId);
}

void CParamInterfaceClient::updateShadowPreset(int listenerId) const
{
    request("update-shadow-preset", listenerId);
}

// ---- Updates ----

long CParamInterfaceClient::onUpdateUndoHistory()
{
    undoHistory.clear();
    int count = 0;
    long error = readFields(updateReader, undoHistoryPos, count);
    // The loop ends at the first failed read, so a count larger than the message does not add
    // empty names.
    for (int i = 0; error == 0 && i < count; ++i) {
        CString name;
        error = updateReader.readString(name);
        if (error == 0)
            undoHistory.add(name);
    }
    // Sent after the whole list has been read, so that handlers of the event find the position and
    // the names complete.
    if (error == 0)
        error = sendEvent(CString("undo-history-changed"), false);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CParamInterfaceClient::onUpdateParamInfo()
{
    int listenerId = 0, hasChange = 0;
    if (const long error = updateReader.readInt32(listenerId))
        return LUMO_ERROR_PASS(error, getFullName());
    const auto* node = paramListeners.findNode(listenerId);
    if (node == nullptr || node->value.listener == nullptr)
        return 0;
    CParamInterfaceParamListener* listener = node->value.listener;
    // The listener itself reads the description from updateReader. It must consume exactly that
    // part, because the change flag is read from the position where it stops.
    long error = listener->onParamInfoChange(updateReader);
    if (error == 0)
        error = updateReader.readInt32(hasChange);
    if (error == 0 && hasChange != 0) {
        CAudioParamChangeData::CLoader loader;
        CAudioParamChangeData change;
        error = loader.load(updateReader, change, this);
        // Delivered after the description, so the listener knows the new shape before it gets
        // values.
        if (error == 0)
            listener->onParamChange(change);
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CParamInterfaceClient::onUpdateParam()
{
    int listenerId = 0;
    if (const long error = updateReader.readInt32(listenerId))
        return LUMO_ERROR_PASS(error, getFullName());
    const auto* node = paramListeners.findNode(listenerId);
    // Without an entry or a listener the rest of the message is left unread and no error is
    // raised.
    if (node == nullptr || node->value.listener == nullptr)
        return 0;
    CAudioParamChangeData::CLoader loader;
    CAudioParamChangeData change;
    if (const long error = loader.load(updateReader, change, this))
        return LUMO_ERROR_PASS(error, getFullName());
    node->value.listener->onParamChange(change);
    return 0;
}

long CParamInterfaceClient::onUpdateRegistry()
{
    int listenerId = 0;
    if (const long error = updateReader.readInt32(listenerId))
        return LUMO_ERROR_PASS(error, getFullName());
    const auto* node = registryListeners.findNode(listenerId);
    if (node == nullptr || node->value.listener == nullptr)
        return 0;
    int factory = 0, current = 0, count = 0;
    CString id;
    CStructArray<CString, 32> names;
    long error = readFields(updateReader, factory, id, current, count);
    for (int i = 0; error == 0 && i < count; ++i)
        error = updateReader.readString(names.add());
    // A list cut short is reported as an error and the listener is not called, so it keeps what it
    // had.
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    node->value.listener->onRegistryChange(factory != 0, id, names, current);
    return 0;
}

long CParamInterfaceClient::onRegistryData()
{
    int listenerId = 0, tag = 0, kind = 0;
    if (const long error = readFields(updateReader, listenerId, tag, kind))
        return LUMO_ERROR_PASS(error, getFullName());
    long error = 0;
    const auto* node = registryListeners.findNode(listenerId);
    if (node == nullptr || node->value.listener == nullptr)
        return 0;
    CParamInterfaceRegistryListener* listener = node->value.listener;
    // The kind field is the only mark of what follows: nonzero is a preset, zero a bank. The
    // listener is called once the import has succeeded, and an error it returns is passed on like
    // a reading error.
    if (kind != 0) {
        CAudioPreset preset;
        error = preset.importData(updateReader);
        if (error == 0)
            error = listener->onRegistryPresetData(tag, preset);
    } else {
        CAudioPresetBank bank;
        error = bank.importData(updateReader);
        if (error == 0)
            error = listener->onRegistryBankData(tag, bank);
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
