#pragma once
// The engine's end of the parameter messaging, and the instance's undo history: every request
// of an editor client runs here as a named event, reading its payload from requestReader. It
// keeps the clients' parameter and registry listeners and their open undo records, and writes
// the updates through which clients learn of changes: "update-undo-history",
// "update-param-info", "update-param" and "update-registry" (and "registry-data" answers).
//
// Ids (listeners, undo records) are client id x 65536 + a serial: an answer for an id goes to
// client id >> 16. Every handler reads its whole payload before it acts.
//
// Locks: requests run under the connector's lock and interfaceLock; handlers take the undo
// lock (which also guards undoRecords and both listener maps), then a parameter's or a
// registry's own lock. Listener notifications come on whatever thread changes a parameter and
// take no lock of this object: only the connector's queue lock while a message is queued.
#include "CAudioParamUndo.h"
#include "CAudioParamUndoData.h"
#include "CMemoryReader.h"
#include "CUpdateListener.h"

#include <functional>

namespace lumo {

class CAudioParam;
class CAudioParamChangeData;
class CAudioParamInfo;
class CAudioParamRegistry;
class CInputStream;
class COutputStream;
class CParamInterfaceBaseConnector;
class CParamInterfaceMessage;

class CParamInterfaceBase : public CAudioParamUndo {
public:
    // Follows one parameter for one client listener id.
    class CParamListener : public CUpdateListener {
    public:
        ~CParamListener() override { setUpdateNotifier(nullptr, nullptr); }
        void onUpdate(const CUpdateData* data) override;

        CParamInterfaceBase* owner = nullptr;
        CAudioParam* param = nullptr;
        int32_t id = 0;
    };

    // Follows one registry (null when the name matched none) for one client listener id.
    class CRegistryListener : public CUpdateListener {
    public:
        ~CRegistryListener() override { setUpdateNotifier(nullptr, nullptr); }
        void onUpdate(const CUpdateData* data) override;

        CParamInterfaceBase* owner = nullptr;
        CAudioParamRegistry* registry = nullptr;
        int32_t id = 0;
    };

    static void registerHandlers(CObjectHandlers& handlers);

    ~CParamInterfaceBase() override;

    // Resolves "base-connector" and "param-collector", then registers with the connector.
    long init() override;
    // Detaches every listener (the entries stay) and leaves the connector.
    void releaseListeners() override;
    // Tells every client.
    void reportUndoChange() override;

    // Host gestures around edits begun by "change-param"; nothing here.
    virtual void beginParamEdit(CAudioParam* param, int group, int element);
    virtual void endParamEdit(CAudioParam* param, int group, int element);

    // The requests, in the order of the event table.
    virtual long onCreateUndoData();
    virtual long onRemoveUndoData();
    virtual long onSubmitUndoData();
    virtual long onRequestUndoHistory();
    virtual long onSetUndoHistoryPos();
    virtual long onListenParam();
    virtual long onUnlistenParam();
    virtual long onChangeParam();
    virtual long onResetParam();
    virtual long onListenRegistry();
    virtual long onUnlistenRegistry();
    virtual long onSetCurrentProgram();
    virtual long onRenamePreset();
    virtual long onActivateFactoryPreset();
    virtual long onActivatePreset();
    virtual long onRequestPreset();
    virtual long onRequestBank();
    virtual long onSetDefaultPreset();
    virtual long onActivateDefaultPreset();
    virtual long onExchangeShadowPreset();
    virtual long onUpdateShadowPreset();

    // The current history to one client (-1: every client).
    void updateUndoHistory(int clientId);
    // "update-param-info" for a listener: the description (null: none) and a change (null: none).
    void sendParamInfoChange(int listenerId, const CAudioParamInfo* info, const CAudioParamChangeData* change);
    void sendParamChange(int listenerId, const CAudioParamChangeData& change);
    // The program list (factory false) or the factory list of the listener's registry.
    void sendRegistryChange(int listenerId, bool factory);
    // The registry of a registry listener id; errors for an unknown id and for a null registry.
    long getRegistry(int listenerId, CAudioParamRegistry*& registry);
    // Reads the listener id from stream first.
    long getRegistry(CInputStream& stream, CAudioParamRegistry*& registry);
    // Runs call on the registry of the request's listener id; call reads the rest of the
    // request, and its error is passed on with this interface's position.
    long onRegistryRequest(const std::function<long(CAudioParamRegistry&)>& call);
    // Ends every edit the record opened, in ascending edit key per parameter.
    void finishParamEdits(CAudioParamUndoData* record);

    CSyncObject& getInterfaceLock() { return interfaceLock; }
    CMemoryReader& getRequestReader() { return requestReader; }
    CSyncObject& getUndoLock() { return sync; }
    CParamInterfaceBaseConnector* getBaseConnector() const { return baseConnector; }
    int getParamListenerCount() const { return paramListeners.getCount(); }
    int getRegistryListenerCount() const { return registryListeners.getCount(); }
    int getUndoRecordCount() const { return undoRecords.getCount(); }

protected:
    // The client an id belongs to.
    static int clientOf(int id) { return id >> 16; }
    // The list of registry, which may be null.
    void sendRegistryList(int listenerId, CAudioParamRegistry* registry, bool factory);
    void send(int clientId, CParamInterfaceMessage& message);
    CAudioParamUndoData* findUndoRecord(int undoId);
    // "registry-data" with what write puts after the kind field (nothing when it fails).
    void sendRegistryData(int listenerId, int tag, bool preset, const std::function<long(COutputStream&)>& write);

    CParamInterfaceBaseConnector* baseConnector = nullptr;
    CMap<int32_t, CPtrKeeper<CAudioParamUndoData*>> undoRecords;
    int32_t sampleRateSerial = 0;
    CSyncObject interfaceLock;
    CMemoryReader requestReader;
    CMap<int32_t, CParamListener> paramListeners;
    CMap<int32_t, CRegistryListener> registryListeners;
};

} // namespace lumo
