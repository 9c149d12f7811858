// Operations of the editing gestures that are declared but not built yet. Each answers as if
// nothing were to be done; a gesture's own file replaces its entries here.
#include "CControlSurfaceEvents.h"

namespace lumo {

// ---- Adding, removing and resetting points; freeform; read-outs; sweeping ----
long CControlSurfaceBase::insertPointAt(int, double, double, bool, int) { lastInsertedPoint = {}; return 0; }
long CControlSurfaceBase::deletePoint(const CCSPointIndex&, bool, int) { return 0; }
void CControlSurfaceBase::resetLayerPoint(const CCSPointIndex&) {}
long CControlSurfaceBase::restoreDefValue(const CCSPointIndex&) { return 0; }
void CControlSurfaceBase::resetSliderAt(double, double, bool) {}
long CControlSurfaceBase::sortSimpleXYPoints(int, bool, int, const CPoint*) { return 0; }
double CControlSurfaceBase::getSnapBandwidth(int, double, double fallback) { return fallback; }
long CControlSurfaceBase::setFreeformDrawingMode(int, bool) { return 0; }
long CControlSurfaceBase::updateExportedReadouts() { return 0; }
long CControlSurfaceBase::updateExportedDBDelta() { return 0; }
long CControlSurfaceBase::updateCurrentGraphPointAttr(bool) { return 0; }
bool CControlSurfaceBase::isSweepTempPoint(const CCSPointIndex&) const { return false; }
long CControlSurfaceSweep::setControlSurface(CControlSurfaceBase* owner) { surface = owner; return 0; }
long CControlSurfaceSweep::startSweepingMode(double, double) { return 0; }
long CControlSurfaceSweep::stopSweepingMode() { return 0; }
void CControlSurfaceSweep::updateAudioGroups() {}

} // namespace lumo
