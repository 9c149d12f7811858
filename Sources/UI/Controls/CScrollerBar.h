#pragma once
// The scroller bar ("ui:scroller-bar"): the thumb that scrolls, and optionally zooms, another view
// along one axis. The window it edits is the scrolled view's visible part as two fractions of its
// content: the offset (where the visible part starts) and the ratio (how much is visible). The
// bar writes them to the view's "offset-x"/"ratio-x" (or "-y") and, when present, to the handles
// ".ui-param-offset" and ".ui-param-ratio", and reads them back whenever the view sends
// "update-scroller".
//
// The scrolled view is named by the parent's "scrolled-view" (the parent is the picture that
// draws the track and carries the view state "shown", set while there is something to scroll).
// Input: dragging the thumb; pressing the track pages towards the pointer (a page at once, then
// after the hold time "scroll-fast-fps" pages a second until the thumb covers the pointer); the
// wheel; with "is-resizeable" the two end handles and a right drag zoom; with
// "is-snapshots-enabled" a double-click switches between two remembered windows. Repeats run on
// the ticks of the timer named by "scroll-timer" and read the editor clock.
//
// A gesture of the bar (a drag, or the paging of a held track press) ends at its release wherever
// that happens: delivered as a release (the product's bars capture the mouse) or as a cancel
// (released over another view). A move or wheel step whose event names another held button, or
// none, ends it too, as the release that was lost would have: hovering never scrolls.
//
// The thumb is drawn at least MinThumbPixels long: when the real window is shorter, the drawn
// thumb (shown offset and length) moves more slowly than the window so that the window always
// stays inside it.
//
// UI thread only; draw only reads what prepareDraw and the layout left.
#include "CDragInfo.h"
#include "CMap.h"
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"
#include "CView.h"

namespace lumo {

class CUpdateTimer;

class CScrollerBar : public CView, public CUIParamUpdateHandler {
public:
    static constexpr const char* Tag = "ui:scroller-bar";
    static constexpr double MinThumbPixels = 40.0;
    // A bar shorter than this along its axis does nothing.
    static constexpr double MinLength = 0.1;
    // Near the end of the content a zoom pushes the window back to end at 1.
    static constexpr double PushBackMargin = 1.01;
    // The "shown" state of the parent changes without a transition this long after init.
    static constexpr double ImmediateShownSeconds = 1.0;
    // Steps per second of an auto-scroll that steps at every tick.
    static constexpr double EveryTickRate = 9999.0;
    // A pan drag puts the pointer back every this many moves.
    static constexpr int PanWarpEvery = 10;
    enum EArea : int { AreaNone = -1, AreaBody = 0, AreaEndHandle = 1, AreaStartHandle = 2 };
    enum EImage : int { ImageMiddle = 0, ImageEndCap, ImageStartCap, ImageEndHandle, ImageStartHandle, ImageCount };

    // The prepared ramps of each image drawn.
    class CDrawData {
    public:
        CMap<int, CPreparedColors> colors;
    };

    struct CSnapshot {
        double offset = 0.0;
        double ratio = 1.0;
    };

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    CScrollerBar();
    ~CScrollerBar() override;

    long init() override;
    long initChilds() override;
    long onMouseCancel() override;
    long onMouseCancelR() override;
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

    virtual long onChangeRatioBy(CAttributeMap& params);
    virtual long onScrollStart(CAttributeMap& params);
    virtual long onScrollStop();
    virtual long onScrollTimer();
    virtual long onScrolledViewChanged();
    virtual long onSwitchSnapshot();
    virtual long onUpdateScroller();
    // Whole-handle notifications apply the stored window to the view; element ranges are ignored.
    long handleUIParam(const CUIParamChangeData& change) override;

    // ---- Operations ----
    // apply: write the view's attributes and the handles; follow: the drawn thumb moves along.
    long setScrollOffset(double offset, bool apply, bool follow);
    // anchor -1 keeps the start of the window, 0 its centre, 1 its end.
    long setScrollRatio(double ratio, int anchor, bool apply);
    long startDrag(double x, double y, bool right, bool pan, bool allowAutoScroll);
    long startAutoScroll(double direction, bool fromPress, double target);
    void stopAutoScroll() { isAutoScroll = false; }
    long switchSnapshot();
    void updateAreas();
    long updateScroller();

    // ---- State, read by tests ----
    double getOffset() const { return offset; }
    double getRatio() const { return ratio; }
    double getShownOffset() const { return shownOffset; }
    double getShownLength() const { return shownLength; }
    int getHoveredArea() const { return hoveredArea; }
    int getDraggedArea() const { return draggedArea; }
    bool getIsAutoScroll() const { return isAutoScroll; }
    double getAutoScrollStep() const { return autoScrollStep; }
    double getNextStepTime() const { return nextStepTime; }
    const CRectangle& getHitArea(int area) const { return hitAreas[area]; }
    const CSnapshot& getSnapshot(int slot) const { return snapshots[slot]; }
    bool getIsVertical() const { return isVertical; }
    // L: the bar's length along its axis.
    double getLength() const { return isVertical ? totalArea.height : totalArea.width; }
    // The shortest thumb as a fraction of the bar.
    double getMinThumb() const;
    CView* getScrolledView() { return scrolledView.get(); }

private:
    // Reads the scrolled view's virtual window along the axis (0 and 1 when not scrollable).
    void readViewWindow(CView* view, double& viewOffset, double& viewRatio) const;
    long setViewAttribute(CView* view, const char* suffix, double value);
    long writeParam(int slot, double value);
    long setShown(bool shown);
    bool isHit(int area, double x, double y) const;
    void setHovered(int area);
    // Listens to "update-scroller" of the object the parent's "scrolled-view" names now.
    void listenToScrolledView();
    long endMoveDrag();
    // The ends of a left press's gesture and of a right drag, at their release or cancel.
    void endLeftGesture();
    void endRightDrag(bool pan);
    // Ends the gesture whose release was lost (see above).
    void endLostGesture(CAttributeMap& params);
    double now() const;

    bool isResizeable = false;
    bool isShowRealRange = false;
    bool isSnapshotsEnabled = false;
    bool isVertical = false;
    double scrollFastFps = 0.0;
    double scrollFrameSize = 0.0;
    double scrollHoldTime = 0.0;
    double scrollScreensPerSecond = 0.0;
    double scrollStepSize = 0.0;

    double offset = 0.0;
    double ratio = 1.0;
    double shownOffset = 0.0;
    double shownLength = 1.0;
    CSnapshot snapshots[2];
    int currentSnapshot = 0;
    int hoveredArea = AreaNone;
    int draggedArea = AreaNone;
    bool isButtonDown = false;
    // The button the bar's own gesture holds: 'L' from a left press or a drag begun by a move, 'R'
    // during a right drag; 0 when none runs.
    int gestureButton = 0;
    bool isDragBegunByMove = false;
    bool isCursorHiddenDrag = false;
    int panMoveCount = 0;
    bool isAutoScroll = false;
    double autoScrollRate = 0.0;
    double autoScrollStep = 0.0;
    double autoScrollTarget = -1.0;
    double nextStepTime = 0.0;
    double initTime = 0.0;
    CRectangle hitAreas[3];
    int imageRegions[ImageCount] = {0, 0, 0, 0, 0};
    CPointInt imagePositions[ImageCount];
    int realRangeRegion = 0;
    CDragInfo dragInfo;
    CDrawData drawData;
    CTarget<CView*> scrolledView;
    CTarget<CUpdateTimer*> scrollTimer;
    CString listenedViewPath;
    int offsetSlot = -1;
    int ratioSlot = -1;
};

} // namespace lumo
