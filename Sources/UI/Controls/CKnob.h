#pragma once
// The rotary control ("ui:knob"): one element of an editor-side handle (the child "ui-param")
// shown as a frame of an image strip and changed by the pointer, always through the child
// gesture controller ".ui-param-controller", so that each gesture is one undo step.
//
// Input:
// - A press inside the inner circle drags relatively; one in the ring between the two circles
//   drags by angle when the global "radial-knob-mode" is on, relatively otherwise; a press on or
//   outside the outer circle starts nothing. A double-click resets instead of dragging.
// - Shift, or both buttons held, makes a drag fine; a wheel step moves by the controller's
//   wheel factor.
// - Linked knobs ("linked-knob": names of sibling knob groups) follow a Ctrl drag, any right
//   drag and a Ctrl wheel step; the right button with Ctrl (or without it when
//   "is-link-inversed") moves them the other way.
// - Alt at a press shows the multi-change overlay ("knob-multichange"): one item per active
//   group with the knob's value there, while the controller changes every active group alike.
//
// Drawing: frame round(p·(last − first)) of the current range for the value p clamped to 0..1;
// its layers 0 and 1, then layer 2 of the range's first image, each in the ramp of its colour
// slot (0 the view's colour, 1 "Indicator", 2 the swatch's colour for "color-index").
//
// Editor thread only.
#include "CArray.h"
#include "CStructArray.h"
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"
#include "CView.h"

namespace lumo {

class CColorSwatch;
class CGlobalSettings;
class CImage;
class CKnobLabels;
class CUIParam;
class CUIParamController;

class CKnob : public CView, public CUIParamUpdateHandler {
public:
    static constexpr const char* Tag = "ui:knob";
    static constexpr int DragNone = 0;
    static constexpr int DragRelative = 1;
    static constexpr int DragAngle = 2;
    // The overlay's distance above the knob, in units, with and without the labels shown.
    static constexpr double OverlayTopWithLabels = -62.0;
    static constexpr double OverlayTopPlain = -50.0;

    // The ramps of the three layers drawn, prepared on the UI thread before the sectors.
    struct CDrawData {
        CPreparedColors colors;
    };

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _attrElement(CObject* object, CAttribute& attr);

    ~CKnob() override;

    long init() override;
    long initChilds() override;
    long onMouseEnter() override;
    long onMouseExit() override;
    long onMouseMove(CAttributeMap& params) override;
    long onMousePress(CAttributeMap& params) override;
    long onMousePressR(CAttributeMap& params) override;
    long onMouseRelease(CAttributeMap& params) override;
    long onMouseReleaseR(CAttributeMap& params) override;
    long onMouseWheel(CAttributeMap& params) override;
    long handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip) override;
    void draw(const CSector& sector) const override;
    bool prepareDraw() override;

    void registerParam(CUIParam* param) override;
    void activateParam(CUIParam* param) override;
    void deactivateParam(CUIParam* param) override;
    long updateParamState(CUIParam* param, int first, int count) override;
    virtual long attrElement(CAttribute& attr);

    // ---- Gestures ----
    void startDrag(bool forceRelative, double x, double y, bool isDoubleClick, CKnob* leader);
    void stopDrag();
    // The value the pointer's angle around the centre stands for, sent to the controller.
    void setOuterValue(double x, double y);
    // The value of the angle position f (0..1 clockwise from the left) with the zone of values 0
    // and 1 at zoneStart and zoneEnd.
    static double valueAtAngle(double f, double zoneStart, double zoneEnd);
    // The angle position of a point relative to the centre, as setOuterValue measures it.
    static double anglePosition(double dx, double dy);
    // The frame position within a range of count frames for the value (clamped to 0..1).
    static int framePosition(double value, int count);
    long checkActivity();

    // ---- Linking and the multi-change overlay ----
    void updateLinkedKnob();
    void checkLinkedKnob(bool link, double x, double y, bool isDoubleClick);
    long updateMultiChangeVisibility(bool show);
    long obtainGroupValueList(CStructArray<CString, 32>& names, CStructArray<CString, 32>& values);
    long updateMultiChange();

    // ---- State, read by tests ----
    int getDragMode() const { return dragMode; }
    double getCachedValue() const { return cachedValue; }
    int getElement() const { return element; }
    int getRangeFirst() const { return rangeFirst; }
    int getRangeLast() const { return rangeLast; }
    double getCenterX() const { return centerX; }
    double getCenterY() const { return centerY; }
    double getInnerRadius() const { return innerRadius; }
    double getOuterRadius() const { return outerRadius; }
    const CPointInt& getImagePosition() const { return imagePosition; }
    const CImage* getFrameImage() const { return frameImage; }
    bool getIsLinkedDragActive() const { return isLinkedDragActive; }
    bool getIsCurrentInversion() const { return isCurrentInversion; }
    bool getIsMultiChangeShown() const { return isMultiChangeShown; }
    int getLinkedKnobCount() const { return linkedKnobs.getCount(); }
    CUIParam* getParam() const { return param; }
    CUIParamController* getController() const { return controller; }

private:
    // The event's press as the three press handlers share it; linkRequest is the link step's.
    long press(CAttributeMap& params, bool linkRequest);
    long release();
    // The linked knobs that resolve now, in list order.
    template <class F>
    void forEachLinked(F&& f);
    void logError(long error) const;
    // The ramp of a layer's colour slot, or the fallback after a log line.
    const CColor* layerColor(const CImage* image, int layer);

    double centerFractionX = 0.0;
    double centerFractionY = 0.0;
    int dragMode = DragNone;
    CTarget<CColorSwatch*> colorSwatch;
    int colorIndex = 0;
    double cachedValue = -1.0;
    CPointInt imagePosition;
    double centerX = 0.0;
    double centerY = 0.0;
    double innerRadius = 0.0;
    double outerRadius = 0.0;
    int rangeFirst = 0;
    int rangeLast = -1;
    double dragStartViewX = 0.0;
    double dragStartViewY = 0.0;
    CDrawData drawData;
    CImage* frameImage = nullptr;
    CImage* baseImage = nullptr;
    int element = 0;
    CTarget<CGlobalSettings*> globalSettings;
    double innerRadiusFraction = 0.0;
    bool isLinkInversed = false;
    bool isMultiChangeShown = false;
    bool isCurrentInversion = false;
    bool isLinkedDragActive = false;
    // The pointer is over the knob (between its enter and its exit).
    bool isPointerOver = false;
    // The pointer left during a drag: the read-out stays until the drag ends.
    bool isLabelsHeldByDrag = false;
    CTarget<CKnobLabels*> knobLabels;
    CTarget<CView*> multiChange;
    // Owned; each resolves lazily and may not resolve at all.
    CArray<CTarget<CKnob*>*> linkedKnobs;
    double outerRadiusFraction = 0.0;
    CUIParam* param = nullptr;
    CUIParamController* controller = nullptr;
    double zoneStart = 0.0;
    double zoneEnd = 0.0;
};

template <class F>
void CKnob::forEachLinked(F&& f)
{
    for (CTarget<CKnob*>* linked : linkedKnobs)
        if (CKnob* knob = linked->get())
            f(knob);
}

} // namespace lumo
