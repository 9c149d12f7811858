#pragma once
// The equalizer surface's input and attribute handling. This class holds the handler table and
// the slots the editing gestures fill; the switches the attributes set are the surface's own
// (CControlSurfaceBase), so a handler only stores and asks for a redraw.
//
// Editor thread only.
#include "CControlSurfaceBase.h"
#include "CCSVTable.h"
#include "CFileReplacer.h"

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
    virtual long onUnholdTimer();

    // ---- Timers, right button, wheel, zoom, CSV ----
    // One imported CSV row.
    struct CPointData {
        double frequency = 0.0;
        CString valueText;
        double gain = 0.0;
        double bandwidth = 0.0;
        double dyn = 0.0;
        CString filterTypeText;
    };

    long onDynamicPaletteUpdated() override;
    long onPopupResult(CAttributeMap& params) override;
    long onMousePressR(CAttributeMap& params) override;
    long onMouseReleaseR(CAttributeMap& params) override;
    long onMouseWheel(CAttributeMap& params) override;
    long onMouseXButtonRelease(CAttributeMap& params) override;

    virtual long onAutoScrollTimer();
    virtual long onCopyGroup(CAttributeMap& params);
    virtual long onCSVLoad();
    virtual long onCSVSave();
    virtual long onDisableFreeformDrawing();
    virtual long onFreqNotifyTimer();
    virtual long onMinMaxUpdate(CAttributeMap& params);
    virtual long onPerformCSVLoad(CAttributeMap& params);
    virtual long onPerformCSVSave(CAttributeMap& params);
    virtual long onReset(CAttributeMap& params);
    virtual long onSelNext();
    virtual long onSelPrev();
    virtual long onToggleFreeformDrawing(CAttributeMap& params);
    virtual long onUpdateTimer();

    // The rows of a CSV file's table as points: curve (form 1) or bands (form 2), sorted by
    // frequency; dyn is given to bands whose row has no dyn cell. False for another form. The
    // table's rows are sorted in place (a curve's two end rows are added when missing).
    static bool collectCSVPoints(CCSVTable& table, int form, double defaultDyn, CStructArray<CPointData, 32>& out);
    // The dyn a band row without one gets: the default of the edit layer's dyn parameter, or 0.
    double getCSVDefaultDyn();
    // The edit layer's points as a table; false when the form or the layer does not allow it.
    bool buildCSVTable(int form, CCSVTable& table);
    long writeCSVFile(const CString& file, const CCSVTable& table);
    CFileReplacer& getCSVFileReplacer() { return csvFileReplacer; }

    // The undo step of a reset: "Control surface reset", or title and the channel group's name.
    static CString getResetUndoTitle(const CString& title, const CString& groupName);

    bool getIsZoomSelecting() const { return isZoomSelecting; }
    void setIsZoomSelecting(bool on) { isZoomSelecting = on; }
    const CPoint& getZoomStart() const { return zoomStart; }
    void setZoomStart(const CPoint& start) { zoomStart = start; }
    bool getIsAutoScrolling() const { return isAutoScrolling; }
    const CPoint& getScrollTarget() const { return scrollTarget; }
    CObject* getFreqNotice() const { return freqNotice; }
    CObject* getUpdateTimer() { return updateTimer.get(); }

    // State and steps of the mouse gestures that the right button, the wheel and the auto-scroll
    // timer read; the mouse input declares them too and one declaration stays.
    bool isButtonDown = false;
    bool isAreaSelecting = false;
    bool isFreehandDrawing = false;
    bool isBandwidthMode = false;
    bool isDynMode = false;
    CPoint freehandLastPos;
    double freehandDistance = 0.0;
    CArray<CUIParam*, 32> changedParams;
    long handleSelectArea(double x, double y);
    long handleFreeHandMode(double x, double y, bool isCtrl);
    void stopBandwidthMode();

private:
    // The frequency under the cursor as text with two decimals, to the clipboard, and the notice.
    long showFreqNotice();
    // One axis of the scroll-to-point movement; target is that axis of scrollTarget.
    void scrollAxisToPoint(CView* view, bool isX, double position, bool fromCurrent, double& target);
    long advanceAxis(CView* view, bool isX, double target, bool& changed);
    long zoomAxis(CView* view, bool isX, double start, double end);
    long applyCSVPoints(const CStructArray<CPointData, 32>& items, int form);

    CObject* freqNotice = nullptr;
    CTarget<CObject*> freqNoticeTimer;
    bool isZoomSelecting = false;
    CPoint zoomStart;
    CPoint scrollTarget;
    bool isAutoScrolling = false;
    CFileReplacer csvFileReplacer;
};

} // namespace lumo
