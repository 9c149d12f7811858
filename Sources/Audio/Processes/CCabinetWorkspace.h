#pragma once
// An instance's cabinet places: where the graph puts a cabinet node (its definition, channel
// group and element), what the node there left behind when the graph unlinked it. It lives in
// the instance's execution context, which outlives the graph, so that the loaded kernels and the
// loader's worker survive the cabinet being switched off and on, or a channel group going and
// coming back.
//
// A node claims its place when it is made and takes back what is parked there; when it goes it
// parks what it has and frees the place. A place already claimed (two nodes at one place) is not
// given out again: the second node keeps its state to itself.
//
// Threads: the graph's, like the context. Claiming a place allocates only the first time that
// place is seen; claiming, taking back and parking hand over pointers and neither lock nor wait.
// The context deletes the workspace, ending the parked loaders' workers; the host wrapper
// releases it right after the graph, while what the loaders write to still exists.
#include "CCabinetPlayState.h"
#include "CDCDAWContext.h"

namespace lumo {

class CCabinetWorkspace : public CDCDAWContextWorkspace {
public:
    static constexpr int WorkspaceKind = 0xCAB;

    class CPlace : public CCheckedObject {
    public:
        const void* def = nullptr;
        int group = 0;
        int element = 0;
        bool isClaimed = false;
        CCabinetPlayState parked;
        CPlace* next = nullptr;
    };

    explicit CCabinetWorkspace(CDCDAWContext*) {}
    ~CCabinetWorkspace() override;

    // The unclaimed place of that definition, group and element, now claimed; null when a node
    // holds it already.
    CPlace* claim(const void* def, int group, int element);
    // Parks state at the place and frees it.
    static void leave(CPlace* place, CCabinetPlayState& state);

    int getPlaceCount() const;

private:
    CPlace* places = nullptr;
};

} // namespace lumo
