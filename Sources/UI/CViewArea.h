#pragma once
// The layout node of a view. The areas of a window form a tree parallel to its views and share
// the window's expression system, which the root area creates and destroys. An area keeps its
// geometry and constraints as variables of that system (EVariable): each size follows a size
// mode turned into an expression, and a parent arranges its children by writing expressions for
// their positions and free areas, so that the whole layout follows any later change by itself.
//
// Nothing is arranged or reported at once. Structural changes (a child added or removed, a
// placement, alignment, new-row flag or visibility changed) queue the parent on the system's
// rearrange list; every changed variable queues its area on the update list. The drain,
// updateDelayedOperations(), rearranges, then turns each queued area's variables into its two
// rectangles (total and clip, after spread and clipping) and reports those that changed to the
// area's CViewAreaUpdateHandler, then asks the areas queued for recompaction to measure
// themselves, and repeats until nothing is pending.
//
// Lifetime: an area must outlive its children, which are destroyed first (each removes itself
// from its parent). A handler must not destroy its own area while it reports. An area that
// matches another (placement match) is told when its target goes: it loses the target and its
// parent arranges it again, without one.
//
// Limits: the largest-of expressions of rows and compact sizes are emitted in chunks of at most
// MaxOfNChunk candidates, so any number of inline children, rows or docked children fits the
// evaluation stack.
//
// UI thread only, no locks. Copying is deleted.
#include "CArray.h"
#include "CCheckedObject.h"
#include "CExpressionSystem.h"
#include "CRectangle.h"

#include <cstdint>

namespace lumo {

class CViewAreaUpdateHandler;

class CViewArea : public CCheckedObject {
public:
    using CExpression = CExpressionSystem::CExpression;
    using CPendingList = CExpressionSystem::CPendingList;

    // How the parent arranges the area.
    enum EPlacement : int32_t {
        PlacementNone = 0,          // not arranged: keeps its position
        PlacementInline = 1,        // flows in rows (or columns) in the parent's free area
        PlacementFull = 2,          // takes the parent's remaining free area
        PlacementTop = 3,           // docked to the top of the free area
        PlacementBottom = 4,        // docked to the bottom
        PlacementLeft = 5,          // docked to the left
        PlacementRight = 6,         // docked to the right
        PlacementOverlay = 7,       // over the parent's whole area
        PlacementWindowOverlay = 8, // over the root's area, clipped by the root only
        PlacementMatch = 9,         // position and size of the match target
        PlacementScrollerH = 10,    // horizontal scroller of a scrollable parent, along its bottom
        PlacementScrollerV = 11,    // vertical scroller, along the right edge
        PlacementScrollerP = 12,    // the corner piece between the two scrollers
    };

    // How a size follows its inputs, one for each axis.
    enum ESizeMode : int32_t {
        SizeModeNone = 0,
        SizeModeBalanced = 1,    // the reference size shared among the parent's children
        SizeModeCompact = 2,     // the content's natural size plus the inner borders
        SizeModeFullCompact = 3, // the larger of the parent's compact size and the reference size
        SizeModeManual = 4,      // a fixed number of pixels
        SizeModePercent = 5,     // a share of the reference size
    };

    // The area's variables, by index. Variables 25 to 30 exist on scrollable areas only.
    enum EVariable : int32_t {
        PositionX = 0,
        PositionY,
        SizeX,
        SizeY,
        InnerBorderBottom,
        InnerBorderLeft,
        InnerBorderRight,
        InnerBorderTop,
        OuterBorderBottom,
        OuterBorderLeft,
        OuterBorderRight,
        OuterBorderTop,
        ChildCount,     // visible children placed inline, full, top, bottom, left or right
        CompactSizeX,   // natural size of the content
        CompactSizeY,
        MinSizeX,
        MinSizeY,
        MaxSizeX,       // 999999 unless limited
        MaxSizeY,
        AvailableX,     // the parent's free area when this area was placed
        AvailableY,
        AvailableSizeX,
        AvailableSizeY,
        ReferenceSizeX, // the base of percent, balanced and full-compact sizes
        ReferenceSizeY,
        VirtualOffsetX, // fraction of the content scrolled off to the left
        VirtualOffsetY,
        VirtualRatioX,  // visible extent / content extent
        VirtualRatioY,
        ScrollerSizeX,  // width kept at the right edge for the vertical scroller
        ScrollerSizeY,  // height kept at the bottom edge for the horizontal scroller
    };
    static constexpr int VariableCount = 25;
    static constexpr int ScrollableVariableCount = 31;

