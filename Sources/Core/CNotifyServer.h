#pragma once
// The event router of one object tree, owned by the tree's root. Objects joining the tree take
// their serial from it. Listening, sending and the registry of servers come with the events.
#include "CCheckedObject.h"
#include "CSyncKeeperSpin.h"

#include <cstdint>

namespace lumo {

class CNotifyServer : public CCheckedObject {
public:
    CNotifyServer() = default;
    CNotifyServer(const CNotifyServer&) = delete;
    CNotifyServer& operator=(const CNotifyServer&) = delete;

    int getId() const { return id; }
    void setId(int value) { id = value; }

    // The serial of the next object joining the tree; the first object gets 0.
    int takeSerial()
    {
        CSyncKeeperSpin keeper(&serialLock);
        return nextSerial++;
    }
    int peekNextSerial()
    {
        CSyncKeeperSpin keeper(&serialLock);
        return nextSerial;
    }

private:
    int32_t id = 0;
    SpinLock serialLock;
    int32_t nextSerial = 0;
};

} // namespace lumo
