#pragma once
// The two ends of the road between one engine and its editors. A client connector (one per
// open editor) sends each request as one message; the base connector (one per engine) runs it
// at once on the caller's thread on the parameter interface base, under connectorLock and the
// interface's lock. Answers and notifications come back as messages that the base connector
// queues per client; the client connector drains its queue on the editor thread and runs each
// message as a named event on the editor-side client.
//
// A message is the event name as a string, then its payload fields, nothing around them.
// Lock order on a request: connectorLock, the interface's locks, last the queue lock of the
// base connector while one message is queued. On the editor side: the queue lock while one
// message is taken, pendingLock, then connectorLock and the client's updateLock while messages
// run. No engine code takes an editor-side lock.
#include "CBuffer.h"
#include "CMemoryReader.h"
#include "CObject.h"
#include "CPtrKeeper.h"
#include "CStructArray.h"
#include "CSyncObject.h"

namespace lumo {

class CParamInterfaceBase;
class CParamInterfaceClient;

using CParamInterfaceMessageBuffer = CBuffer<unsigned char, 48>;
using CParamInterfaceMessageQueue = CStructArray<CParamInterfaceMessageBuffer, 32>;

class CParamInterfaceBaseConnector : public CObject {
public:
    // Queues an update for a client (-1: every connected client). The message may be taken over.
    virtual void sendDataToClient(int clientId, CParamInterfaceMessageBuffer& message) = 0;
    // Runs one request read from reader's position; its bytes are read in place.
    virtual long processClientData(CMemoryReader& reader);

    // The interface base registers itself at init and leaves (null) when it releases its
    // listeners; requests fail while none is registered.
    void setBaseObject(CParamInterfaceBase* base);
    CParamInterfaceBase* getBaseObject() const { return baseObject; }

protected:
    CSyncObject connectorLock;
    CParamInterfaceBase* baseObject = nullptr;
};

class CParamInterfaceClientConnector : public CObject {
public:
    static void registerHandlers(CObjectHandlers& handlers);
    static long _onProcessBaseData(CObject* object);

    // Listens to its own "process-base-data-proxy", so that received messages run on the
    // thread of the connector's event bridge.
    long init() override;

    // Runs a request in the engine; true when it ran without error. The message stays the
    // caller's.
    virtual bool sendDataToBase(CParamInterfaceMessageBuffer& message) = 0;
    // Takes the waiting updates from the engine and hands them over.
    virtual long retrieveAndProcessBaseData() { return 0; }
    // Runs every handed-over message on the client object, in order; the first failing one
    // ends the batch and the rest is dropped.
    virtual long onProcessBaseData();

    // Takes one message over and asks, through the event bridge, for it to be run.
    void processBaseData(CParamInterfaceMessageBuffer& message);

    // The client object attaches (and reads the id) and detaches (null) under connectorLock.
    int attachClientObject(CParamInterfaceClient* client);
    CParamInterfaceClient* getClientObject() const { return clientObject; }
    int getClientId() const { return clientId; }

protected:
    int32_t clientId = -1;
    CSyncObject connectorLock;
    CParamInterfaceClient* clientObject = nullptr;
    CSyncObject pendingLock;
    CPtrKeeper<CParamInterfaceMessageQueue*> pending;
};

} // namespace lumo