    // One row of inline children (one column when they flow vertically). Children between
    // first and last that are hidden or not inline belong to no row.
    struct CInlineRowVars {
        int32_t first;
        int32_t last;
        unsigned short length;    // extent along the row
        unsigned short thickness; // extent across it
        const float* lengthValue;
        const float* thicknessValue;
    };

    static constexpr double DefaultMaxSize = 999999.0;
    static constexpr double MinVirtualRatio = 0.0001;
    static constexpr int MaxOfNChunk = 200;
    // Outside this span of UI scales the free areas start on whole pixels.
    static constexpr double UnroundedScaleLow = 0.9;
    static constexpr double UnroundedScaleHigh = 1.1;

    // A root (no parent) creates the expression system and is placed full; a child joins its
    // parent's tree, is appended to its children and queues the parent for rearrangement.
    // handler may be null (nothing is reported then).
    CViewArea(CViewAreaUpdateHandler* handler, CViewArea* parent, bool scrollable, double uiScale);
    virtual ~CViewArea();
    CViewArea(const CViewArea&) = delete;
    CViewArea& operator=(const CViewArea&) = delete;

    // ---- Sizes (each replaces the axis' size expression; none queues anything) ----
    // round(clamp(max(0, v), min, max)); on the root also the width of its clip rectangle.
    void setSizeXManual(double v);
    void setSizeYManual(double v);
    // clamp(reference * p - outer borders, min, max), p limited to 0..1; not rounded.
    void setSizeXPercent(double p);
    void setSizeYPercent(double p);
    // The reference size divided by the parent's ChildCount (the whole reference size when that
    // is 0), less the outer borders, clamped and rounded; 0 clamped on the root.
    void setSizeXBalanced();
    void setSizeYBalanced();
    // The compact size plus the inner borders (and the scroller margin), clamped and rounded.
    void setSizeXCompact();
    void setSizeYCompact();
    // The larger of the parent's compact size (0 on the root) and the reference size less the
    // outer borders (plus the scroller margin), clamped and rounded.
    void setSizeXFullCompact();
    void setSizeYFullCompact();

    // ---- Limits (the size mode is left alone) ----
    void setMinSizeXManual(double v);
    void setMinSizeYManual(double v);
    void setMinSizeXPercent(double p);
    void setMinSizeYPercent(double p);
    void setMinSizeXCompact();
    void setMinSizeYCompact();
    // On the root the expression is dropped and the current value kept.
    void setMinSizeXBalanced();
    void setMinSizeYBalanced();
    void setMaxSizeXManual(double v);
    void setMaxSizeYManual(double v);
    void setMaxSizeXPercent(double p);
    void setMaxSizeYPercent(double p);

    // Makes the compact size the fixed value max(0, v) for good: rearrangements no longer compute
    // it from the children.
    void setCompactSizeX(double v);
    void setCompactSizeY(double v);

    // ---- Borders: fixed values, negative ones allowed ----
    void setInnerBorderBottom(double v);
    void setInnerBorderLeft(double v);
    void setInnerBorderRight(double v);
    void setInnerBorderTop(double v);
    void setOuterBorderBottom(double v);
    void setOuterBorderLeft(double v);
    void setOuterBorderRight(double v);
    void setOuterBorderTop(double v);

    // ---- Alignment and inline flow ----
    // -1 or below: start; 0: centre; 1 or above: end (kept as a signed byte, saturated).
    // A change queues the parent.
    void setAlignmentX(int a);
    void setAlignmentY(int a);
    // Alignment of the inline children as a block; always queues this area.
    void setInlineAlignmentX(int a);
    void setInlineAlignmentY(int a);
    void setInlineChildsVertical(bool vertical);
    // This area starts a new inline row in its parent; queues the parent.
    void setNewInlineRow(bool newRow);

    // Nothing on the root. A scroller placement under a parent that does not scroll is logged
    // and becomes inline. Queues the parent.
    void setPlacement(EPlacement p);
    // The area a match placement copies (null for none); it must belong to the same tree. The
    // placement layer sets it before the match placement, which queues the parent.
    void setMatchTarget(CViewArea* target);

