/*
 * Lays out a window's tree of areas by writing formulas into an expression system that the whole
 * tree shares. Setters either store a value or formula in one of the area's variables, which other
 * formulas name, or queue an area whose children have to be arranged anew. rearrangeChilds then
 * rewrites the children's positions and available room, children docking first, inline rows taking
 * what is left and overlays coming last. updateDelayedOperations drives it all: it drains the
 * queued rearrangements, then the changed areas, whose total and clip rectangles go to their
 * handlers, then the compact-size requests, and starts over while new work appears.
 */
#include "CViewArea.h"

#include "CConsole.h"
#include "CViewAreaUpdateHandler.h"
#include "ErrorCodes.h"

#include <cstdio>

LUMO_SOURCE_FILE("Sources/UI/CViewArea")

namespace lumo {

namespace {

// Inline children a row chains one to the next before it chains only to checkpoints (a row may
// hold 255).
constexpr int kInlineCheckpoint = 32;

using CExpression = CExpressionSystem::CExpression;
using EToken = CExpressionSystem::EToken;
constexpr EToken Add = CExpressionSystem::Add;
constexpr EToken Sub = CExpressionSystem::Sub;
constexpr EToken Mul = CExpressionSystem::Mul;
constexpr EToken Div = CExpressionSystem::Div;
constexpr EToken DivOrElse = CExpressionSystem::DivOrElse;
constexpr EToken Half = CExpressionSystem::Half;
constexpr EToken Max = CExpressionSystem::Max;
constexpr EToken MaxOfN = CExpressionSystem::MaxOfN;
constexpr EToken Clamp = CExpressionSystem::Clamp;
constexpr EToken Round = CExpressionSystem::Round;

// What the value pointers of variables an area does not have point at.
const float NoValue = 0.0f;

// Appends tokens to an expression: variables of areas, constants of the system, operators.
class Emit {
public:
    Emit(CExpressionSystem& s, CExpression& e) : system(s), out(e) {}

