#pragma once
// What a cabinet node has loaded and asked for: the impulse loader with its worker, the kernels
// that play, the request not yet posted and the settings they were made for. It is the part of
// a node that may outlive it: a node the graph unlinks (the cabinet switched off) leaves it in
// the instance's cabinet workspace, and the node that takes its place takes it back, so that
// switching the cabinet on again plays at once and loads nothing.
//
// Moving it hands over pointers only: no allocation, no lock, no wait. Destroying it deletes the
// kernels and then ends the loader's worker (which waits for it).
#include "CCabinetImpulseLoader.h"
#include "CPtrKeeper.h"
#include "CString.h"

#include <cstdint>

namespace lumo {

class CCabinetKernels;

class CCabinetPlayState {
public:
    CCabinetPlayState() = default;
    ~CCabinetPlayState();
    CCabinetPlayState(const CCabinetPlayState&) = delete;
    CCabinetPlayState& operator=(const CCabinetPlayState&) = delete;

    // Takes everything other holds (deleting what this one held) and leaves other empty.
    void takeFrom(CCabinetPlayState& other);
    // Whether a loader with a worker is held.
    bool hasLoader() const { return loader.get() != nullptr && loader->isStarted(); }

    CPtrKeeper<CCabinetImpulseLoader*> loader;
    // What was asked for last; posted when the loader's slot is free.
    CPtrKeeper<CCabinetImpulseLoader::CRequest*> wanted;
    bool isRequestPending = false;
    CCabinetKernels* current = nullptr;
    // Kernels the loader's retire slots had no room for yet.
    CCabinetKernels* unretired[2] = {};
    int32_t currentIndex = -1;
    CString currentFilename;
    double loadedRate = -1.0;
    int32_t loadedChannels = 0;

private:
    void deleteKernels();
};

} // namespace lumo
