/*
 * Keeps a list of edit records and a position that counts the applied ones: records below it can
 * be undone, those from it on redone. Adding, listing, moving, swapping and copying take the same
 * lock, and a null list stands for an empty history. A move loads each record it crosses, one by
 * one, instead of jumping to the target.
 */
#include "CAudioParamUndo.h"

#include "CSyncKeeper.h"
#include "ErrorCodes.h"

#include <utility>

LUMO_SOURCE_FILE("Sources/Audio/CAudioParamUndo")

namespace lumo {

const char* const CAudioParamUndo::HistoryStartName = "Undo history start";

long CAudioParamUndo::init()
{
    if (long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    static const CString MaxCountName("undo-count-max");
    const int wanted = findAttribute(MaxCountName) != nullptr ? getIntAttribute(MaxCountName) : 0;
    // An absent attribute and any value up to 4 give 4; 10 gives 10.
    maxCount = wanted > MinMaxCount ? wanted : MinMaxCount;
    return 0;
}

void CAudioParamUndo::addUndoData(CAudioParamUndoData* submitted)
{
    CPtrKeeper<CAudioParamUndoData*> record(submitted);
    if (record.isEmpty() || record->getItemCount() == 0)
        return;
    CSyncKeeper keeper(sync);
    if (state.isEmpty())
        state = new CAudioParamUndoState;
    auto& records = state->records;
    int& position = state->position;
    if (position > 0 && record->isCombinable) {
        CAudioParamUndoData* previous = records[position - 1];
        // A refused merge has changed nothing in the previous step, so the record can still be
        // added as its own.
        if (previous->isCombinable && previous->combineId == record->combineId && previous->performCombining(record))
            return;
    }
    while (records.getCount() > position)
        records.erase(records.getCount() - 1);
    // With maxCount 4 and position 4 the oldest goes and position stays 4, again equal to the
    // count after the add.
    if (records.getCount() >= maxCount)
        records.erase(0);
    else
        ++position;
    records.add() = record.detach();
    reportUndoChange();
}

void CAudioParamUndo::getUndoHistory(CStructArray<CString, 32>& names, int& position)
{
    names.clear();
    names.add(CString(HistoryStartName));
    CSyncKeeper keeper(sync);
    position = 0;
    if (state.isEmpty())
        return;
    for (int i = 0; i < state->records.getCount(); ++i)
        names.add(state->records[i]->name);
    position = state->position;
}

void CAudioParamUndo::setUndoHistoryPos(int target, bool report)
{
    CSyncKeeper keeper(sync);
    if (state.isEmpty() || target < 0 || target > state->records.getCount() || target == state->position)
        return;
    int& position = state->position;
    // From 1 to 3 this redoes records 1 and 2; from 3 to 1 the loop below undoes 2, then 1.
    while (position < target)
        state->records[position++]->loadNewState(collector);
    while (position > target)
        state->records[--position]->loadOriginalState(collector);
    if (report)
        reportUndoChange();
}

void CAudioParamUndo::swapUndoData(CPtrKeeper<CAudioParamUndoState*>& out, CPtrKeeper<CAudioParamUndoState*>& in)
{
    CSyncKeeper keeper(sync);
    out = std::move(state);
    state = std::move(in);
    reportUndoChange();
}

void CAudioParamUndo::copyUndoData(CPtrKeeper<CAudioParamUndoState*>& out)
{
    CSyncKeeper keeper(sync);
    out = state.isEmpty() ? nullptr : new CAudioParamUndoState(*state);
}

} // namespace lumo
