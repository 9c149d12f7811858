/*
 * Allocates a control surface for its caller; construction and destruction are defaulted.
 */
#include "CControlSurface.h"

namespace lumo {

CObject* CControlSurface::create()
{
    return new CControlSurface;
}

CControlSurface::CControlSurface() = default;
CControlSurface::~CControlSurface() = default;

} // namespace lumo