    // Calls are chained in postfix order, operands first and operator last: var(a,
    // SizeX).num(2).op(Mul) is the width times 2. An operator takes the topmost results, so
    // swapping two operands of Sub, Div or Clamp changes the meaning without any error.
    Emit& var(const CViewArea* area, int index)
    {
        out.addVariable(area->getVariableId(index));
        return *this;
    }
    Emit& id(unsigned short variable)
    {
        out.addVariable(variable);
        return *this;
    }
    Emit& num(double value)
    {
        out.addConstant(system.registerConstant(value));
        return *this;
    }
    Emit& op(EToken token)
    {
        out.addOperator(token);
        return *this;
    }
    Emit& expr(const CExpression& e)
    {
        out.addExpression(e);
        return *this;
    }
    // size + outer border before + outer border after, the room an area takes along an axis.
    Emit& outerExtent(const CViewArea* area, int size, int before, int after)
    {
        return var(area, size).var(area, before).op(Add).var(area, after).op(Add);
    }

private:
    CExpressionSystem& system;
    CExpression& out;
};

// The largest of count (at least 1) candidates, each pushed by push(i). One MaxOfN takes its
// candidates and its count on the evaluation stack, so longer lists are cut into chunks of at
// most MaxOfNChunk whose results are joined by Max: any count fits the stack.
template <class Push>
void emitLargest(Emit& e, int count, Push&& push)
{
    // Each chunk after the first is folded into the running result at once, so the stack holds at
    // most that one result and the chunk being pushed. With chunks of c, a list of 2c + 1
    // candidates becomes MaxOfN over c, MaxOfN over c, Max, MaxOfN over 1, Max. A count of 0 would
    // push nothing and leave the formula without an operand, so callers have to pass at least one
    // candidate.
    for (int start = 0; start < count; start += CViewArea::MaxOfNChunk) {
        const int n = count - start < CViewArea::MaxOfNChunk ? count - start : CViewArea::MaxOfNChunk;
        for (int i = start; i < start + n; ++i)
            push(i);
        e.num(n).op(MaxOfN);
        if (start > 0)
            e.op(Max);
    }
}

double atLeastZero(double v)
{
    return v > 0.0 ? v : 0.0; // NaN gives 0
}

double unitShare(double p)
{
    return p > 0.0 ? (p < 1.0 ? p : 1.0) : 0.0; // NaN gives 0
}

// The result is the floor setVirtualRatio puts under the ratio, which computeRects and
// calculateTotalAvailableArea divide by.
double minimumRatio(double m)
{
    return m > CViewArea::MinVirtualRatio ? (m < 1.0 ? m : 1.0) : CViewArea::MinVirtualRatio; // NaN: the least
}

// The arrangement looks only at the sign of an alignment: negative is the near side, 0 the middle,
// positive the far side. Saturating keeps that sign, where a plain cast would turn 200 into −56
// and send the child to the opposite side.
int8_t saturatedByte(int a)
{
    return static_cast<int8_t>(a < -128 ? -128 : a > 127 ? 127 : a);
}

// A range test: the enumerators from PlacementFull to PlacementRight must stay contiguous and hold
// nothing but docked placements.
bool isDocked(CViewArea::EPlacement p)
{
    return p >= CViewArea::PlacementFull && p <= CViewArea::PlacementRight;
}

// The children that share the parent's room and so count towards ChildCount, the divisor of
// balanced sizes. Overlays, matching areas and scrollers lie on top and take no share.
bool isCounted(CViewArea::EPlacement p)
{
    return p == CViewArea::PlacementInline || isDocked(p);
}

// Sideways children use up width and upright ones height. PlacementFull is neither, so it takes
// nothing from what the children after it get.
bool isSideways(CViewArea::EPlacement p)
{
    return p == CViewArea::PlacementLeft || p == CViewArea::PlacementRight;
}

bool isUpright(CViewArea::EPlacement p)
{
    return p == CViewArea::PlacementTop || p == CViewArea::PlacementBottom;
}

} // namespace

// The variables and fields of one axis, so that every rule is written once for x and y.
struct CViewArea::CAxis {
    // These are indexes for getValue, getVariableId and assign, not values.
    int position, size, innerBefore, innerAfter, outerBefore, outerAfter, compact, minSize, maxSize, available,
        availableSize, reference, virtualOffset, virtualRatio, scrollerSize;
    // Pointers to members, so that one rule can reach the field of either axis in this area
    // (this->*a.sizeMode) or in a child (c->*a.sizeMode).
    ESizeMode CViewArea::*sizeMode;
    int8_t CViewArea::*alignment;
    bool CViewArea::*automaticCompact;
    double CViewArea::*virtualMinRatio;
    double CRectangle::*extent;
    bool isX;
};

// Filled by position: a field added to or moved within CAxis has to be moved in both tables, and
// since most fields are plain ints a slip would compile and quietly mix up two variables.
const CViewArea::CAxis CViewArea::AxisX = { PositionX, SizeX, InnerBorderLeft, InnerBorderRight, OuterBorderLeft,
    OuterBorderRight, CompactSizeX, MinSizeX, MaxSizeX, AvailableX, AvailableSizeX, ReferenceSizeX, VirtualOffsetX,
    VirtualRatioX, ScrollerSizeX, &CViewArea::sizeModeX, &CViewArea::alignmentX, &CViewArea::automaticCompactSizeX,
    &CViewArea::virtualMinRatioX, &CRectangle::width, true };
const CViewArea::CAxis CViewArea::AxisY = { PositionY, SizeY, InnerBorderTop, InnerBorderBottom, OuterBorderTop,
    OuterBorderBottom, CompactSizeY, MinSizeY, MaxSizeY, AvailableY, AvailableSizeY, ReferenceSizeY, VirtualOffsetY,
    VirtualRatioY, ScrollerSizeY, &CViewArea::sizeModeY, &CViewArea::alignmentY, &CViewArea::automaticCompactSizeY,
    &CViewArea::virtualMinRatioY, &CRectangle::height, false };

// ---- Construction and destruction ----

CViewArea::CViewArea(CViewAreaUpdateHandler* h, CViewArea* p, bool s, double scale)
    : handler(h), parent(p), uiScale(scale), scrollable(s)
{
    // A child joins its parent's expression system, because a formula can only name variables of
    // its own system. The scroller flag and the visibility are copied as the parent has them at
    // this moment; setPlacement later sets the flag on the area itself alone, while visibility
    // changes are passed down.
    if (parent != nullptr) {
        root = parent->root;
        system = parent->system;
        parent->children.add(this);
        queueParentRearrange();
        scrollerFlag = parent->scrollerFlag;
        cumulativeVisibility = parent->cumulativeVisibility;
    } else {
        placement = PlacementFull;
        root = this;
        system = new CExpressionSystem;
    }
    // Every slot is filled first, the scrolling ones too, so that an area that does not scroll
    // reads 0 for its scroller sizes and offsets instead of following a wild pointer. The next
    // loop replaces only the variables this area really has.
    for (int i = 0; i < ScrollableVariableCount; ++i) {
        ids[i] = CExpressionSystem::NoVariable;
        values[i] = &NoValue;
    }
    for (int i = 0; i < getVariableCount(); ++i)
        ids[i] = system->registerVariable(this, values[i]);
    setMaxSizeXManual(DefaultMaxSize);
    setMaxSizeYManual(DefaultMaxSize);
    // The ratio is a divisor, so it needs a value before the first layout. 1 makes the content
    // exactly as large as the visible part.
    if (scrollable) {
        setVirtualRatioX(1.0);
        setVirtualRatioY(1.0);
    }
}

CViewArea::~CViewArea()
{
    // A batch being drained is already detached from the system and holds bare pointers, so the
    // area takes itself out of each batch it waits in, or the drain would go on to call a
    // destroyed area. This matters because handlers run in the middle of a drain.
    if (rearrangeBatch != nullptr)
        rearrangeBatch->remove(this);
    if (recompactBatch != nullptr)
        recompactBatch->remove(this);
    removeFromUpdateListPtrs();
    system->removeObject(this);
    clearMatchers();
    if (matchTarget != nullptr)
        matchTarget->matchers.remove(this);
    // The former siblings close the gap at the next drain. This step reads the parent, and the
    // ones around it use the system, so an area has to be destroyed before its parent, and the
    // root last.
    if (parent != nullptr) {
        parent->children.remove(this);
        queueParentRearrange();
    }
    clearInlineRowVars();
    for (int i = 0; i < getVariableCount(); ++i)
        system->unregisterVariable(ids[i]);
    // The root created the system for the whole tree and deletes it as the very last step, after
    // its own variables have been unregistered from it.
    if (parent == nullptr)
        delete system;
}

// A target that goes first would leave its matchers pointing at a freed area: they lose it, and
// their parents arrange them again without one.
void CViewArea::clearMatchers()
{
    for (CViewArea* matcher : matchers) {
        // Cleared directly and not through setMatchTarget, which would remove the matcher from the
        // very list this loop is walking.
        matcher->matchTarget = nullptr;
        matcher->queueParentRearrange();
    }
    matchers.clear();
}

// ---- Expression helpers ----

void CViewArea::assign(int index, const CExpression& expression)
{
    system->assignExpression(ids[index], expression);
}

void CViewArea::setPermanent(int index, double value)
{
    system->assignPermanentValue(ids[index], value);
}

// Only files the area. Its children are arranged when doUpdateDelayedOperations drains the list,
// so positions read straight after a setter are still the old ones.
void CViewArea::queueRearrange()
{
    // An area still waiting in the batch being drained is arranged anyway.
    if (rearrangeBatch == nullptr)
        system->rearrangeObject(this);
}

void CViewArea::queueParentRearrange()
{
    if (parent != nullptr)
        parent->queueRearrange();
}

// ---- Sizes ----

void CViewArea::setSizeManual(const CAxis& a, double v)
{
    // The mode is kept beside the formula because the parent reads it when it arranges:
    // assignCompactSize treats full-compact, balanced and percent children differently, and
    // rearrangeNonInlines groups children by it.
    this->*a.sizeMode = SizeModeManual;
    CExpression e;
    // Limits come before rounding, so a fractional limit still ends in a whole size. With limits 0
    // and 200, −5 gives 0, 130.4 gives 130 and 500 gives 200.
    Emit(*system, e).num(atLeastZero(v)).var(this, a.minSize).var(this, a.maxSize).op(Clamp).op(Round);
    assign(a.size, e);
    // The window's size is known before the first update: areas clipped by the root use it.
    if (parent == nullptr)
        clipRect.*a.extent = v;
}

void CViewArea::setSizePercent(const CAxis& a, double p)
{
    this->*a.sizeMode = SizeModePercent;
    CExpression e;
    // The share is taken from the reference size and the outer borders come out of it, not on top:
    // a reference of 400, a share of 0.25 and borders of 5 and 5 give 400 · 0.25 − 10 = 90. Unlike
    // the other size modes the result is not rounded.
    Emit(*system, e)
        .var(this, a.reference).num(unitShare(p)).op(Mul).var(this, a.outerBefore).op(Sub).var(this, a.outerAfter)
        .op(Sub).var(this, a.minSize).var(this, a.maxSize).op(Clamp);
    assign(a.size, e);
}

void CViewArea::setSizeBalanced(const CAxis& a)
{
    this->*a.sizeMode = SizeModeBalanced;
    CExpression e;
    Emit x(*system, e);
    // An equal part of the reference size per counted child of the parent: with 300 and three
    // children whose outer borders are 4 and 4, each gets 300 / 3 − 8 = 92. The reference is
    // pushed a second time as the fallback operand of DivOrElse, for a parent without counted
    // children, such as one that holds only overlays. The root has no parent to count in and
    // starts from 0, which the clamp then lifts to its minimum size.
    if (parent != nullptr)
        x.var(this, a.reference).var(parent, ChildCount).var(this, a.reference).op(DivOrElse)
            .var(this, a.outerBefore).op(Sub).var(this, a.outerAfter).op(Sub);
    else
        x.num(0.0);
    x.var(this, a.minSize).var(this, a.maxSize).op(Clamp).op(Round);
    assign(a.size, e);
}

void CViewArea::setSizeCompact(const CAxis& a)
{
    this->*a.sizeMode = SizeModeCompact;
    CExpression e;
    Emit x(*system, e);
    // The compact size covers the children alone, so the area's own inner borders, and for a
    // scrollable area its scroller, are added here: content of 80, borders of 6 and 6 and a
    // scroller of 12 give 104.
    x.var(this, a.compact).var(this, a.innerBefore).op(Add).var(this, a.innerAfter).op(Add);
    if (scrollable)
        x.var(this, a.scrollerSize).op(Add);
    x.var(this, a.minSize).var(this, a.maxSize).op(Clamp).op(Round);
    assign(a.size, e);
}

void CViewArea::setSizeFullCompact(const CAxis& a)
{
    this->*a.sizeMode = SizeModeFullCompact;
    CExpression e;
    Emit x(*system, e);
    // The root has no parent whose compact size it could take: it counts as 0.
    if (parent != nullptr)
        x.var(parent, a.compact);
    else
        x.num(0.0);
    // Takes the larger of the parent's compact size and the room the child is offered, so the area
    // fills its parent and still grows with the widest content. As this size depends on the
    // parent's compact size, the parent must not build its compact size from it; assignCompactSize
    // uses the child's natural size instead.
    x.var(this, a.reference).var(this, a.outerBefore).op(Sub).var(this, a.outerAfter).op(Sub).op(Max);
    if (scrollable)
        x.var(this, a.scrollerSize).op(Add);
    x.var(this, a.minSize).var(this, a.maxSize).op(Clamp).op(Round);
    assign(a.size, e);
}

void CViewArea::setSizeXManual(double v) { setSizeManual(AxisX, v); }
void CViewArea::setSizeYManual(double v) { setSizeManual(AxisY, v); }
void CViewArea::setSizeXPercent(double p) { setSizePercent(AxisX, p); }
void CViewArea::setSizeYPercent(double p) { setSizePercent(AxisY, p); }
void CViewArea::setSizeXBalanced() { setSizeBalanced(AxisX); }
void CViewArea::setSizeYBalanced() { setSizeBalanced(AxisY); }
void CViewArea::setSizeXCompact() { setSizeCompact(AxisX); }
void CViewArea::setSizeYCompact() { setSizeCompact(AxisY); }
void CViewArea::setSizeXFullCompact() { setSizeFullCompact(AxisX); }
void CViewArea::setSizeYFullCompact() { setSizeFullCompact(AxisY); }

// ---- Limits ----

void CViewArea::setLimitPercent(int limit, const CAxis& a, double p)
{
    CExpression e;
    // The same share as in setSizePercent, but without a clamp: this variable is itself one of the
    // bounds the size formulas clamp to.
    Emit(*system, e)
        .var(this, a.reference).num(unitShare(p)).op(Mul).var(this, a.outerBefore).op(Sub).var(this, a.outerAfter)
        .op(Sub);
    assign(limit, e);
}

void CViewArea::setLimitCompact(int limit, const CAxis& a)
{
    CExpression e;
    Emit x(*system, e);
    // The same sum as in setSizeCompact, so with this as its minimum an area is not squeezed below
    // its content, whatever its size mode asks for.
    x.var(this, a.compact).var(this, a.innerBefore).op(Add).var(this, a.innerAfter).op(Add);
    if (scrollable)
        x.var(this, a.scrollerSize).op(Add);
    assign(limit, e);
}

void CViewArea::setMinSizeBalanced(const CAxis& a)
{
    // The root has no parent whose children could be counted, so its minimum is fixed at the value
    // it has now.
    if (parent == nullptr) {
        setPermanent(a.minSize, getValue(a.minSize));
        return;
    }
    CExpression e;
    Emit(*system, e)
        .var(this, a.reference).var(parent, ChildCount).var(this, a.reference).op(DivOrElse)
        .var(this, a.outerBefore).op(Sub).var(this, a.outerAfter).op(Sub);
    assign(a.minSize, e);
}

// Limits set by hand are fixed values, and a negative or NaN one counts as 0.
void CViewArea::setMinSizeXManual(double v) { setPermanent(MinSizeX, atLeastZero(v)); }
void CViewArea::setMinSizeYManual(double v) { setPermanent(MinSizeY, atLeastZero(v)); }
void CViewArea::setMinSizeXPercent(double p) { setLimitPercent(MinSizeX, AxisX, p); }
void CViewArea::setMinSizeYPercent(double p) { setLimitPercent(MinSizeY, AxisY, p); }
void CViewArea::setMinSizeXCompact() { setLimitCompact(MinSizeX, AxisX); }
void CViewArea::setMinSizeYCompact() { setLimitCompact(MinSizeY, AxisY); }
void CViewArea::setMinSizeXBalanced() { setMinSizeBalanced(AxisX); }
void CViewArea::setMinSizeYBalanced() { setMinSizeBalanced(AxisY); }
void CViewArea::setMaxSizeXManual(double v) { setPermanent(MaxSizeX, atLeastZero(v)); }
void CViewArea::setMaxSizeYManual(double v) { setPermanent(MaxSizeY, atLeastZero(v)); }
void CViewArea::setMaxSizeXPercent(double p) { setLimitPercent(MaxSizeX, AxisX, p); }
void CViewArea::setMaxSizeYPercent(double p) { setLimitPercent(MaxSizeY, AxisY, p); }

void CViewArea::setCompactSize(const CAxis& a, double v)
{
    // Switched off so that the next rearrangeChilds does not overwrite the given value with one
    // computed from the children.
    this->*a.automaticCompact = false;
    setPermanent(a.compact, atLeastZero(v));
}

void CViewArea::setCompactSizeX(double v) { setCompactSize(AxisX, v); }
void CViewArea::setCompactSizeY(double v) { setCompactSize(AxisY, v); }

// ---- Borders ----

void CViewArea::setInnerBorderBottom(double v) { setPermanent(InnerBorderBottom, v); }
// Borders are variables that formulas refer to by id, so a new value needs no rearrangement. That
// sets them apart from alignment and placement, which decide which formulas are written in the
// first place.
void CViewArea::setInnerBorderLeft(double v) { setPermanent(InnerBorderLeft, v); }
void CViewArea::setInnerBorderRight(double v) { setPermanent(InnerBorderRight, v); }
void CViewArea::setInnerBorderTop(double v) { setPermanent(InnerBorderTop, v); }
void CViewArea::setOuterBorderBottom(double v) { setPermanent(OuterBorderBottom, v); }
void CViewArea::setOuterBorderLeft(double v) { setPermanent(OuterBorderLeft, v); }
void CViewArea::setOuterBorderRight(double v) { setPermanent(OuterBorderRight, v); }
void CViewArea::setOuterBorderTop(double v) { setPermanent(OuterBorderTop, v); }

void CViewArea::getInnerBorder(double& left, double& top, double& right, double& bottom) const
{
    left = getValue(InnerBorderLeft);
    top = getValue(InnerBorderTop);
    right = getValue(InnerBorderRight);
    bottom = getValue(InnerBorderBottom);
}

// ---- Alignment, inline flow, placement ----

void CViewArea::setAlignment(int8_t& stored, int a)
{
    const int8_t value = saturatedByte(a);
    // Compared after saturation, so going from 200 to 300, both stored as 127, costs no
    // rearrangement. A real change needs one: the alignment is no variable but selects the tokens
    // the parent writes into the child's position.
    if (value == stored)
        return;
    stored = value;
    queueParentRearrange();
}

void CViewArea::setAlignmentX(int a) { setAlignment(alignmentX, a); }
void CViewArea::setAlignmentY(int a) { setAlignment(alignmentY, a); }

void CViewArea::setInlineAlignmentX(int a)
{
    inlineAlignmentX = saturatedByte(a);
    // This alignment concerns the area's own rows, so the area itself is arranged again, not its
    // parent as for setAlignment.
    queueRearrange();
}

void CViewArea::setInlineAlignmentY(int a)
{
    inlineAlignmentY = saturatedByte(a);
    queueRearrange();
}

void CViewArea::setInlineChildsVertical(bool vertical)
{
    inlineChildsVertical = vertical;
    queueRearrange();
}

void CViewArea::setNewInlineRow(bool newRow)
{
    newInlineRow = newRow;
    // The parent's fillInlineRowVars reads the flag when it cuts its children into rows.
    queueParentRearrange();
}

void CViewArea::setPlacement(EPlacement p)
{
    // The root stays PlacementFull, as there is no parent that could place it.
    if (parent == nullptr)
        return;
    if (p >= PlacementScrollerH && p <= PlacementScrollerP) {
        scrollerFlag = true;
        // Scroller formulas use the parent's scroller size, and an area that does not scroll has
        // no such variable. The child becomes an inline one so that it still gets a place.
        if (!parent->scrollable) {
            char line[96];
            std::snprintf(line, sizeof line, "Invalid placement %i, parent view does not support scrolling",
                static_cast<int>(p));
            CConsole::writeToLog(line);
            p = PlacementInline;
        }
    }
    placement = p;
    queueParentRearrange();
}

void CViewArea::setMatchTarget(CViewArea* target)
{
    if (target == matchTarget)
        return;
    // Each window has its own expression system, so a formula here could not name the variables of
    // a target in another one. The old target is kept.
    if (target != nullptr && target->system != system) {
        CConsole::writeToLog("Match target belongs to another window");
        return;
    }
    if (matchTarget != nullptr)
        matchTarget->matchers.remove(this);
    // The link is held at both ends: matchTarget here and matchers in the target. Each destructor
    // relies on that to undo the other end, so the two have to change together.
    matchTarget = target;
    if (target != nullptr)
        target->matchers.add(this);
}

// ---- Scrolling ----

void CViewArea::setScrollVariable(int index, double v)
{
    // An area that does not scroll has no variable behind these indexes, so the call does nothing.
    if (scrollable)
        setPermanent(index, v);
}

void CViewArea::setVirtualRatio(const CAxis& a, double r)
{
    // The ratio is the visible extent over the content's: 0.5 means content twice as long as what
    // shows. The floor keeps the computed content extent bounded; there is no upper limit here.
    const double least = this->*a.virtualMinRatio;
    if (scrollable)
        setPermanent(a.virtualRatio, r > least ? r : least); // NaN gives the minimum
}

void CViewArea::setScrollerSizeX(double v) { setScrollVariable(ScrollerSizeX, v); }
void CViewArea::setScrollerSizeY(double v) { setScrollVariable(ScrollerSizeY, v); }
void CViewArea::setVirtualOffsetX(double v) { setScrollVariable(VirtualOffsetX, v); }
void CViewArea::setVirtualOffsetY(double v) { setScrollVariable(VirtualOffsetY, v); }
void CViewArea::setVirtualRatioX(double r) { setVirtualRatio(AxisX, r); }
void CViewArea::setVirtualRatioY(double r) { setVirtualRatio(AxisY, r); }

// Applies to ratios set from now on; a ratio already stored stays as it is.
void CViewArea::setVirtualMinRatioX(double m) { virtualMinRatioX = minimumRatio(m); }
void CViewArea::setVirtualMinRatioY(double m) { virtualMinRatioY = minimumRatio(m); }

// ---- Spread, clipping rule, visibility ----

void CViewArea::setSpread(float& spread, double v)
{
    // A spread is a plain field that computeRects reads and no formula knows of, so the update has
    // to be asked for by hand.
    spread = static_cast<float>(v);
    system->updateObject(this);
}

void CViewArea::setSpreadBottom(double v) { setSpread(spreadBottom, v); }
void CViewArea::setSpreadLeft(double v) { setSpread(spreadLeft, v); }
void CViewArea::setSpreadRight(double v) { setSpread(spreadRight, v); }
void CViewArea::setSpreadTop(double v) { setSpread(spreadTop, v); }

void CViewArea::setUnclipLevel(int n)
{
    // −2 clips by the root's clip rectangle alone, −1 by the scrollable ancestors, and n ≥ 0
    // passes over the nearest n ancestors and clips by those above them. The flag makes the next
    // update report even if both rectangles come out the same.
    unclipLevel = n;
    unclipChanged = true;
    system->updateObject(this);
}

void CViewArea::setVisibility(bool v)
{
    // updateCumulativeVisibility reads the parent, so the root cannot be hidden this way.
    if (parent == nullptr)
        return;
    visible = v;
    updateCumulativeVisibility();
}

void CViewArea::updateCumulativeVisibility()
{
    // An area shows only if it and all its ancestors do. If the result has not changed, nothing
    // below can have changed either and the walk stops here. The new value is stored before the
    // children are visited because they compute theirs from it.
    const bool now = parent->cumulativeVisibility && visible;
    if (now == cumulativeVisibility)
        return;
    cumulativeVisibility = now;
    for (CViewArea* child : children)
        child->updateCumulativeVisibility();
    // Hidden children are left out of rows, counts and compact sizes, so the parent has to arrange
    // again. Its rearrangeClear also queues the update that reports a hidden area as empty.
    queueParentRearrange();
}

// ---- Inline rows ----

void CViewArea::clearInlineRowVars()
{
    for (const CInlineRowVars& row : inlineRows) {
        system->unregisterVariable(row.length);
        system->unregisterVariable(row.thickness);
    }
    inlineRows.clear();
}

void CViewArea::fillInlineRowVars()
{
    // Rows are ranges of child indexes, valid until the child list changes; adding or removing a
    // child queues a rearrangement that rebuilds them. Children A, B, C with a new row asked for
    // by B give the ranges 0–0 and 1–2. If B is hidden its request passes to C, and the rows are
    // 0–0 and 2–2.
    clearInlineRowVars();
    bool newRowPending = true;
    int first = -1;
    int last = -1;
    for (int i = 0; i < children.getCount(); ++i) {
        const CViewArea* c = children[i];
        if (c->placement != PlacementInline)
            continue;
        // A hidden child's request still starts the next row.
        if (c->newInlineRow)
            newRowPending = true;
        if (!c->cumulativeVisibility)
            continue;
        if (newRowPending) {
            if (first >= 0)
                fillInlineSingleRowVars(first, last);
            first = -1;
            newRowPending = false;
        }
        if (first < 0)
            first = i;
        last = i;
    }
    // The loop closes a row only when the next one begins, so the last row is closed here.
    if (first >= 0)
        fillInlineSingleRowVars(first, last);
}

void CViewArea::fillInlineSingleRowVars(int first, int last)
{
    CInlineRowVars row;
    row.first = first;
    row.last = last;
    row.length = system->registerVariable(this, row.lengthValue);
    row.thickness = system->registerVariable(this, row.thicknessValue);
    const CAxis& along = inlineChildsVertical ? AxisY : AxisX;
    const CAxis& across = inlineChildsVertical ? AxisX : AxisY;

    // The range may also enclose hidden, docked or overlay children, so it is filtered again. Its
    // first and last child do qualify, which gives emitLargest the one candidate it needs at
    // least.
    CArray<const CViewArea*, 256> members;
    for (int i = first; i <= last; ++i) {
        const CViewArea* c = children[i];
        if (c->cumulativeVisibility && c->placement == PlacementInline)
            members.add(c);
    }
    CExpression length;
    Emit l(*system, length);
    // Length is the sum of the outer extents along the row, thickness the largest one across it.
    // Children of 50 × 20 and 30 × 40 with outer borders of 2 all round make a horizontal row of
    // 54 + 34 = 88 by 44. Adding after each child keeps the evaluation stack short however long
    // the row is.
    for (int i = 0; i < members.getCount(); ++i) {
        l.outerExtent(members[i], along.size, along.outerBefore, along.outerAfter);
        if (i > 0)
            l.op(Add);
    }
    CExpression thickness;
    Emit t(*system, thickness);
    emitLargest(t, members.getCount(),
        [&](int i) { t.outerExtent(members[i], across.size, across.outerBefore, across.outerAfter); });
    system->assignExpression(row.length, length);
    system->assignExpression(row.thickness, thickness);
    inlineRows.add(row);
}

bool CViewArea::calculateInlineRowMaxLength(CExpression& out)
{
    out.clear();
    Emit e(*system, out);
    // Without rows the formula is a plain 0, still a valid operand, and the result false tells
    // assignCompactSize to look for a last docked child instead.
    if (inlineRows.isEmpty()) {
        e.num(0.0);
        return false;
    }
    emitLargest(e, inlineRows.getCount(), [&](int i) { e.id(inlineRows[i].length); });
    return true;
}

bool CViewArea::calculateInlineRowsSize(CExpression& out)
{
    out.clear();
    Emit e(*system, out);
    if (inlineRows.isEmpty()) {
        e.num(0.0);
        return false;
    }
    // Rows are stacked across their direction, so their thicknesses add up.
    for (int i = 0; i < inlineRows.getCount(); ++i) {
        e.id(inlineRows[i].thickness);
        if (i > 0)
            e.op(Add);
    }
    return true;
}

// ---- Arrangement ----

void CViewArea::rearrangeChilds()
{
    // The order matters. Row variables come first because the compact sizes and the row offset
    // name them. rearrangeClear must run before anything is placed, as it overwrites positions.
    // The docked children then cut their slices off the available rectangle, and the inline rows
    // get what remains.
    fillInlineRowVars();
    if (automaticCompactSizeX)
        assignCompactSizeX();
    if (automaticCompactSizeY)
        assignCompactSizeY();
    assignChildCount();
    calculateTotalAvailableArea(true);
    rearrangeClear();
    rearrangeNonInlines();
    rearrangeInlineRowOffset();
    rearrangeInlines();
    // The available rectangle has been used up by now. It is built anew without the inner borders,
    // because overlays also cover those.
    calculateTotalAvailableArea(false);
    rearrangeOverlays();
}

void CViewArea::assignCompactSizeX() { assignCompactSize(AxisX); }
void CViewArea::assignCompactSizeY() { assignCompactSize(AxisY); }

void CViewArea::assignCompactSize(const CAxis& a)
{
    if (children.isEmpty()) {
        setPermanent(a.compact, 0.0);
        return;
    }
    // The room a child takes: its natural size for a full-compact child, else its size.
    auto pushRoom = [&a](Emit& e, const CViewArea* c) {
        // A full-compact child's size is derived from this area's compact size, so using it here
        // would make the value depend on itself. Its content plus inner borders is free of that
        // loop.
        if (c->*a.sizeMode == SizeModeFullCompact)
            e.var(c, a.compact).var(c, a.innerBefore).op(Add).var(c, a.innerAfter).op(Add);
        else
            e.var(c, a.size);
        e.var(c, a.outerBefore).op(Add).var(c, a.outerAfter).op(Add);
    };
    // Children in a row stand side by side along it; rows stand side by side across it.
    CExpression main;
    // True when this axis runs along the rows: x for horizontal rows, y for vertical ones. There
    // the longest row counts; on the other axis the rows add up.
    const bool alongRows = a.isX != inlineChildsVertical;
    const bool hasRows = alongRows ? calculateInlineRowMaxLength(main) : calculateInlineRowsSize(main);
    const CViewArea* lastDocked = nullptr;
    // With no inline children, the last visible docked child sits in the space the others leave,
    // so its room is added on both axes. A left child 100 wide followed by a top child 80 wide
    // needs 180: the top child lies beside the left one, and taking the larger of the two would
    // give only 100.
    if (!hasRows)
        for (int i = children.getCount() - 1; i >= 0 && lastDocked == nullptr; --i)
            if (children[i]->cumulativeVisibility && isDocked(children[i]->placement))
                lastDocked = children[i];
    // Docked children that take room along this axis add up; those docked across it only
    // need to fit.
    Emit m(*system, main);
    CArray<const CViewArea*, 64> across;
    for (const CViewArea* c : children) {
        if (!c->cumulativeVisibility)
            continue;
        const EPlacement p = c->placement;
        const bool adds = p == PlacementFull || (a.isX ? isSideways(p) : isUpright(p));
        if (adds || c == lastDocked) {
            pushRoom(m, c);
            m.op(Add);
        }
        // Balanced and percent sizes are derived from the room this area offers. Counting them as
        // content across the docking direction would let the area's size feed back into itself.
        const ESizeMode mode = c->*a.sizeMode;
        if ((a.isX ? isUpright(p) : isSideways(p)) && mode != SizeModeBalanced && mode != SizeModePercent)
            across.add(c);
    }
    CExpression result;
    Emit r(*system, result);
    // Candidate 0 is the sum built above, so there is at least one even if nothing is docked
    // across this axis.
    emitLargest(r, 1 + across.getCount(), [&](int i) {
        if (i == 0)
            r.expr(main);
        else
            pushRoom(r, across[i - 1]);
    });
    assign(a.compact, result);
}

void CViewArea::assignChildCount()
{
    int n = 0;
    // Hidden children give up their share: of three balanced children with one hidden, each of the
    // other two gets half.
    for (const CViewArea* c : children)
        if (c->cumulativeVisibility && isCounted(c->placement))
            ++n;
    setPermanent(ChildCount, n);
}

void CViewArea::calculateTotalAvailableArea(bool withInnerBorders)
{
    // Between the two bounds, both included, positions keep their fractions; at other scales the
    // start is rounded. The extent is left unrounded either way.
    const bool rounded = uiScale < UnroundedScaleLow || uiScale > UnroundedScaleHigh;
    for (const CAxis* a : { &AxisX, &AxisY }) {
        CExpression& position = a->isX ? availableX : availableY;
        CExpression& extent = a->isX ? availableWidth : availableHeight;
        position.clear();
        extent.clear();
        Emit p(*system, position);
        Emit x(*system, extent);
        if (scrollable) {
            // The content rectangle: the visible extent over the ratio, shifted by the offset.
            p.var(this, a->position).var(this, a->virtualOffset).var(this, a->size).var(this, a->scrollerSize)
                .op(Sub).op(Mul).var(this, a->virtualRatio).op(Div).op(Sub);
            x.var(this, a->size).var(this, a->scrollerSize).op(Sub).var(this, a->virtualRatio).op(Div);
        } else {
            p.var(this, a->position);
            x.var(this, a->size);
        }
        // The inner borders lie inside the content rectangle, so in a scrollable area they scroll
        // along with the content.
        if (withInnerBorders) {
            p.var(this, a->innerBefore).op(Add);
            x.var(this, a->innerBefore).op(Sub).var(this, a->innerAfter).op(Sub);
        }
        if (rounded)
            p.op(Round);
    }
}

void CViewArea::rearrangeClear()
{
    static constexpr int Placed[] = { PositionX, PositionY, AvailableX, AvailableY, AvailableSizeX, AvailableSizeY,
        ReferenceSizeX, ReferenceSizeY };
    // Fixes each placing variable at its present value, which drops formulas that still name
    // former neighbours or rows that no longer exist. A child that is not placed again afterwards
    // keeps its last place. Sizes are not in the list because they belong to the size setters.
    for (CViewArea* c : children) {
        for (int index : Placed)
            c->setPermanent(index, c->getValue(index));
        // Hidden children are queued too; that is how updateSingleArea gets to report them as
        // empty.
        system->updateObject(c);
    }
}

// Gives a child two things: the room it is positioned in (available) and the extent its percent
// and balanced sizes are measured against (reference). They differ when siblings share one
// reference while the room shrinks from one to the next.
void CViewArea::placeAvailable(CViewArea* c, const CExpression& x, const CExpression& y, const CExpression& width,
    const CExpression& height, const CExpression& referenceWidth, const CExpression& referenceHeight)
{
    c->assign(AvailableX, x);
    c->assign(AvailableY, y);
    c->assign(AvailableSizeX, width);
    c->assign(AvailableSizeY, height);
    c->assign(ReferenceSizeX, referenceWidth);
    c->assign(ReferenceSizeY, referenceHeight);
}

void CViewArea::rearrangeNonInlines()
{
    CExpression referenceWidth(availableWidth);
    CExpression referenceHeight(availableHeight);
    // Children of one group (same side kind, same size modes) share the reference sizes of its
    // first child, so that balanced children divide one and the same extent.
    bool hasGroup = false;
    bool groupSideways = false;
    ESizeMode groupModeX = SizeModeNone;
    ESizeMode groupModeY = SizeModeNone;
    // Child order is docking order: each child cuts its slice off what the earlier ones left. In
    // 300 × 200, a top child 40 high leaves the next child 300 × 160, starting 40 lower.
    for (CViewArea* c : children) {
        const EPlacement p = c->placement;
        if (!c->cumulativeVisibility || !isDocked(p))
            continue;
        bool refresh = p == PlacementFull;
        // Three balanced left children in 300 each measure against 300 and get 100. Were the
        // reference refreshed for each child, the second would divide the remaining 200 by three
        // and get about 67, and the row would not fill. A change of side kind or size mode starts
        // a new group with what is left then.
        if (p != PlacementFull &&
            (!hasGroup || groupSideways != isSideways(p) || groupModeX != c->sizeModeX || groupModeY != c->sizeModeY)) {
            hasGroup = true;
            groupSideways = isSideways(p);
            groupModeX = c->sizeModeX;
            groupModeY = c->sizeModeY;
            refresh = true;
        }
        if (refresh) {
            referenceWidth = availableWidth;
            referenceHeight = availableHeight;
        }
        placeAvailable(c, availableX, availableY, availableWidth, availableHeight, referenceWidth, referenceHeight);

        // What is left starts from the child's own copies.
        availableX.clear();
        availableY.clear();
        availableWidth.clear();
        availableHeight.clear();
        Emit ax(*system, availableX);
        Emit ay(*system, availableY);
        Emit aw(*system, availableWidth);
        Emit ah(*system, availableHeight);
        // Naming the child's variables instead of extending the previous formula keeps each
        // formula short, however many children are docked.
        ax.var(c, AvailableX);
        ay.var(c, AvailableY);
        aw.var(c, AvailableSizeX);
        ah.var(c, AvailableSizeY);
        // Only a left or top child moves the start of what is left. A right or bottom one just
        // shortens the extent, which happens below for both sides.
        if (p == PlacementLeft)
            ax.outerExtent(c, SizeX, OuterBorderLeft, OuterBorderRight).op(Add);
        if (p == PlacementTop)
            ay.outerExtent(c, SizeY, OuterBorderTop, OuterBorderBottom).op(Add);
        if (isSideways(p))
            aw.outerExtent(c, SizeX, OuterBorderLeft, OuterBorderRight).op(Sub);
        if (isUpright(p))
            ah.outerExtent(c, SizeY, OuterBorderTop, OuterBorderBottom).op(Sub);

        // Alignment works across the docking direction only; a right or bottom child is flush
        // with its side.
        for (const CAxis* a : { &AxisX, &AxisY }) {
            const EPlacement flush = a->isX ? PlacementRight : PlacementBottom;
            const bool aligned = p == PlacementFull || (a->isX ? isUpright(p) : isSideways(p));
            const int8_t alignment = c->*a->alignment;
            CExpression e;
            Emit x(*system, e);
            // A right child 50 wide with borders of 5 and 5 in a room of 300 starting at 0 goes to
            // 5 + (300 − 60) = 245, so it ends at 295 with its border to spare. Centred (alignment
            // 0), the free room is halved: 5 + 240 / 2 = 125. A negative alignment adds nothing
            // and leaves the child at the near side.
            x.var(c, a->available).var(c, a->outerBefore).op(Add);
            if (p == flush)
                x.var(c, a->availableSize).outerExtent(c, a->size, a->outerBefore, a->outerAfter).op(Round).op(Sub)
                    .op(Add);
            else if (aligned && alignment >= 0) {
                x.var(c, a->availableSize).outerExtent(c, a->size, a->outerBefore, a->outerAfter).op(Sub);
                if (alignment == 0)
                    x.op(Half);
                x.op(Add);
            }
            x.op(Round);
            c->assign(a->position, e);
        }
    }
}

void CViewArea::rearrangeInlineRowOffset()
{
    const int8_t alignment = inlineChildsVertical ? inlineAlignmentX : inlineAlignmentY;
    if (inlineRows.isEmpty() || alignment < 0)
        return;
    CExpression& position = inlineChildsVertical ? availableX : availableY;
    const CExpression& extent = inlineChildsVertical ? availableWidth : availableHeight;
    // Shifts all rows as one block by the free room across them: rows of 50 and 30 in 200 start 60
    // further on when centred and 120 when aligned to the far side. The formula is built
    // separately because it reads the very position it replaces.
    CExpression rows;
    calculateInlineRowsSize(rows);
    CExpression e;
    Emit x(*system, e);
    x.expr(position).expr(extent).expr(rows).op(Sub);
    if (alignment == 0)
        x.op(Half).op(Round);
    x.op(Add);
    position = e;
}

void CViewArea::rearrangeInlines()
{
    // Copied before the loop, as the room across shrinks with each row: the children of all rows
    // thus measure percent and balanced sizes against the same extent.
    const CExpression referenceWidth(availableWidth);
    const CExpression referenceHeight(availableHeight);
    const CAxis& along = inlineChildsVertical ? AxisY : AxisX;
    const CAxis& across = inlineChildsVertical ? AxisX : AxisY;
    const CExpression& alongStart = inlineChildsVertical ? availableY : availableX;
    const CExpression& alongExtent = inlineChildsVertical ? availableHeight : availableWidth;
    // References to the area's own available formulas. Changing them after a row is what moves the
    // next row on, since placeAvailable hands the same members to its children.
    CExpression& acrossStart = inlineChildsVertical ? availableX : availableY;
    CExpression& acrossExtent = inlineChildsVertical ? availableWidth : availableHeight;
    const int8_t alongAlignment = inlineChildsVertical ? inlineAlignmentY : inlineAlignmentX;

    for (const CInlineRowVars& row : inlineRows) {
        // The running position along the row, not rounded until a child is placed.
        CExpression running(alongStart);
        // Aligns the row as a whole: a row of 88 in an extent of 300 starts 106 further on when
        // centred, 212 at the far side.
        if (alongAlignment >= 0) {
            Emit r(*system, running);
            r.expr(alongExtent).id(row.length).op(Sub);
            if (alongAlignment == 0)
                r.op(Half);
            r.op(Add);
        }
        CViewArea* lastPlaced = nullptr;
        int placed = 0;
        for (int i = row.first; i <= row.last; ++i) {
            CViewArea* c = children[i];
            if (!c->cumulativeVisibility || c->placement != PlacementInline)
                continue;
            placeAvailable(c, availableX, availableY, availableWidth, availableHeight, referenceWidth,
                referenceHeight);
            CExpression alongPosition;
            Emit(*system, alongPosition).expr(running).var(c, along.outerBefore).op(Add).op(Round);
            c->assign(along.position, alongPosition);

            const int8_t alignment = c->*across.alignment;
            CExpression acrossPosition;
            Emit x(*system, acrossPosition);
            x.expr(acrossStart).var(c, across.outerBefore).op(Add);
            // Aligns the child within the thickness of its row, not within the whole area: in a
            // row 44 thick, a child taking 24 moves by 10 when centred.
            if (alignment >= 0) {
                x.id(row.thickness).outerExtent(c, across.size, across.outerBefore, across.outerAfter).op(Sub);
                if (alignment == 0)
                    x.op(Half);
                x.op(Add);
            }
            x.op(Round);
            c->assign(across.position, acrossPosition);

            // Each position chained to the one before would make a row of n children a chain of n
            // dependencies, and the expression system follows only so many levels: past the first
            // kInlineCheckpoint children the running position restarts from a checkpoint child
            // every kInlineCheckpoint children and is a flat sum in between.
            CExpression next;
            // In a row of 255 the checkpoints are children 32, 64 and so on up to 224. Child 70 is
            // placed from the position of child 64 plus the sizes and borders of 64 to 69, and
            // does not refer to the positions in between.
            if (placed < kInlineCheckpoint || placed % kInlineCheckpoint == 0)
                Emit(*system, next).var(c, along.position).var(c, along.size).op(Add).var(c, along.outerAfter).op(Add);
            else
                Emit(*system, next)
                    .expr(running)
                    .var(c, along.outerBefore)
                    .op(Add)
                    .var(c, along.size)
                    .op(Add)
                    .var(c, along.outerAfter)
                    .op(Add);
            running = next;
            ++placed;
            lastPlaced = c;
        }
        if (lastPlaced != nullptr) {
            // The members can be cleared because the last child's available variables hold the
            // same start and extent. The next row begins one thickness further on with that much
            // less room.
            acrossStart.clear();
            acrossExtent.clear();
            Emit(*system, acrossStart).var(lastPlaced, across.available).id(row.thickness).op(Add);
            Emit(*system, acrossExtent).var(lastPlaced, across.availableSize).id(row.thickness).op(Sub);
        }
    }
}

void CViewArea::rearrangeOverlays()
{
    CExpression rootX, rootY, rootWidth, rootHeight;
    Emit(*system, rootX).var(root, PositionX);
    Emit(*system, rootY).var(root, PositionY);
    Emit(*system, rootWidth).var(root, SizeX);
    Emit(*system, rootHeight).var(root, SizeY);
    // Scrollers are placed in the area's own rectangle and not in the available one, which for a
    // scrollable area is the shifted content; otherwise they would scroll away with it.
    CExpression ownX, ownY, ownWidth, ownHeight;
    Emit(*system, ownX).var(this, PositionX);
    Emit(*system, ownY).var(this, PositionY);
    Emit(*system, ownWidth).var(this, SizeX);
    Emit(*system, ownHeight).var(this, SizeY);

    // position = available + offset along each axis, offset by the outer border or to the far
    // side; written for x and y alike.
    auto placeAt = [this](CViewArea* c, const CAxis& a, bool outerBorder, bool farSide) {
        CExpression e;
        Emit x(*system, e);
        x.var(c, a.available);
        if (outerBorder)
            x.var(c, a.outerBefore).op(Add);
        if (farSide)
            x.var(c, a.availableSize).op(Add).var(c, a.size).op(Sub);
        c->assign(a.position, e);
    };
    for (CViewArea* c : children) {
        if (!c->cumulativeVisibility)
            continue;
        switch (c->placement) {
        case PlacementOverlay:
            placeAvailable(c, availableX, availableY, availableWidth, availableHeight, availableWidth, availableHeight);
            placeAt(c, AxisX, true, false);
            placeAt(c, AxisY, true, false);
            break;
        case PlacementWindowOverlay:
            placeAvailable(c, rootX, rootY, rootWidth, rootHeight, rootWidth, rootHeight);
            placeAt(c, AxisX, true, false);
            placeAt(c, AxisY, true, false);
            break;
        case PlacementMatch:
            placeAvailable(c, rootX, rootY, rootWidth, rootHeight, rootWidth, rootHeight);
            // The formulas follow the target from then on and also replace whatever size was set
            // on the child. Without a target the child keeps the place rearrangeClear fixed for
            // it.
            if (const CViewArea* target = c->matchTarget) {
                for (int index : { PositionX, PositionY, SizeX, SizeY }) {
                    CExpression e;
                    Emit(*system, e).var(target, index);
                    c->assign(index, e);
                }
            }
            break;
        // The bar runs along the bottom edge and stops short of the vertical one: an area 220 wide
        // with a ScrollerSizeX of 20 leaves it 200. The vertical bar mirrors this, and the corner
        // both leave free goes to PlacementScrollerP.
        case PlacementScrollerH: {
            CExpression width;
            Emit(*system, width).var(this, SizeX).var(this, ScrollerSizeX).op(Sub);
            placeAvailable(c, ownX, ownY, width, ownHeight, width, ownHeight);
            placeAt(c, AxisX, false, false);
            placeAt(c, AxisY, false, true);
            break;
        }
        case PlacementScrollerV: {
            CExpression height;
            Emit(*system, height).var(this, SizeY).var(this, ScrollerSizeY).op(Sub);
            placeAvailable(c, ownX, ownY, ownWidth, height, ownWidth, height);
            placeAt(c, AxisX, false, true);
            placeAt(c, AxisY, false, false);
            break;
        }
        case PlacementScrollerP:
            placeAvailable(c, ownX, ownY, ownWidth, ownHeight, ownWidth, ownHeight);
            placeAt(c, AxisX, false, true);
            placeAt(c, AxisY, false, true);
            break;
        default:
            break;
        }
    }
}

// ---- Drain ----

long CViewArea::updateDelayedOperations()
{
    if (long err = doUpdateDelayedOperations())
        return LUMO_ERROR_PASS(err, getFullName());
    return 0;
}

long CViewArea::doUpdateDelayedOperations()
{
    if (system->getRearrangeList() != nullptr && !system->getRearrangeList()->isEmpty()) {
        // Detaching lets areas filed during the drain collect in a fresh list while this one is
        // worked off. The batch belongs to this function from here on. Each area is told which
        // batch it waits in, so that its destructor can take it out.
        CPendingList* batch = system->detachRearrangeList();
        for (int i = 0; i < batch->getCount(); ++i)
            static_cast<CViewArea*>((*batch)[i])->rearrangeBatch = batch;
        while (!batch->isEmpty()) {
            auto* area = static_cast<CViewArea*>(batch->getLast());
            batch->removeLast();
            // Cleared before arranging, so that a request made meanwhile is filed again and not
            // taken for one still waiting.
            area->rearrangeBatch = nullptr;
            area->rearrangeChilds();
        }
        delete batch;
    }

    if (system->getUpdateList() != nullptr && !system->getUpdateList()->isEmpty()) {
        CPendingList* batch = system->detachUpdateList();
        for (int i = 0; i < batch->getCount(); ++i)
            static_cast<CViewArea*>((*batch)[i])->updateBatches.add(batch);
        while (!batch->isEmpty()) {
            // Kept as a bare address: the handler may have destroyed the area, so afterwards it is
            // compared and never followed. Normally updateSingleArea has already taken the area
            // out of the batch.
            void* first = batch->getFirst();
            if (long err = updateSingleArea(static_cast<CViewArea*>(first))) {
                // The areas still waiting have to forget the batch before it is deleted, or their
                // destructors would reach into freed memory.
                for (int i = 0; i < batch->getCount(); ++i)
                    static_cast<CViewArea*>((*batch)[i])->updateBatches.remove(batch);
                delete batch;
                return LUMO_ERROR_PASS(err, getFullName());
            }
            // Progress even should the area have left the batch some other way.
            if (!batch->isEmpty() && batch->getFirst() == first)
                batch->removeFirst();
        }
        delete batch;
        if (system->getUpdateList() != nullptr && !system->getUpdateList()->isEmpty()) {
            // A report may have caused new changes, so everything starts again with the
            // rearrangements. The inner call also handles the compact sizes, hence the return
            // straight after it.
            if (long err = doUpdateDelayedOperations())
                return LUMO_ERROR_PASS(err, getFullName());
            return 0;
        }
    }

    // Compact sizes come last, when no update from the drained list is left waiting. Handlers may
    // set new sizes in response, so the whole drain runs once more afterwards; the recursion ends
    // when the lists stay empty.
    if (system->getRecompactList() != nullptr && !system->getRecompactList()->isEmpty()) {
        CPendingList* batch = system->detachRecompactList();
        for (int i = 0; i < batch->getCount(); ++i)
            static_cast<CViewArea*>((*batch)[i])->recompactBatch = batch;
        while (!batch->isEmpty()) {
            auto* area = static_cast<CViewArea*>(batch->getLast());
            batch->removeLast();
            area->recompactBatch = nullptr;
            const long err = area->handler != nullptr ? area->handler->updateCompactSize() : 0;
            if (err != 0) {
                for (int i = 0; i < batch->getCount(); ++i)
                    static_cast<CViewArea*>((*batch)[i])->recompactBatch = nullptr;
                delete batch;
                return LUMO_ERROR_PASS(err, getFullName());
            }
        }
        delete batch;
        if (long err = doUpdateDelayedOperations())
            return LUMO_ERROR_PASS(err, getFullName());
    }
    return 0;
}

void CViewArea::removeFromUpdateListPtrs()
{
    for (CPendingList* batch : updateBatches)
        batch->remove(this);
    updateBatches.clear();
}

// ---- Rectangles and reports ----

void CViewArea::computeRects(CRectangle& total, CRectangle& clip) const
{
    total = CRectangle(getValue(PositionX), getValue(PositionY), getValue(SizeX), getValue(SizeY));
    clip = total;
    if (scrollable) {
        // For a scrollable area the clip is the visible part without the scrollers, and the total
        // is the whole content. At position 10 with a visible width of 200, a ratio of 0.5 and an
        // offset of 0.25, the total is 400 wide and starts at 10 − 0.25 · 400 = −90, so 100 of it
        // lies hidden to the left.
        clip.width = static_cast<double>(getValue(SizeX)) - getValue(ScrollerSizeX);
        clip.height = static_cast<double>(getValue(SizeY)) - getValue(ScrollerSizeY);
        total.width = clip.width / getValue(VirtualRatioX);
        total.height = clip.height / getValue(VirtualRatioY);
        total.x = getValue(PositionX) - getValue(VirtualOffsetX) * total.width;
        total.y = getValue(PositionY) - getValue(VirtualOffsetY) * total.height;
    }
    // Spread applies to a rectangle that has an extent at all.
    for (CRectangle* r : { &clip, &total }) {
        if (r->width < CRectangle::MinExtent || r->height < CRectangle::MinExtent)
            continue;
        // The start moves out by the left spread and the width grows by both: 4 and 6 turn x 100,
        // width 50 into x 96, width 60. An empty rectangle is skipped above, or the spread alone
        // would make it visible.
        r->x -= spreadLeft;
        r->y -= spreadTop;
        r->width += static_cast<double>(spreadLeft) + spreadRight;
        r->height += static_cast<double>(spreadTop) + spreadBottom;
    }
}

void CViewArea::flagForReport()
{
    // The flag forces a report even when neither rectangle has changed.
    unclipChanged = true;
    system->updateObject(this);
}

long CViewArea::updateSingleArea(CViewArea* area)
{
    // Taken out first, so that a descendant clipped meanwhile does not find this area still
    // waiting and update it a second time.
    area->removeFromUpdateListPtrs();
    if (!area->cumulativeVisibility) {
        // The clip rectangle stays, so that showing the area again always reports.
        area->totalRect = CRectangle();
        if (area->handler != nullptr)
            if (long err = area->handler->handleViewAreaUpdate(CRectangle(), CRectangle()))
                return LUMO_ERROR_PASS(err, getFullName());
        return 0;
    }
    CRectangle total;
    CRectangle clip;
    bool again;
    // The clip walk may have to update a waiting parent first, whose handler can change values
    // this area was computed from. The pass then starts over from fresh rectangles; it comes to
    // rest once no ancestor on the way is waiting.
    do {
        again = false;
        area->computeRects(total, clip);
        if (long err = area->clipByUnclipLevel(clip, again))
            return LUMO_ERROR_PASS(err, getFullName());
    } while (again);
    if (clip != area->clipRect || total != area->totalRect || area->unclipChanged) {
        // Stored before the handler runs, so that whatever it triggers already clips by the new
        // rectangles.
        area->clipRect = clip;
        area->totalRect = total;
        area->unclipChanged = false;
        if (area->handler != nullptr)
            if (long err = area->handler->handleViewAreaUpdate(total, clip))
                return LUMO_ERROR_PASS(err, getFullName());
        system->redrawObject(area);
    }
    return 0;
}

long CViewArea::clipByUnclipLevel(CRectangle& clip, bool& again)
{
    if (unclipLevel == -2) {
        clip.clipBy(root->clipRect);
        return 0;
    }
    if (unclipLevel == -1)
        return clipAreaByScrollableOrRoot(clip, again);
    return clipAreaByParent(clip, unclipLevel, again);
}

// Clips rect, an area of this child, by parentArea: by its inner area (its whole area for an
// overlay) and its clip rectangle, which for a scroller includes the scroller margins.
void CViewArea::clipByParentArea(CRectangle& rect, const CViewArea* p) const
{
    CRectangle visible = p->clipRect;
    // A scrollable parent's clip rectangle leaves out the scroller margins, so they are added back
    // for the scrollers lying in them: a clip of 200 with a scroller size of 20 lets them show up
    // to 220. The parent's total is passed over here because it describes the scrolled content.
    if (scrollerFlag && p->scrollable) {
        visible.width += p->getValue(ScrollerSizeX);
        visible.height += p->getValue(ScrollerSizeY);
    } else {
        CRectangle inner = p->totalRect;
        if (placement != PlacementOverlay) {
            inner.x += p->getValue(InnerBorderLeft);
            inner.y += p->getValue(InnerBorderTop);
            inner.width = inner.width - p->getValue(InnerBorderLeft) - p->getValue(InnerBorderRight);
            inner.height = inner.height - p->getValue(InnerBorderTop) - p->getValue(InnerBorderBottom);
        }
        rect.clipBy(inner);
    }
    rect.clipBy(visible);
}

// The start of a level of either walk: a window overlay is clipped by the root alone and the root
// has nothing above it, so both end the walk (ends); an ancestor still waiting in a list being
// drained clips by its new rectangles, so it is updated first.
long CViewArea::enterClipLevel(CRectangle& rect, bool& again, bool& ends)
{
    // Set before any return, so that an error or a finished walk stops the caller from going
    // further up.
    ends = true;
    if (placement == PlacementWindowOverlay) {
        rect.clipBy(root->clipRect);
        return 0;
    }
    if (parent == nullptr)
        return 0;
    if (!parent->updateBatches.isEmpty()) {
        if (long err = updateSingleArea(parent))
            return LUMO_ERROR_PASS(err, getFullName());
        // The rectangle in hand was computed before the parent changed, so the caller is told to
        // discard this pass and repeat it.
        again = true;
    }
    ends = false;
    return 0;
}

long CViewArea::clipAreaByParent(CRectangle& rect, int level, bool& again)
{
    bool ends;
    if (long err = enterClipLevel(rect, again, ends))
        return err;
    if (ends)
        return 0;
    if (!parent->cumulativeVisibility) {
        if (level <= 0)
            rect = CRectangle();
        return 0;
    }
    if (level <= 0)
        clipByParentArea(rect, parent);
    // The call goes through the parent, so on the next level the parent's own placement and
    // scroller flag decide how it is clipped. A level of 1 passes over the direct parent and
    // starts clipping at the one above; once at 0 it stays there and each further ancestor clips.
    return parent->clipAreaByParent(rect, level > 0 ? level - 1 : level, again);
}

long CViewArea::clipAreaByScrollableOrRoot(CRectangle& rect, bool& again)
{
    bool ends;
    if (long err = enterClipLevel(rect, again, ends))
        return err;
    if (ends || !parent->cumulativeVisibility)
        return 0;
    // An ancestor that does not scroll is passed over, so the area may reach beyond it up to the
    // next scrollable one.
    if (parent->scrollable)
        clipByParentArea(rect, parent);
    return parent->clipAreaByScrollableOrRoot(rect, again);
}

} // namespace lumo
