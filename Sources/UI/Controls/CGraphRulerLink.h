#pragma once
// What the graph views read of a ruler ("ui:ruler") they name: its grid positions and the
// coordinate of a value. Kept apart so that the views hold the ruler as a plain view reference
// and only this file knows the ruler's class.
#include "CArray.h"

namespace lumo {

class CObject;

// The coordinate of value on the ruler's scale, in pixels from the top of its span; false
// when object is not a ruler.
bool graphRulerValueCoord(CObject* object, double value, double& coord);
// The ruler's grid positions, fractions of its span; false (out emptied) when object is not a
// ruler.
bool graphRulerLineCoords(CObject* object, CArray<double, 32>& out);

} // namespace lumo
