#pragma once
// The undo history of one plug-in instance. Each edit of the editor (and each preset
// activation, program-name change or label import) submits one record; a combinable record
// with the id of the step before it merges into that step instead. Moving the position undoes
// or redoes whole steps through the parameters' change road; the events of a step reach the
// audio thread in one hand-over, so a block sees all of a step or none of it.
//
// Not made by a type tag: the engine-side interface derives from it, sets the collector, and
// overrides reportUndoChange to tell the editors. sync comes before the collector's and the
// parameters' locks.
#include "CAudioParamUndoState.h"
#include "CObject.h"
#include "CSyncObject.h"

namespace lumo {

class CAudioParamCollector;

class CAudioParamUndo : public CObject {
public:
    // The fewest steps kept; "undo-count-max" counts only above it.
    static constexpr int MinMaxCount = 4;
    // The first entry of the history list: the state before any step.
    static const char* const HistoryStartName;

    CAudioParamUndo() = default;
    ~CAudioParamUndo() override = default;

    // After the base's initialisation, reads "undo-count-max".
    long init() override;

    // Takes the record over: discarded when it recorded nothing, merged into the step before
    // the position when both are combinable with the same id and shape, otherwise added at
    // the position (dropping the redo steps, and the oldest step when the history is full).
    void addUndoData(CAudioParamUndoData* record);
    // "Undo history start" and every step's name, oldest first; entry i is the state after i
    // steps. position: the applied steps.
    void getUndoHistory(CStructArray<CString, 32>& names, int& position);
    // Undoes or redoes steps until position steps are applied; an out-of-range or current
    // position does nothing. report: reportUndoChange afterwards.
    void setUndoHistoryPos(int position, bool report);
    // Parks the current history in out and makes in's current (in is left empty).
    void swapUndoData(CPtrKeeper<CAudioParamUndoState*>& out, CPtrKeeper<CAudioParamUndoState*>& in);
    // A deep copy of the current history into out (null when there is none).
    void copyUndoData(CPtrKeeper<CAudioParamUndoState*>& out);
    // Called after every change of the history.
    virtual void reportUndoChange() { }

    int getMaxCount() const { return maxCount; }
    CAudioParamCollector* getParamCollector() const { return collector; }

protected:
    CSyncObject sync;
    CAudioParamCollector* collector = nullptr;
    int32_t maxCount = MinMaxCount;
    CPtrKeeper<CAudioParamUndoState*> state;
};

} // namespace lumo
