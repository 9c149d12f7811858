// Operations of the editing gestures that are declared but not built yet. Each answers as if
// nothing were to be done; a gesture's own file replaces its entries here.
#include "CControlSurfaceEvents.h"

namespace lumo {

// ---- Zoom and scrolling ----
long CControlSurfaceEvents::scrollToPointStart() { return 0; }
long CControlSurfaceEvents::zoomIn(const CPoint&) { return 0; }
long CControlSurfaceEvents::zoomOut() { return 0; }
long CControlSurfaceEvents::zoomPan(double, double) { return 0; }
void CControlSurfaceEvents::scrollToPoint(double, double, bool) {}
long CControlSurfaceEvents::scrollToPointAdvance() { return 0; }

} // namespace lumo
