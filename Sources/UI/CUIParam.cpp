#include "CUIParam.h"

#include "CUIParamUpdateHandler.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/UI/CUIParam")

namespace lumo {

CUIParam::~CUIParam() = default;

CUIParamUpdateHandler* CUIParam::getOwner() const
{
    return dynamic_cast<CUIParamUpdateHandler*>(getParent());
}

bool CUIParam::checkActiveState()
{
    const bool now = computeActivity();
    if (now == active)
        return active;
    active = now;
    if (CUIParamUpdateHandler* owner = getOwner()) {
        const long error = active ? owner->performActivateParam(this) : owner->performDeactivateParam(this);
        // Activity is re-checked from reads and writes that cannot return the owner's error.
        if (error != 0)
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    }
    return active;
}

const CBuffer<unsigned char, 48>* CUIParam::getRawDataValue(int, int)
{
    checkActiveState();
    return nullptr;
}

long CUIParam::moveRawDataValue(int, int, CBuffer<unsigned char, 48>&)
{
    checkActiveState();
    return 0;
}

long CUIParam::startChange(bool, int, const void*)
{
    ++changeDepth;
    return 0;
}

long CUIParam::finishChange()
{
    if (changeDepth > 0)
        --changeDepth;
    checkActiveState();
    return 0;
}

} // namespace lumo
