#pragma once
// What every change of a parameter announces on its collector's notifier, filed under the
// parameter's filter id so that only the listeners that follow that parameter hear it. Listeners
// run under the parameter's lock: they compare sender with themselves to skip their own changes,
// and a listener that reports to the host files its value in the outermost sync reached through
// sync, which delivers it after the unlock.
#include "CUpdateData.h"

namespace lumo {

class CAudioParam;
class CAudioParamChangeData;
class CAudioParamSync;
struct CAudioParamDist;

struct CAudioParamUpdateData : CUpdateData {
    CAudioParam* param = nullptr;
    const CAudioParamChangeData* record = nullptr;
    CAudioParamSync* sync = nullptr;
    const CAudioParamDist* dist = nullptr;
};

} // namespace lumo
