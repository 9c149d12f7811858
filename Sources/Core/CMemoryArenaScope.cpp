#include "CMemoryArenaScope.h"

#include <malloc.h>

namespace lumo {

// Constant-initialised and never destroyed: a block of it may be freed by any static's destructor.
constinit CMemoryBlockArena CMemoryArenaScope::storeArena;

size_t CMemoryArenaScope::releaseFreeMemory()
{
    const size_t given = storeArena.releaseFreeSlabs();
    // The large blocks a store held (its block, long names) went back to the system allocator,
    // which keeps the free pages inside its heap unless asked.
    malloc_trim(0);
    return given;
}

} // namespace lumo
