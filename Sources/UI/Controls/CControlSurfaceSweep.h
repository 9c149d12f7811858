#pragma once
// The surface's temporary sweep band: which layer and filter type it uses, the channel groups
// that get one and the bands it inserted, and the unit labels it retitles while it runs.
//
// Editor thread only.
#include "CControlSurfaceStructs.h"
#include "CMap.h"
#include "CString.h"

namespace lumo {

class CControlSurfaceBase;

class CControlSurfaceSweep {
public:
    using CCSPointIndex = CControlSurfaceStructs::CCSPointIndex;

    long setControlSurface(CControlSurfaceBase* owner);
    // x, y: the press, in view pixels.
    long startSweepingMode(double x, double y);
    long stopSweepingMode();
    void updateAudioGroups();

    bool isRunning() const { return tempPoints.getCount() > 0; }
    double getTempBandwidth() const { return tempBandwidth; }
    int getTempFilterMode() const { return tempFilterMode; }
    int getTempLayer() const { return tempLayer; }
    const CCSPointIndex& getTempPoint() const { return tempPoint; }
    const CMap<int, CCSPointIndex>& getTempPoints() const { return tempPoints; }

private:
    double tempBandwidth = 0.5;
    int tempFilterMode = -1;
    int tempLayer = 0;
    CMap<int, CCSPointIndex> tempPoints;
    CCSPointIndex tempPoint;
    CControlSurfaceBase* surface = nullptr;
};

} // namespace lumo
