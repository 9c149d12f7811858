#include "CParamInterfaceClient.h"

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

LUMO_SOURCE_FILE("Sources/Other/CParamInterfaceClient")

namespace lumo {

namespace {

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
    clientId = clientConnector->attachClientObject(this);
    requestUndoHistory();
    return 0;
}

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

int CParamInterfaceClient::takeId(int32_t& serial, const char* kind)
{
    if (serial >= MaxSerial) {
        CConsole::log(getFullName(), "No %s id left: %d ids handed out already.", kind, MaxSerial);
        return -1;
    }
    return clientId * 65536 + ++serial;
}

bool CParamInterfaceClient::send(CParamInterfaceMessage& message) const
{
    CBuffer<unsigned char, 48> bytes;
    message.moveTo(bytes);
    return clientConnector->sendDataToBase(bytes);
}

void CParamInterfaceClient::sendIdRequest(const char* request, int id) const
{
    if (!canSend(request))
        return;
    CParamInterfaceMessage message(CString(request), getFullName());
    message.int32(id);
    send(message);
}

int CParamInterfaceClient::listenParam(const CString& path, CParamInterfaceParamListener* listener)
{
    if (!canSend("listen-param"))
        return -1;
    const int id = takeId(paramListenerSerial, "parameter listener");
    if (id < 0)
        return -1;
    CParamListener& record = paramListeners[id];
    record.name = path;
    record.listener = listener;
    registerParamListener(record, id);
    return id;
}

void CParamInterfaceClient::registerParamListener(CParamListener& record, int listenerId) const
{
    if (!canSend("listen-param"))
        return;
    CParamInterfaceMessage message(CString("listen-param"), getFullName());
    message.text(record.name).int32(listenerId);
    send(message);
}

void CParamInterfaceClient::unlistenParam(int listenerId)
{
    if (paramListeners.findNode(listenerId) == nullptr)
        return;
    unregisterParamListener(listenerId);
    paramListeners.erase(listenerId);
}

void CParamInterfaceClient::unregisterParamListener(int listenerId) const
{
    sendIdRequest("unlisten-param", listenerId);
}

void CParamInterfaceClient::changeParam(int listenerId, const CAudioParamChangeData& change, int undoId) const
{
    if (!canSend("change-param"))
        return;
    CParamInterfaceMessage message(CString("change-param"), getFullName());
    message.int32(listenerId).int32(undoId);
    message.check(change.store(message.getStream()));
    send(message);
}

void CParamInterfaceClient::resetParam(int listenerId, int group, int element, int undoId, bool firstDefault) const
{
    if (!canSend("reset-param"))
        return;
    CParamInterfaceMessage message(CString("reset-param"), getFullName());
    message.int32(listenerId).int32(group).int32(element).int32(undoId).flag(firstDefault);
    send(message);
}

int CParamInterfaceClient::createUndoData(const CString& name, bool combinable, int combineId)
{
    if (!canSend("create-undo-data"))
        return -1;
    const int id = takeId(undoSerial, "undo");
    if (id < 0)
        return -1;
    CParamInterfaceMessage message(CString("create-undo-data"), getFullName());
    message.int32(id).text(name).flag(combinable).int32(combineId);
    send(message);
    return id;
}

void CParamInterfaceClient::removeUndoData(int undoId) const
{
    sendIdRequest("remove-undo-data", undoId);
}

void CParamInterfaceClient::submitUndoData(int undoId, const CString& name) const
{
    if (!canSend("submit-undo-data"))
        return;
    CParamInterfaceMessage message(CString("submit-undo-data"), getFullName());
    message.int32(undoId).text(name);
    send(message);
}

void CParamInterfaceClient::setUndoHistoryPos(int position) const
{
    sendIdRequest("set-undo-history-pos", position);
}

void CParamInterfaceClient::requestUndoHistory() const
{
    sendIdRequest("request-undo-history", clientId);
}

void CParamInterfaceClient::listenRegistry(const CString& path, CParamInterfaceRegistryListener* listener,
                                           int& listenerId)
{
    listenerId = -1;
    if (!canSend("listen-registry"))
        return;
    const int id = takeId(registryListenerSerial, "registry listener");
    listenerId = id;
    if (id < 0)
        return;
    CRegistryListener& record = registryListeners[id];
    record.name = path;
    record.listener = listener;
    registerRegistryListener(record, id);
    if (listener != nullptr)
        listener->onRegistryAttach();
}

void CParamInterfaceClient::registerRegistryListener(CRegistryListener& record, int listenerId) const
{
    if (!canSend("listen-registry"))
        return;
    CParamInterfaceMessage message(CString("listen-registry"), getFullName());
    message.text(record.name).int32(listenerId);
    send(message);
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
    sendIdRequest("unlisten-registry", listenerId);
}

void CParamInterfaceClient::setCurrentProgram(int listenerId, int index) const
{
    if (!canSend("set-current-program"))
        return;
    CParamInterfaceMessage message(CString("set-current-program"), getFullName());
    message.int32(listenerId).int32(index);
    send(message);
}

void CParamInterfaceClient::renamePreset(int listenerId, int index, const CString& name) const
{
    if (!canSend("rename-preset"))
        return;
    CParamInterfaceMessage message(CString("rename-preset"), getFullName());
    message.int32(listenerId).int32(index).text(name);
    send(message);
}

void CParamInterfaceClient::requestPreset(int listenerId, int tag, bool factory, int index, int group) const
{
    if (!canSend("request-preset"))
        return;
    CParamInterfaceMessage message(CString("request-preset"), getFullName());
    message.int32(listenerId).int32(tag).flag(factory).int32(index).int32(group);
    send(message);
}

void CParamInterfaceClient::requestBank(int listenerId, int tag, bool factory) const
{
    if (!canSend("request-bank"))
        return;
    CParamInterfaceMessage message(CString("request-bank"), getFullName());
    message.int32(listenerId).int32(tag).flag(factory);
    send(message);
}

void CParamInterfaceClient::activateFactoryPreset(int listenerId, int index) const
{
    if (!canSend("activate-factory-preset"))
        return;
    CParamInterfaceMessage message(CString("activate-factory-preset"), getFullName());
    message.int32(listenerId).int32(index);
    send(message);
}

bool CParamInterfaceClient::activatePreset(int listenerId, CAudioPreset& preset, int group) const
{
    if (!canSend("activate-preset"))
        return false;
    CParamInterfaceMessage message(CString("activate-preset"), getFullName());
    message.int32(listenerId).int32(group);
    message.check(preset.exportData(message.getStream()));
    return send(message);
}

void CParamInterfaceClient::setDefaultPreset(int listenerId, CAudioPreset& preset) const
{
    if (!canSend("set-default-preset"))
        return;
    CParamInterfaceMessage message(CString("set-default-preset"), getFullName());
    message.int32(listenerId);
    message.check(preset.exportData(message.getStream()));
    send(message);
}

void CParamInterfaceClient::activateDefaultPreset(int listenerId) const
{
    sendIdRequest("activate-default-preset", listenerId);
}

void CParamInterfaceClient::exchangeShadowPreset(int listenerId) const
{
    sendIdRequest("exchange-shadow-preset", listenerId);
}

void CParamInterfaceClient::updateShadowPreset(int listenerId) const
{
    sendIdRequest("update-shadow-preset", listenerId);
}

// ---- Updates ----

long CParamInterfaceClient::onUpdateUndoHistory()
{
    undoHistory.clear();
    int count = 0;
    long error = updateReader.readInt32(undoHistoryPos);
    if (error == 0)
        error = updateReader.readInt32(count);
    for (int i = 0; error == 0 && i < count; ++i) {
        CString name;
        error = updateReader.readString(name);
        if (error == 0)
            undoHistory.add(name);
    }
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
    long error = listener->onParamInfoChange(updateReader);
    if (error == 0)
        error = updateReader.readInt32(hasChange);
    if (error == 0 && hasChange != 0) {
        CAudioParamChangeData::CLoader loader;
        CAudioParamChangeData change;
        error = loader.load(updateReader, change, this);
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
    long error = updateReader.readInt32(factory);
    if (error == 0)
        error = updateReader.readString(id);
    if (error == 0)
        error = updateReader.readInt32(current);
    if (error == 0)
        error = updateReader.readInt32(count);
    for (int i = 0; error == 0 && i < count; ++i)
        error = updateReader.readString(names.add());
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    node->value.listener->onRegistryChange(factory != 0, id, names, current);
    return 0;
}

long CParamInterfaceClient::onRegistryData()
{
    int listenerId = 0, tag = 0, kind = 0;
    long error = updateReader.readInt32(listenerId);
    if (error == 0)
        error = updateReader.readInt32(tag);
    if (error == 0)
        error = updateReader.readInt32(kind);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    const auto* node = registryListeners.findNode(listenerId);
    if (node == nullptr || node->value.listener == nullptr)
        return 0;
    CParamInterfaceRegistryListener* listener = node->value.listener;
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