    // ---- Scrolling (ignored on an area that does not scroll, except the minimum ratios) ----
    void setScrollerSizeX(double v);
    void setScrollerSizeY(double v);
    // Not limited: the owner keeps it within 0 .. 1 - ratio.
    void setVirtualOffsetX(double v);
    void setVirtualOffsetY(double v);
    // max(minimum ratio, r).
    void setVirtualRatioX(double r);
    void setVirtualRatioY(double r);
    // Limited to MinVirtualRatio .. 1; the current ratio is not limited again until it is set.
    void setVirtualMinRatioX(double m);
    void setVirtualMinRatioY(double m);

    // ---- Drawing extent and clipping ----
    // Extension of the reported rectangles beyond the layout rectangle; queues an update.
    void setSpreadBottom(double v);
    void setSpreadLeft(double v);
    void setSpreadRight(double v);
    void setSpreadTop(double v);
    // -2: clipped by the root's clip rectangle only; -1: by the scrolling ancestors only;
    // n >= 0: by the ancestors except the first n. Always reported again once.
    void setUnclipLevel(int n);
    // Nothing on the root. Hiding or showing reaches the whole subtree and queues the parent.
    void setVisibility(bool visible);

    // ---- Readers ----
    void getInnerBorder(double& left, double& top, double& right, double& bottom) const;
    // The current value of a variable (0 for one the area does not have), read live.
    float getValue(int index) const { return *values[index]; }
    const float* getValuePtr(int index) const { return values[index]; }
    unsigned short getVariableId(int index) const { return ids[index]; }
    int getVariableCount() const { return scrollable ? ScrollableVariableCount : VariableCount; }

    CExpressionSystem* getSystem() const { return system; }
    CViewAreaUpdateHandler* getHandler() const { return handler; }
    CViewArea* getParent() const { return parent; }
    CViewArea* getRoot() const { return root; }
    int getChildAreaCount() const { return children.getCount(); }
    CViewArea* getChildArea(int i) const { return children[i]; }
    CViewArea* getMatchTarget() const { return matchTarget; }
    EPlacement getPlacement() const { return placement; }
    ESizeMode getSizeModeX() const { return sizeModeX; }
    ESizeMode getSizeModeY() const { return sizeModeY; }
    int getAlignmentX() const { return alignmentX; }
    int getAlignmentY() const { return alignmentY; }
    int getInlineAlignmentX() const { return inlineAlignmentX; }
    int getInlineAlignmentY() const { return inlineAlignmentY; }
    bool isInlineChildsVertical() const { return inlineChildsVertical; }
    bool isNewInlineRow() const { return newInlineRow; }
    bool isScrollable() const { return scrollable; }
    bool isScroller() const { return scrollerFlag; }
    bool isVisible() const { return visible; }
    bool isCumulativelyVisible() const { return cumulativeVisibility; }
    bool hasAutomaticCompactSizeX() const { return automaticCompactSizeX; }
    bool hasAutomaticCompactSizeY() const { return automaticCompactSizeY; }
    int getUnclipLevel() const { return unclipLevel; }
    // Queues the area so that its next update reports its rectangles even when they did not
    // change (a view that wants a layout step of its own).
    void flagForReport();
    // Whether the area waits in a recompaction batch being drained (queuing it again is moot).
    bool hasRecompactBatch() const { return recompactBatch != nullptr; }
    double getUIScale() const { return uiScale; }
    double getVirtualMinRatioX() const { return virtualMinRatioX; }
    double getVirtualMinRatioY() const { return virtualMinRatioY; }
    // The rectangles as last reported to the handler.
    const CRectangle& getTotalRect() const { return totalRect; }
    const CRectangle& getClipRect() const { return clipRect; }
    int getInlineRowCount() const { return inlineRows.getCount(); }
    const CInlineRowVars& getInlineRow(int i) const { return inlineRows[i]; }

    // ---- Arrangement (run by the drain) ----
    // Rows, compact sizes, ChildCount, then the children: docked, inline, overlaid.
    void rearrangeChilds();

    // ---- Drain and reports ----
    // Drains the pending lists of this area's system (this area only names the system); an
    // error of a handler stops it and comes back with a position line added.
    long updateDelayedOperations();
    // One pass: rearrange (from the end), update (from the front), recompact (from the end),
    // running again while the reports or measurements left work behind.
    long doUpdateDelayedOperations();
    // Computes area's rectangles and reports them when they changed.
    long updateSingleArea(CViewArea* area);
    // The two clipping walks over the ancestors, started on the area being updated; again is
    // raised when an ancestor had to be updated first.
    long clipAreaByParent(CRectangle& rect, int level, bool& again);
    long clipAreaByScrollableOrRoot(CRectangle& rect, bool& again);
    // Takes the area out of every update list being drained that holds it.
    void removeFromUpdateListPtrs();

private:
    struct CAxis;
    static const CAxis AxisX;
    static const CAxis AxisY;

