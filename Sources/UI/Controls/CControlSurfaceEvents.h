#pragma once
// The equalizer surface's input and attribute handling. This class holds the handler table and
// the slots the editing gestures fill; the switches the attributes set are the surface's own
// (CControlSurfaceBase), so a handler only stores and asks for a redraw.
//
// Editor thread only.
#include "CControlSurfaceBase.h"

namespace lumo {

class CControlSurfaceEvents : public CControlSurfaceBase {
public:
    static void registerHandlers(CObjectHandlers& handlers);

    CControlSurfaceEvents();
    ~CControlSurfaceEvents() override;

    long scrollToPointStart() override;

    // ---- Zoom and scrolling ----
    // end: the rectangle's end corner as fractions of the drawing area, y from the top.
    long zoomIn(const CPoint& end);
    long zoomOut();
    long zoomPan(double dx, double dy);
    void scrollToPoint(double x, double y, bool fromCurrent);
    long scrollToPointAdvance();

    // ---- Attributes ----
    virtual long attrColorizedBandsEnable(CAttribute& attr);
    virtual long attrIsBandHidingEnabled(CAttribute& attr);
    virtual long attrIsCrosshairShown(CAttribute& attr);
    virtual long attrIsGluedMode(CAttribute& attr);
    virtual long attrIsSliderMode(CAttribute& attr);
    virtual long attrUIStyleShadowHidden(CAttribute& attr);
    virtual long attrUpdateFPS(CAttribute& attr);
    // ---- Events ----
    virtual long onAutoScrollTimer();
    virtual long onMinMaxUpdate();
    virtual long onPerformCSVLoad();
    virtual long onPerformCSVSave();
    virtual long onUnholdTimer();
};

} // namespace lumo
