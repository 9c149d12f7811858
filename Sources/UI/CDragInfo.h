#pragma once
// The drag tracker every dragging control embeds: it turns the movement of the event pointer
// position into per-point deltas and offsets, with per-axis factors, the fine-drag factor of
// the global settings, an optional response curve, limits and axis fixing; it hides the cursor
// from the first update on, keeps endless drags going by wrapping the cursor at the screen edge
// and puts it back where the drag began.
//
// Usual order: start on the press; on every move update, then wrapAroundCursor for an endless
// drag, then read the points; stop on the release or a cancel. While started the tracker is a
// pointer-state handler, so a cursor warp moves its last position along and gives no delta.
//
// The global settings ("ui.global-settings") give the fine factor (their shiftKeyPrecision,
// 1 / (1.5 · (20/3)^x), 0.258 at the default x of 0.5) and the tablet mode (no hiding or moving of
// the cursor); without them the defaults hold. UI thread only.
#include "CHIDInfoUpdateHandler.h"
#include "CPoint.h"
#include "CRectangle.h"
#include "CStructArray.h"
#include "CTarget.h"

namespace lumo {

class CDragModifier;
class CGlobalSettings;
class CView;

class CDragInfo : public CHIDInfoUpdateHandler {
public:
    struct CDragPoint {
        CPoint delta;
        CPoint factor{1.0, 1.0};
        CPoint position;
        CPoint rawOffset;
        CPoint offset;
        CPoint fixedPosition;
        CPoint fixedOffset;
    };

    // The x of "shift-key-precision" when there are no settings.
    static constexpr double DefaultShiftKeyPrecision = 0.5;

    CDragInfo();
    ~CDragInfo() override;
    CDragInfo(const CDragInfo&) = delete;
    CDragInfo& operator=(const CDragInfo&) = delete;

    long start(CView* dragged, CDragInfo* leaderInfo, bool vertical, bool hideCursor, bool returnToOrigin);
    void update(bool fine);
    void stop();
    void wrapAroundCursor();
    void moveCursorToOrigin();
    // rect in view coordinates.
    void center(const CRectangle& rect);
    double getCursorDistance() const;

    // Delta-limit mode on the drag axis only.
    void setMinMax(double min, double max);
    // Position-clamp mode, stopping the first point where it is on the drag axis.
    void setMinMaxAuto();
    // Position-clamp mode holding the points within min..max on the drag axis (the other axis
    // free); a point outside is moved inside at once, so the next movement counts from there.
    void setMinMaxOnAxis(double min, double max);
    // Position-clamp mode keeping rect, moved by the offset, touching bounds.
    void setMinMaxFromRect(const CRectangle& bounds, const CRectangle& rect);
    void fixDeltaX(bool fix, bool reset);
    void fixDeltaY(bool fix, bool reset);
    void applyDeltaLimits(CDragPoint& point);

    void handleMouseMove() override;

    // The fine factor and the tablet switch as the settings give them now.
    double getFineFactor();
    bool getIsTabletMode();
    static double fineFactorOf(double shiftKeyPrecision);

    bool getIsStarted() const { return isStarted; }
    bool getIsCursorHidden() const { return isCursorHidden; }
    const CPoint& getOrigin() const { return origin; }
    // For a dragged view that moved while dragging: the pointer returns to the same place on it.
    void moveOrigin(double dx, double dy)
    {
        origin.x += dx;
        origin.y += dy;
    }
    const CPoint& getLastPos() const { return lastPos; }

    double scale = 1.0;
    double modifierValue = 0.0;
    bool hasMinX = false, hasMinY = false, hasMaxX = false, hasMaxY = false;
    CPoint limitMin;
    CPoint limitMax;
    CDragModifier* modifier = nullptr;
    CStructArray<CDragPoint, 32> points;

private:
    // Both limits on the drag's axis, none on the other.
    void limitAxis(double min, double max);
    void fixAxis(bool fix, bool reset, bool& flag, bool isX);
    void hideOnce();
    void resetPoints();
    CPoint eventPosition() const;

    CTarget<CGlobalSettings*> settings;
    bool isDeltaLimits = false;
    bool isFixedX = false;
    bool isFixedY = false;
    bool isCursorHidden = false;
    bool isReturnToOrigin = false;
    bool isStarted = false;
    bool isVertical = false;
    CPoint lastPos;
    CDragInfo* leader = nullptr;
    bool isHideCursor = false;
    CPoint origin;
    CView* view = nullptr;
};

} // namespace lumo