    // Rows
    void fillInlineRowVars();
    void fillInlineSingleRowVars(int first, int last);
    void clearInlineRowVars();
    bool calculateInlineRowMaxLength(CExpression& out);
    bool calculateInlineRowsSize(CExpression& out);
    // Steps of rearrangeChilds
    void assignCompactSizeX();
    void assignCompactSizeY();
    void assignCompactSize(const CAxis& axis);
    void assignChildCount();
    void calculateTotalAvailableArea(bool withInnerBorders);
    void rearrangeClear();
    void rearrangeNonInlines();
    void rearrangeInlineRowOffset();
    void rearrangeInlines();
    void rearrangeOverlays();

    // Setters written once for both axes
    void setSizeManual(const CAxis& axis, double v);
    void setSizePercent(const CAxis& axis, double p);
    void setSizeBalanced(const CAxis& axis);
    void setSizeCompact(const CAxis& axis);
    void setSizeFullCompact(const CAxis& axis);
    void setMinSizeBalanced(const CAxis& axis);
    void setLimitPercent(int limit, const CAxis& axis, double p);
    void setLimitCompact(int limit, const CAxis& axis);
    void setCompactSize(const CAxis& axis, double v);
    void setVirtualRatio(const CAxis& axis, double r);
    void setScrollVariable(int index, double v);
    void setAlignment(int8_t& stored, int a);
    void setSpread(float& spread, double v);

    // Expression helpers
    void assign(int index, const CExpression& expression);
    void setPermanent(int index, double value);
    void placeAvailable(CViewArea* child, const CExpression& x, const CExpression& y, const CExpression& width,
        const CExpression& height, const CExpression& referenceWidth, const CExpression& referenceHeight);
    void queueRearrange();
    void queueParentRearrange();
    void updateCumulativeVisibility();
    void computeRects(CRectangle& total, CRectangle& clip) const;
    long clipByUnclipLevel(CRectangle& clip, bool& again);
    long enterClipLevel(CRectangle& rect, bool& again, bool& ends);
    void clipByParentArea(CRectangle& rect, const CViewArea* parentArea) const;
    void clearMatchers();

    CArray<CViewArea*, 32> children;
    CExpression availableX;
    CExpression availableY;
    CExpression availableWidth;
    CExpression availableHeight;
    CExpressionSystem* system = nullptr;
    CRectangle clipRect;
    CArray<CInlineRowVars, 32> inlineRows;
    CViewArea* matchTarget = nullptr;
    double virtualMinRatioX = MinVirtualRatio;
    double virtualMinRatioY = MinVirtualRatio;
    CViewAreaUpdateHandler* handler = nullptr;
    CViewArea* parent = nullptr;
    EPlacement placement = PlacementNone;
    CViewArea* root = nullptr;
    double uiScale = 1.0;
    ESizeMode sizeModeX = SizeModeNone;
    ESizeMode sizeModeY = SizeModeNone;
    float spreadBottom = 0.0f;
    float spreadLeft = 0.0f;
    float spreadRight = 0.0f;
    float spreadTop = 0.0f;
    CRectangle totalRect;
    int32_t unclipLevel = 0;
    unsigned short ids[ScrollableVariableCount];
    const float* values[ScrollableVariableCount];
    int8_t alignmentX = 0;
    int8_t alignmentY = 0;
    int8_t inlineAlignmentX = 0;
    int8_t inlineAlignmentY = 0;
    bool scrollable = false;
    bool automaticCompactSizeX = true;
    bool automaticCompactSizeY = true;
    bool inlineChildsVertical = false;
    bool newInlineRow = false;
    bool scrollerFlag = false;
    bool unclipChanged = false;
    bool visible = true;
    bool cumulativeVisibility = true;
    CPendingList* rearrangeBatch = nullptr;
    CPendingList* recompactBatch = nullptr;
    CArray<CPendingList*, 16> updateBatches;
    // The areas whose match target this area is, told when it goes.
    CArray<CViewArea*, 8> matchers;
};

} // namespace lumo
