#pragma once
// The surface's temporary sweep band: which layer and filter type it uses, the channel groups
// that get one and the bands it inserted, and the unit labels it retitles while it runs.
//
// A sweep inserts one temporary band per active channel group (the other groups' first, the
// surface's own last, which alone ends up selected) and removes them all at the stop, leaving
// the equalizer as it was. A start that fails halfway undoes what it did before it reports.
//
// Editor thread only.
#include "CArray.h"
#include "CControlSurfaceStructs.h"
#include "CMap.h"
#include "CString.h"
#include "CTarget.h"

namespace lumo {

class CControlSurfaceBase;
class CUIParam;
class CValueList;

class CControlSurfaceSweep {
public:
    using CCSPointIndex = CControlSurfaceStructs::CCSPointIndex;

    // The bandwidth (real value) of the first sweep's band.
    static constexpr double DefaultBandwidth = 0.5;

    CControlSurfaceSweep() = default;
    CControlSurfaceSweep(const CControlSurfaceSweep&) = delete;
    CControlSurfaceSweep& operator=(const CControlSurfaceSweep&) = delete;

    // Reads the surface's "temp-point-*" attributes; call once the layers exist.
    long setControlSurface(CControlSurfaceBase* owner);
    // x, y: the press, in view pixels.
    long startSweepingMode(double x, double y);
    long stopSweepingMode();
    // The channel groups the value list names (the number after its last ";", less one), then
    // the edit layer's own, each once.
    void updateAudioGroups();

    bool isRunning() const { return tempPoints.getCount() > 0; }
    double getTempBandwidth() const { return tempBandwidth; }
    int getTempFilterMode() const { return tempFilterMode; }
    int getTempLayer() const { return tempLayer; }
    const CCSPointIndex& getTempPoint() const { return tempPoint; }
    const CMap<int, CCSPointIndex>& getTempPoints() const { return tempPoints; }
    const CArray<int, 32>& getAudioGroups() const { return audioGroups; }

private:
    // How many elements each value parameter of the edit layer held in a group before the
    // sweep's band went in: the band is gone only when its values are gone too, so that the
    // stored state carries no trace of it.
    struct CFormerElementCounts {
        static constexpr int ParamCount = 7;
        int counts[ParamCount] = {-1, -1, -1, -1, -1, -1, -1};
    };
    static void valueParams(const CControlSurfaceStructs::CCSLayerStruct& layer,
                            CUIParam* (&out)[CFormerElementCounts::ParamCount]);
    long insertFor(int group, double x, double y, bool& inserted);
    // Whether the delete of the stop will remove this band.
    bool isRemovable(const CCSPointIndex& point, int group) const;
    // Cuts the layer's value parameters in the group back to what they held before the sweep.
    long trimToFormerCounts(const CCSPointIndex& point, int group);
    long findUnitLabels(CObject*& labelX, CObject*& labelY) const;
    // Deletes the temporary bands and puts the labels and the edit layer back.
    long restore();

    double tempBandwidth = DefaultBandwidth;
    int tempFilterMode = -1;
    int tempLayer = 0;
    CMap<int, CCSPointIndex> tempPoints;
    CMap<int, CFormerElementCounts> formerCounts;
    CCSPointIndex tempPoint;
    CArray<int, 32> audioGroups;
    CTarget<CValueList*> audioGroupsList;
    int savedEditLayer = -1;
    CString savedUnitsXTitle;
    CString savedUnitsYTitle;
    bool unitsRetitled = false;
    CControlSurfaceBase* surface = nullptr;
};

} // namespace lumo
