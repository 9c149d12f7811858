#pragma once
// How one change is distributed beyond the parameter's control-side values: the undo record
// that collects it (none: no undo), the caller's event list (none: the collector's pending list
// for the audio thread) and whether the audio-side copy takes it at once instead of queueing.
namespace lumo {

class CAudioEventList;
class CAudioParamUndoData;

struct CAudioParamDist {
    CAudioParamDist() = default;
    CAudioParamDist(CAudioParamUndoData* undoData, CAudioEventList* eventList, bool applyDirect)
        : undoData(undoData), eventList(eventList), applyDirect(applyDirect)
    {
    }

    CAudioParamUndoData* undoData = nullptr;
    // Belongs to the caller and is not locked: an event is appended, never merged.
    CAudioEventList* eventList = nullptr;
    bool applyDirect = false;
};

} // namespace lumo
