#pragma once
// An undo history: the steps oldest first, and how many of them are applied. Steps 0 ...
// position - 1 are done, the rest can be redone. It can be parked and swapped (each program
// keeps its own history) and copied deeply.
#include "CAudioParamUndoData.h"
#include "CPtrKeeper.h"

namespace lumo {

class CAudioParamUndoState : public CCheckedObject {
public:
    CAudioParamUndoState() = default;
    // Deep: the position and a copy of every step.
    CAudioParamUndoState(const CAudioParamUndoState& other);
    CAudioParamUndoState& operator=(const CAudioParamUndoState&) = delete;

    CStructArray<CPtrKeeper<CAudioParamUndoData*>, 32> records;
    int32_t position = 0;
};

} // namespace lumo
