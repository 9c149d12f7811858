/*
 * Both functions find the ruler with dynamic_cast, which also gives null for a null object, so
 * callers may pass an unbound reference and use the false result.
 */
#include "CGraphRulerLink.h"

#include "CObject.h"
#include "CRuler.h"

namespace lumo {

bool graphRulerValueCoord(CObject* object, double value, double& coord)
{
    if (auto* ruler = dynamic_cast<CRuler*>(object)) {
        coord = ruler->calc.convertValueToCoord(value, false, false);
        return true;
    }
    return false;
}

bool graphRulerLineCoords(CObject* object, CArray<double, 32>& out)
{
    out.clear();
    if (auto* ruler = dynamic_cast<CRuler*>(object)) {
        ruler->getLineCoords(out);
        return true;
    }
    return false;
}

} // namespace lumo
