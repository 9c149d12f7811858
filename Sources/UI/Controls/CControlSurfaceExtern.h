#pragma once
// The narrow face of the equalizer surface: what the graph and the gesture controllers ask of it
// without knowing its classes. The surface derives from this view and answers all five; its own
// "update-fps" attribute sets the update rate of a gesture controller bound to it.
//
// Editor thread only.
#include "CArray.h"
#include "CView.h"

namespace lumo {

class CUIParam;

class CControlSurfaceExtern : public CView {
public:
    // Whether a scale gesture may move that element of the handle: true when nothing is
    // selected, else only for an element the selection holds on a layer using that parameter.
    virtual bool canScalePoint(CUIParam* param, int element) = 0;
    virtual bool getIsColorizedBandsEnable() const = 0;
    // The band's place, 0..1, on the spectrum colour scale; 0 for an index outside the layer.
    virtual double getPointSpectrumPos(int index) = 0;
    // Rebuilds the selection list; true when it changed (previous then holds the former list).
    virtual bool getSelectedPointIndices(int current, CArray<int, 32>& currentList, CArray<int, 32>& previousList) = 0;
    // Called after every rebuild of the graph's curves.
    virtual long updateGraphs() = 0;
};

} // namespace lumo
