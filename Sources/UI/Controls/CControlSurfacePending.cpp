// Operations of the editing gestures that are declared but not built yet. Each answers as if
// nothing were to be done; a gesture's own file replaces its entries here.
#include "CControlSurfaceEvents.h"

namespace lumo {


} // namespace lumo
