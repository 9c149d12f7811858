/*
 * Clones an undo history, sharing no step with the source.
 */
#include "CAudioParamUndoState.h"

namespace lumo {

CAudioParamUndoState::CAudioParamUndoState(const CAudioParamUndoState& other) : CCheckedObject(), position(other.position)
{
    // Order must match: position counts applied steps from the front.
    for (int i = 0; i < other.records.getCount(); ++i)
        records.add() = new CAudioParamUndoData(*other.records[i]);
}

} // namespace lumo
