#pragma once
// A graph node's subscription to one parameter: which group and element it follows (-1 for
// all) and where it is told about changes: the node's changed flag and a module parameter
// slot's update flag, a mask of changed groups (bit g for group g; -1 for all, also for groups
// from 32 on). Records are pooled by the collector and linked into the parameter's list; the
// audio thread walks that list without a lock, so records change only while the graph is built.
#include <cstdint>

namespace lumo {

class CAudioParam;

struct CAudioParamSubscriber {
    CAudioParam* param = nullptr;
    bool* changedFlag = nullptr;
    int32_t* updateFlag = nullptr;
    int32_t group = -1;
    int32_t element = -1;
    CAudioParamSubscriber* prev = nullptr;
    // Also links free records in the pool.
    CAudioParamSubscriber* next = nullptr;
    // The owner's own chain of its subscriptions.
    CAudioParamSubscriber* ownerNext = nullptr;
};

} // namespace lumo
