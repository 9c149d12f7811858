/*
 * Gives the brush-set object's destructor its one out-of-line definition.
 */
#include "CBrushSetObject.h"

namespace lumo {

CBrushSetObject::~CBrushSetObject() = default;

} // namespace lumo
