#pragma once
// The editor's end of the parameter messaging. Editor objects call it; each call writes one
// request and hands it to the client connector, and the engine has run it when the call
// returns. The engine's answers come back as updates that the connector runs here as named
// events, on the editor thread; per-listener updates go to the editor object registered under
// the id they carry, and the undo history is kept for the history control, which hears
// "undo-history-changed". A request whose store writes failed is told (tellUntoldWriteFailure).
//
// Ids are the client id x 65536 + a serial from 1, one serial per kind (parameter listeners,
// registry listeners, undo records). A serial is never allowed to reach the client-id bits: a
// call that would need serial 65536 is refused (-1, nothing sent). A client without a connector
// sends nothing; each such call writes one log line, and calls that hand out ids return -1.
//
// Not made by a tag of its own: the audio interface client derives from it and inherits the
// update events this class registers.
#include "CMap.h"
#include "CMemoryReader.h"
#include "CObject.h"
#include "CStructArray.h"
#include "CSyncObject.h"

namespace lumo {

class CAudioParamChangeData;
class CAudioPreset;
class CParamInterfaceClientConnector;
class CParamInterfaceMessage;
class CParamInterfaceParamListener;
class CParamInterfaceRegistryListener;

class CParamInterfaceClient : public CObject {
public:
    struct CParamListener {
        CString name;
        CParamInterfaceParamListener* listener = nullptr;
    };
    struct CRegistryListener {
        CString name;
        CParamInterfaceRegistryListener* listener = nullptr;
    };

    // The serial an id may carry at most.
    static constexpr int MaxSerial = 65535;

    static void registerHandlers(CObjectHandlers& handlers);

    // Attaches to the connector "client-connector" names and asks for the undo history.
    long init() override;
    // Unlistens every listener (lower ids first, parameters before registries), then detaches
    // from the connector. The entries and serials stay.
    void releaseListeners() override;

    // The update events.
    virtual long onUpdateUndoHistory();
    virtual long onUpdateParamInfo();
    virtual long onUpdateParam();
    virtual long onUpdateRegistry();
    virtual long onRegistryData();

    // ---- Requests ----

    // The new listener id (-1 when refused).
    int listenParam(const CString& path, CParamInterfaceParamListener* listener);
    void unlistenParam(int listenerId);
    void changeParam(int listenerId, const CAudioParamChangeData& change, int undoId) const;
    void resetParam(int listenerId, int group, int element, int undoId, bool firstDefault) const;
    // The new undo id (-1 when refused).
    int createUndoData(const CString& name, bool combinable, int combineId);
    void removeUndoData(int undoId) const;
    void submitUndoData(int undoId, const CString& name) const;
    void setUndoHistoryPos(int position) const;
    void requestUndoHistory() const;
    // The new id goes into listenerId before the request is sent (-1 when refused); the
    // listener's onRegistryAttach runs after the engine has run it.
    void listenRegistry(const CString& path, CParamInterfaceRegistryListener* listener, int& listenerId);
    void unlistenRegistry(int listenerId);
    void setCurrentProgram(int listenerId, int index) const;
    void renamePreset(int listenerId, int index, const CString& name) const;
    // Tag: handed back with the answer. index -1: the current program; group -1: every group.
    void requestPreset(int listenerId, int tag, bool factory, int index, int group) const;
    void requestBank(int listenerId, int tag, bool factory) const;
    void activateFactoryPreset(int listenerId, int index) const;
    // True when the engine activated the preset; group -1: every group.
    bool activatePreset(int listenerId, CAudioPreset& preset, int group) const;
    void setDefaultPreset(int listenerId, CAudioPreset& preset) const;
    void activateDefaultPreset(int listenerId) const;
    void exchangeShadowPreset(int listenerId) const;
    void updateShadowPreset(int listenerId) const;

    void registerParamListener(CParamListener& record, int listenerId) const;
    void unregisterParamListener(int listenerId) const;
    void registerRegistryListener(CRegistryListener& record, int listenerId) const;
    void unregisterRegistryListener(int listenerId) const;

    CSyncObject& getUpdateLock() { return updateLock; }
    CMemoryReader& getUpdateReader() { return updateReader; }
    int getClientId() const { return clientId; }
    CParamInterfaceClientConnector* getClientConnector() const { return clientConnector; }
    const CStructArray<CString, 32>& getUndoHistory() const { return undoHistory; }
    int getUndoHistoryPos() const { return undoHistoryPos; }
    const CMap<int, CParamListener>& getParamListeners() const { return paramListeners; }
    const CMap<int, CRegistryListener>& getRegistryListeners() const { return registryListeners; }

protected:
    // False, with one log line, when there is no connector to send request through.
    bool canSend(const char* request) const;
    // The next id of a kind, or -1 (logged) when its serial is used up.
    int takeId(int32_t& serial, const char* kind);
    // Sends what was written; true when the engine ran it without error.
    bool send(CParamInterfaceMessage& message) const;
    // A store write the request made and the store refused (the engine changed a shared
    // parameter, then set it back to what is stored) is told in the editor's error window, over
    // the view "message-view" names; logged in any case.
    void tellUntoldWriteFailure() const;
    // A request of int32, bool and string fields; false when not sent or failed.
    template <class... T>
    bool request(const char* name, const T&... fields) const;
    // A request of one or two int32 fields and a change record or preset.
    template <class Record>
    bool requestWithRecord(const char* name, int first, int second, const Record& record, bool withSecond) const;

    int32_t clientId = 0;
    CParamInterfaceClientConnector* clientConnector = nullptr;
    CStructArray<CString, 32> undoHistory;
    int32_t undoHistoryPos = 0;
    CSyncObject updateLock;
    CMemoryReader updateReader;
    int32_t lastSampleRateSerial = 0;
    int32_t undoSerial = 0;
    int32_t paramListenerSerial = 0;
    CMap<int, CParamListener> paramListeners;
    int32_t registryListenerSerial = 0;
    CMap<int, CRegistryListener> registryListeners;
};

} // namespace lumo
