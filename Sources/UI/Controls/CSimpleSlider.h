#pragma once
// The straight slider ("ui:simple-slider"): a bar of three image pieces and a handle that moves
// along it with element 0 of one editor-side handle. It edits only through its child gesture
// controller ".ui-param-controller": a drag on the handle (one to one, finer with Shift), a
// double-click on the handle (reset), the wheel (a step).
//
// Images, by index in the view's range: 0 handle, 1 handle while dragged, 2 bar start, 3 bar
// middle, 4 bar end, 5 handle shadow; their first layers are drawn centred on their positions.
// Travel is the view's length less the handle's: a value of 0 puts the handle flush with the
// start, 1 flush with the end, and a value past an end is shown at that end. A drag moves the
// value by 1 / travel per pixel, so the handle stays under the pointer, and stops at the ends
// (the controller stores nothing outside 0..1, whether or not the handle's target has a range);
// a handle as long as the view has no travel and does not move. When the drag ends the pointer
// is put back on the spot of the handle where it was grabbed.
//
// A drag ends at its release wherever that happens: delivered as a release (the product's
// sliders capture the mouse) or as a cancel (released over another view). A move whose event
// names no held left button ends it too, as the release that was lost would have: hovering
// never edits the value.
//
// Colours: the bar in "CSSliderBarPit", the shadow in "Shadow", the handle in "CSSliderBar"
// (state "Hover" while the pointer is over it).
//
// UI thread only; draw only reads what prepareDraw and the layout left.
#include "CUIParamUpdateHandler.h"
#include "CView.h"

namespace lumo {

class CUIParamController;

class CSimpleSlider : public CView, public CUIParamUpdateHandler {
public:
    static constexpr const char* Tag = "ui:simple-slider";
    // The handle's hit area around its position, as a share of its size on each side.
    static constexpr double HitShare = 0.4;
    enum EImage : int { ImageHandle = 0, ImageHandleDragged, ImageBarStart, ImageBarMiddle, ImageBarEnd, ImageShadow };

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    long init() override;
    long initChilds() override;
    long onMouseCancel() override;
    long onMouseExit() override;
    long onMouseMove(CAttributeMap& params) override;
    long onMousePress(CAttributeMap& params) override;
    long onMouseRelease(CAttributeMap& params) override;
    long onMouseWheel(CAttributeMap& params) override;
    long handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip) override;
    void draw(const CSector& sector) const override;
    bool prepareDraw() override;

    // Enable and disable the view, whichever handle reports.
    void activateParam(CUIParam* param) override;
    void deactivateParam(CUIParam* param) override;
    // Element 0's automation value in the handle's current group; a change beyond the double
    // epsilon redraws the view. The element range is not looked at.
    long updateParamState(CUIParam* param, int first, int count) override;
    virtual long attrUIStyleShadowHidden(CAttribute& attr);
    // "compact-width" and "compact-height": the handle's first layer over the layout's scale.
    long updateCompactSize() override;

    // The handle's hit test, in view coordinates: within HitShare of the handle's size of its
    // position on both axes, boundaries included.
    bool getIsInsideBar(double x, double y) const;
    // A drag runs while the controller's drag tracker does.
    bool getIsDragging() const;

    double getDragScale() const { return dragScale; }
    double getTravel() const { return travel; }
    double getValue() const { return cachedValue; }
    const CPointInt& getHandlePosition() const { return handlePosition; }
    const CPoint& getGrabOffset() const { return grabOffset; }
    bool getIsOverHandle() const { return isOverHandle; }
    bool getIsShadowHidden() const { return isShadowHidden; }
    CUIParamController* getController() const { return controller; }

private:
    // The handle's position along the bar from the value shown.
    void prepareHandle();
    // The handle's position less the view's, in view coordinates.
    CPoint localHandle() const;
    void setOverHandle(bool over);
    // Finishes the running drag and puts the pointer back on the grab spot.
    void endDrag();
    // Ends a running drag whose release was lost: the event names a held button other than the
    // left one, or none.
    void endLostDrag(CAttributeMap& params);

    double dragScale = 0.0;
    CPoint grabOffset;
    CPreparedColors handleColors;
    CPointInt handlePosition;
    CPointInt barOrigin;
    double handleWidth = 0.0;
    double handleHeight = 0.0;
    double travel = 0.0;
    CPreparedColors barColors;
    CPointInt piecePositions[3];
    int pieceRegions[3] = {0, 0, 0};
    CPreparedColors shadowColors;
    bool isOverHandle = false;
    bool isShadowHidden = false;
    bool isVertical = false;
    double cachedValue = 0.0;
    CUIParamController* controller = nullptr;
};

} // namespace lumo
