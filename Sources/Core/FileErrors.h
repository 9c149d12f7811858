#pragma once
// What the file, resource and data-set classes share in their error chains. They belong to no
// object, so their lines carry no full name.
#include "CErrorCodeInfo.h"
#include "ErrorCodes.h"

namespace lumo::fileerrors {

// Error numbers, counts and positions in messages: signed decimal.
inline CString decimal(long long value)
{
    return CString::itos<long long>(value);
}

} // namespace lumo::fileerrors
