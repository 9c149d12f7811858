#pragma once
// An editor object that follows one engine parameter through the interface client.
#include "CCheckedObject.h"

namespace lumo {

class CAudioParamChangeData;
class CInputStream;

class CParamInterfaceParamListener : public CCheckedObject {
public:
    virtual ~CParamInterfaceParamListener() = default;

    // Reads exactly the description part of "update-param-info": an int32 flag and, when it is
    // not 0, the description's stream form. A flag of 0: the engine has no description.
    virtual long onParamInfoChange(CInputStream& stream) = 0;
    // Every change of the parameter, the description record (group 9999) included.
    virtual void onParamChange(const CAudioParamChangeData& change) = 0;
};

} // namespace lumo
