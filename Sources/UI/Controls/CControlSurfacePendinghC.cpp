// Steps of the mouse gestures that the right button and the auto-scroll timer call, answering as
// no-ops until the mouse input lands; its own files replace these entries.
#include "CControlSurfaceEvents.h"

namespace lumo {

long CControlSurfaceEvents::handleSelectArea(double, double) { return 0; }
long CControlSurfaceEvents::handleFreeHandMode(double, double, bool) { return 0; }
void CControlSurfaceEvents::stopBandwidthMode() {}

} // namespace lumo
