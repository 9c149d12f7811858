#pragma once
// The connectors for an editor and an engine in one process ("other:param-interface-base-
// connector-uni", "other:param-interface-client-connector-uni"). The base connector hands out
// client ids (the lowest free one, so that the ids of clients that left are reused) and keeps
// one queue of waiting updates per client; the
// client connector finds it at init through "base-connector" and drains its queue on the ticks
// of its timer child, made from "timer-tag" at the first "fps".
//
// Either side may go first. A client connector leaves its base connector when released; a
// base connector destroyed while clients still know it makes them forget it, after which
// they send nothing and drain nothing. Both are made and destroyed on the main thread.
#include "CMap.h"
#include "CParamInterface.h"

namespace lumo {

class CParamInterfaceClientConnectorUni;

class CParamInterfaceBaseConnectorUni : public CParamInterfaceBaseConnector {
public:
    static constexpr const char* Tag = "other:param-interface-base-connector-uni";

    static CObject* create();

    ~CParamInterfaceBaseConnectorUni() override;

    // Client -1: a copy to every client but the last in ascending id, the message itself to
    // the last. An empty message, or one for a client not connected, is not queued; the
    // caller's buffer is emptied only by the move.
    void sendDataToClient(int clientId, CParamInterfaceMessageBuffer& message) override;

    // Client ids stay at or below this, so that every id a client forms (client id x 65536 +
    // a serial up to 65535) is a positive int.
    static constexpr int MaxClientId = 32767;

    // The lowest id no client holds; the client is entered under it. -1 (nothing entered) when
    // all ids up to MaxClientId are taken.
    int connectClient(CParamInterfaceClientConnectorUni* client);
    // The client's entry and its queue, with every message still in it, go.
    void disconnectClient(int clientId);
    // The oldest waiting message of the client moved into out; false when none waits.
    bool takeMessage(int clientId, CParamInterfaceMessageBuffer& out);

    int getLastClientId() const { return lastClientId; }
    // Messages waiting for a client (0 for an unknown id).
    int getQueuedCount(int clientId);

private:
    CSyncObject queueLock;
    int32_t lastClientId = -1;
    CMap<int, CParamInterfaceClientConnector*> clients;
    CMap<int, CParamInterfaceMessageQueue> queues;
};

class CParamInterfaceClientConnectorUni : public CParamInterfaceClientConnector {
public:
    static constexpr const char* Tag = "other:param-interface-client-connector-uni";
    // The editor root's pointer to the variable that holds the engine's root.
    static constexpr const char* BaseConnectorRootPtr = "BaseConnectorRootPtr";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _attrFPS(CObject* object, CAttribute& attr);
    static long _onTimer(CObject* object);

    // Connects to the base connector that "base-connector" names from the engine's root.
    long init() override;
    // Disconnects: the entry and the queue go.
    void performRelease() override;
    // False when not connected.
    bool sendDataToBase(CParamInterfaceMessageBuffer& message) override;
    // Takes the queued messages one at a time and hands each over.
    long retrieveAndProcessBaseData() override;

    // Makes the timer child at the first value, only retunes it afterwards.
    virtual long attrFPS(CAttribute& attr);
    virtual long onTimer();

    CParamInterfaceBaseConnectorUni* getBaseConnector() const { return baseConnector; }
    CObject* getTimer() const { return timer; }

private:
    friend class CParamInterfaceBaseConnectorUni;

    CParamInterfaceBaseConnectorUni* baseConnector = nullptr;
    CObject* timer = nullptr;
};

} // namespace lumo
