#include "CGraphRulerLink.h"

#include "CObject.h"

// The ruler is built beside the graphs; until its class is part of the build no object is one.
#if __has_include("CRuler.h")
#include "CRuler.h"
#define LUMO_GRAPH_HAS_RULER 1
#endif

namespace lumo {

bool graphRulerValueCoord(CObject* object, double value, double& coord)
{
#ifdef LUMO_GRAPH_HAS_RULER
    if (auto* ruler = dynamic_cast<CRuler*>(object)) {
        coord = ruler->calc.convertValueToCoord(value, false, false);
        return true;
    }
#else
    (void)object;
    (void)value;
    (void)coord;
#endif
    return false;
}

bool graphRulerLineCoords(CObject* object, CArray<double, 32>& out)
{
    out.clear();
#ifdef LUMO_GRAPH_HAS_RULER
    if (auto* ruler = dynamic_cast<CRuler*>(object)) {
        ruler->getLineCoords(out);
        return true;
    }
#else
    (void)object;
#endif
    return false;
}

} // namespace lumo
