/*
 * Creates a filter generator whose design step leaves the stack unchanged.
 */
#include "CAudioFilterBypassGen.h"

namespace lumo {

CObject* CAudioFilterBypassGen::create()
{
    return new CAudioFilterBypassGen;
}

void CAudioFilterBypassGen::generate(CAudioFilterStack&, double, const CParams&, CDCDAWContext*) const {}

} // namespace lumo
