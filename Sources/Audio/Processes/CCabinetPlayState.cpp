/*
 * Moves and frees the loaded state of a cabinet node: takeFrom drops what this object held, then
 * takes over other's pointers and settings and puts other back to its empty defaults, so that each
 * kernel set keeps a single owner.
 */
#include "CCabinetPlayState.h"

#include "CCabinetKernels.h"

#include <utility>

namespace lumo {

CCabinetPlayState::~CCabinetPlayState()
{
    // The kernels go before the loader, whose worker no longer sees them.
    deleteKernels();
}

void CCabinetPlayState::deleteKernels()
{
    delete current;
    current = nullptr;
    for (CCabinetKernels*& kernels : unretired) {
        delete kernels;
        kernels = nullptr;
    }
}

void CCabinetPlayState::takeFrom(CCabinetPlayState& other)
{
    // Without this, taking from itself would delete the very kernels it is about to keep.
    if (&other == this)
        return;
    deleteKernels();
    loader = std::move(other.loader);
    wanted = std::move(other.wanted);
    isRequestPending = std::exchange(other.isRequestPending, false);
    current = std::exchange(other.current, nullptr);
    for (int i = 0; i < 2; ++i)
        unretired[i] = std::exchange(other.unretired[i], nullptr);
    currentIndex = std::exchange(other.currentIndex, -1);
    currentFilename = std::move(other.currentFilename);
    other.currentFilename = CString();
    loadedRate = std::exchange(other.loadedRate, -1.0);
    loadedChannels = std::exchange(other.loadedChannels, 0);
}

} // namespace lumo
