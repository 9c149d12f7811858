/*
 * Turns the layout attributes of a view into calls on its CViewArea and keeps the state a view
 * derives from its ancestors: z-index, dynamic flag, cumulative opacity and disabled state. An
 * attribute arrives through the table built in registerHandlers, its handler parses the text into
 * a percentage, a scaled number, border sides or a keyword, and the matching area setter takes the
 * result. init() creates the area and links the view to its parent and root, so a parent has to be
 * initialised before its children. Changes of opacity or disabled state run down the child tree
 * and end in redraw requests to the area's system.
 */
#include "CViewBasePlacement.h"

#include "CConsole.h"
#include "CSectorMap.h"
#include "CViewInterface.h"
#include "CWindowSharedData.h"
#include "DoubleEpsilon.h"
#include "ViewHandlers.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CViewBasePlacement")

namespace lumo {

namespace {

// Pairs an attribute name with the forwarder that calls its handler; a new attribute needs one
// more row in registerHandlers.
struct CAttrRow {
    const char* name;
    CAttribute::AttrHandler handler;
};

// Halves go away from zero whatever the current rounding mode: 2.5 gives 3 and -2.5 gives -3.
// Negative borders therefore round as the mirror image of positive ones.
double roundHalfAway(double v)
{
    return std::round(v);
}

} // namespace

// The setters of one axis of the layout area, so that "width" and "height" share their code.
struct CViewBasePlacement::CAxisSetters {
    // Pointers to members, called as (area->*axis.percent)(0.5). Setters that take a double expect
    // a fraction in the percent fields and a scaled length in the manual ones.
    void (CViewArea::*percent)(double);
    void (CViewArea::*balanced)();
    void (CViewArea::*compact)();
    void (CViewArea::*fullCompact)();
    void (CViewArea::*manual)(double);
    void (CViewArea::*minPercent)(double);
    void (CViewArea::*minBalanced)();
    void (CViewArea::*minCompact)();
    void (CViewArea::*minManual)(double);
    void (CViewArea::*maxPercent)(double);
    void (CViewArea::*maxManual)(double);
    // "full-compact" on an inline view first docks it here.
    const char* fullCompactPlacement;
};

namespace {

const CViewBasePlacement::CAxisSetters* axisX();
const CViewBasePlacement::CAxisSetters* axisY();

} // namespace

void CViewBasePlacement::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    using P = CViewBasePlacement;
    using Forward = viewhandlers::Forwarders<LUMO_SOURCE_FILE_NAME>;
    // Built once, on the first call; later calls copy nothing and walk the same rows for the
    // handler table they are given.
    static const CAttrRow rows[] = {
        {"alignment-h", &Forward::attr<P, &P::attrAlignmentH>},
        {"alignment-v", &Forward::attr<P, &P::attrAlignmentV>},
        {"compact-width", &Forward::attr<P, &P::attrCompactWidth>},
        {"compact-height", &Forward::attr<P, &P::attrCompactHeight>},
        {"draw-opacity", &Forward::attr<P, &P::attrDrawOpacity>},
        {"inline-alignment-h", &Forward::attr<P, &P::attrInlineAlignmentH>},
        {"inline-alignment-v", &Forward::attr<P, &P::attrInlineAlignmentV>},
        {"inner-border", &Forward::attr<P, &P::attrInnerBorder>},
        {"is-disabled", &Forward::attr<P, &P::attrIsDisabled>},
        {"is-hidden", &Forward::attr<P, &P::attrIsHidden>},
        {"is-inline-vertical", &Forward::attr<P, &P::attrIsInlineVertical>},
        {"is-new-inline-row", &Forward::attr<P, &P::attrIsNewInlineRow>},
        {"is-visible", &Forward::attr<P, &P::attrIsVisible>},
        {"max-width", &Forward::attr<P, &P::attrMaxWidth>},
        {"max-height", &Forward::attr<P, &P::attrMaxHeight>},
        {"min-ratio-x", &Forward::attr<P, &P::attrMinRatioX>},
        {"min-ratio-y", &Forward::attr<P, &P::attrMinRatioY>},
        {"min-width", &Forward::attr<P, &P::attrMinWidth>},
        {"min-height", &Forward::attr<P, &P::attrMinHeight>},
        {"offset-x", &Forward::attr<P, &P::attrOffsetX>},
        {"offset-y", &Forward::attr<P, &P::attrOffsetY>},
        {"opacity", &Forward::attr<P, &P::attrOpacity>},
        {"outer-border", &Forward::attr<P, &P::attrOuterBorder>},
        {"placement", &Forward::attr<P, &P::attrPlacement>},
        {"ratio-x", &Forward::attr<P, &P::attrRatioX>},
        {"ratio-y", &Forward::attr<P, &P::attrRatioY>},
        {"scroller-width", &Forward::attr<P, &P::attrScrollerWidth>},
        {"scroller-height", &Forward::attr<P, &P::attrScrollerHeight>},
        {"spread", &Forward::attr<P, &P::attrSpread>},
        {"width", &Forward::attr<P, &P::attrWidth>},
        {"height", &Forward::attr<P, &P::attrHeight>},
    };
    for (const CAttrRow& row : rows)
        handlers.regAttribute(CString(row.name), row.handler);
}

// Creates no area. Until init() has run, the area queries give PlacementNone, an empty clip
// rectangle or 0, and the attribute handlers that need an area return without effect.
CViewBasePlacement::CViewBasePlacement() = default;

// The layout area goes before the sector map: a root area's children are gone by now, and the
// map does not refer to areas.
CViewBasePlacement::~CViewBasePlacement()
{
    viewArea.reset();
    dirtyRects.clear();
    sectorMap.reset();
}

// Null when the complete object is not a CViewInterface, so the result can't be taken for granted
// at this level of the hierarchy.
CViewInterface* CViewBasePlacement::asViewInterface()
{
    return dynamic_cast<CViewInterface*>(this);
}

// Returns def when the text can't be read. Callers that must tell a real value from the default
// pass ok; the others may leave it null.
double CViewBasePlacement::readNumber(const CString& text, double def, bool* ok)
{
    bool read = false;
    const double v = text.stof(&read);
    if (ok != nullptr)
        *ok = read;
    return read ? v : def;
}

bool CViewBasePlacement::isPercentage(const CString& text)
{
    // The empty test has to come first, as the index of the last character would be -1 for an
    // empty text.
    return !text.isEmpty() && text[text.getLength() - 1] == '%';
}

// Expects a text that isPercentage has accepted, since it drops the last character unseen. "50%"
// gives 0.5, and a part before the sign that can't be read gives 0. The interface scale plays no
// role in it.
double CViewBasePlacement::convertStringToPercents(const CString& text) const
{
    return readNumber(text.substr(0, text.getLength() - 1), 0.0) / 100.0;
}

// Reads tokens from left to right, each with optional side letters and a number, and later tokens
// replace or add to what earlier ones set. "4 L10 *R2" at scale 1 sets all sides to 4, then left
// to 10, then adds 2 to right: left 10, top 4, right 6, bottom 4.
void CViewBasePlacement::convertStringToBorders(const CString& text, double& left, double& top, double& right,
                                                double& bottom, bool rounded, bool scaled) const
{
    left = top = right = bottom = 0.0;
    CStructArray<CString, 32> tokens;
    text.split(tokens, ' ', true, true);
    for (int t = 0; t < tokens.getCount(); ++t) {
        const CString& token = tokens[t];
        const int length = token.getLength();
        bool additive = false;
        bool l = false, tp = false, r = false, b = false;
        int i = 0;
        // Collects the prefix in any order and case, so "LT5" and "*tb3" both work. The first
        // other character ends it and i then marks the start of the number.
        for (; i < length; ++i) {
            const int c = token[i];
            if (c == '*')
                additive = true;
            else if (c == 'L' || c == 'l')
                l = true;
            else if (c == 'T' || c == 't')
                tp = true;
            else if (c == 'R' || c == 'r')
                r = true;
            else if (c == 'B' || c == 'b')
                b = true;
            else
                break;
        }
        // A token of letters alone has no number and changes no side. Skipping it also keeps
        // token[i] below within the text.
        if (i == length)
            continue;
        if (token[i] == '+')
            ++i;
        // Checks the rest of the token before it is read as a number. On a bad character the whole
        // parse ends, yet the sides set by earlier tokens stay in the outputs and the caller goes
        // on to use them.
        for (int k = i; k < length; ++k) {
            const int c = token[k];
            if (!((c >= '0' && c <= '9') || c == '.' || c == '-')) {
                CConsole::log(getFullName(), "Invalid border syntax: '%s' (2)", text.convertToASCII().getASCIIPtr());
                return;
            }
        }
        double value = readNumber(token.substr(i), 0.0);
        if (!l && !tp && !r && !b)
            l = tp = r = b = true;
        // Scaling comes before rounding so that the result is a whole number: 3 at scale 1.25 is
        // 3.75 and becomes 4. Rounding first would leave 3.75.
        if (scaled)
            value *= uiScale;
        if (rounded)
            value = roundHalfAway(value);
        // An additive token builds on the sides as the earlier tokens of the same text left them,
        // not on the area's present border. All sides start at 0, so a lone "*5" equals "5".
        auto apply = [&](bool on, double& side) {
            if (on)
                side = additive ? side + value : value;
        };
        apply(l, left);
        apply(tp, top);
        apply(r, right);
        apply(b, bottom);
    }
}

// ---- Initialisation ----

long CViewBasePlacement::init()
{
    if (long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    // The cumulative values start at 1, the product for a view with opaque ancestors. The two
    // updates at the end of init() then find a change only if an ancestor is not fully opaque.
    opacity = drawOpacity = cumulativeOpacity = cumulativeDrawOpacity = 1.0;
    setViewAreaDebug(getBoolAttribute(CString("debug")));
    setViewAreaName(getFullName());
    const bool isRoot = getBoolAttribute(CString("is-root-view"));
    cptr<CWindowSharedData*> manager;
    if (long error = findObjectChecked(manager, CString("ui.window-shared-data")))
        return LUMO_ERROR_PASS(error, getFullName());
    uiScale = manager->getVisualScale();
    // Written as a negated comparison so that a NaN scale falls back to 1 as well, along with zero
    // and negative ones.
    if (!(uiScale > 0.0))
        uiScale = 1.0;
    if (isRoot) {
        // Letting go of the former area first means a repeated init() does not build the new area
        // while this view still holds the old one. The sector map and the child branch do the
        // same.
        viewArea = nullptr;
        viewArea = new CViewArea(this, nullptr, false, uiScale);
        // A root is its own rootView and has no parentView. The null parent ends the upward walks
        // for opacity and disabled state.
        rootView = this;
        parentView = nullptr;
        isDecorative = getBoolAttribute(CString("is-decorative"));
        isDynamic = false;
        zIndex = 0;
        sectorMap = nullptr;
        sectorMap = new CSectorMap;
    } else {
        // The cast gives null both for a missing parent and for a parent that is no view, and
        // either is an error. The parent's root, area, dynamic flag and z-index are read below, so
        // they must be set by now.
        parentView = dynamic_cast<CViewBasePlacement*>(getParent());
        if (parentView == nullptr)
            return LUMO_ERROR(0, getFullName(), "@lumostr_CViewBasePlacement_init_NoParentView Unable to locate parent view.");
        rootView = parentView->rootView;
        if (rootView == nullptr)
            return LUMO_ERROR(0, getFullName(), "@lumostr_CViewBasePlacement_init_NoRootView Unable to locate root view.");
        isScrollable = getBoolAttribute(CString("is-scrollable"));
        viewArea = nullptr;
        viewArea = new CViewArea(this, parentView->viewArea.get(), isScrollable, uiScale);
        // A level of 0 means "inherit", so writing 0 is the same as leaving the attribute out. A
        // positive level grows by one per generation, 1 on the parent giving 2 here and 3 on a
        // child; a negative one is handed down unchanged.
        const int unclip = getIntAttribute(CString("unclip-level"));
        if (unclip != 0)
            viewArea->setUnclipLevel(unclip);
        else if (CViewArea* parentArea = parentView->viewArea.get()) {
            const int level = parentArea->getUnclipLevel();
            if (level > 0)
                viewArea->setUnclipLevel(level + 1);
            else if (level < 0)
                viewArea->setUnclipLevel(level);
        }
        isDecorative = getBoolAttribute(CString("is-decorative"));
        // A dynamic parent makes this view dynamic whatever its own "is-dynamic" says, while
        // "is-force-non-dynamic" overrides both. This has to be settled before computeZIndex,
        // which chooses its base and step by it.
        isDynamic = parentView->isDynamic;
        if (!isDynamic)
            isDynamic = getBoolAttribute(CString("is-dynamic"));
        if (getBoolAttribute(CString("is-force-non-dynamic")))
            isDynamic = false;
        computeZIndex();
    }
    updateCumulativeOpacity();
    updateCumulativeDrawOpacity();
    return 0;
}

// Takes one of two forms. An offset, a blank and an object path place the view relative to that
// object: offset 5 and a target at 100 give 105. Otherwise the index is the sum of a base, a step
// for static or dynamic views, the parent's child count and the number in the attribute.
void CViewBasePlacement::computeZIndex()
{
    const CString text = getStringAttribute(CString("z-index"));
    zIndex = -1;
    bool hasValue = false;
    const int blank = text.findInner(" ", 1, 0);
    if (blank >= 0) {
        const CString path = text.substr(blank + 1);
        auto* target = dynamic_cast<CViewBasePlacement*>(findObjectInternal(path));
        if (target != nullptr) {
            // The target's index is read once, here. The target must already have its own index,
            // and a later change of it does not move this view.
            zIndex = target->zIndex + text.substr(0, blank).getInt(0);
            hasValue = true;
        } else {
            // A missing target is logged but does not fail init(); the view gets an index by the
            // general formula below.
            CConsole::log(getFullName(), "Z-index target not found: %s", path.convertToASCII().getASCIIPtr());
        }
    }
    if (hasValue)
        return;
    const char* baseName = isDynamic ? "z-index-dynamic-childs" : "z-index-static-childs";
    int32_t base = parentView->getIntAttribute(CString(baseName));
    // A base of 0 stands for "not given" and falls back to the parent's own index, so 0 can't be
    // asked for as an explicit base.
    if (base == 0)
        base = parentView->zIndex;
    const int32_t step = isDynamic ? DynamicZStep : StaticZStep;
    // The parent's child count at this moment. It grows as siblings are added, so with equal base,
    // step and attribute a view initialised after more siblings gets a higher index.
    const int32_t n = getParent()->getChilds().getCount();
    const int32_t k = text.getInt(0);
    zIndex = base + step + n + k;
    // Direct children of the root count n a second time, multiplied by RootChildZBand. With n at 3
    // the index gains 3 plus three bands, which leaves room between neighbouring root children for
    // the indices of their descendants.
    if (parentView == rootView)
        zIndex += n * RootChildZBand;
}

// ---- States ----

bool CViewBasePlacement::getIsDisabled() const
{
    // Walks up on each call instead of caching, so a view under a disabled ancestor reports
    // disabled although its own flag is false, and nothing has to be refreshed when an ancestor
    // changes.
    for (const CViewBasePlacement* v = this; v != nullptr; v = v->parentView)
        if (v->isDisabled)
            return true;
    return false;
}

long CViewBasePlacement::setIsDisabled(bool disabled)
{
    if (disabled == isDisabled)
        return 0;
    // Set before the event so that commands run by "mouse-exit" already see the new state. The
    // event runs on enabling as well as on disabling.
    isDisabled = disabled;
    if (long error = runEvent(CString("mouse-exit")))
        return LUMO_ERROR_PASS(error, getFullName());
    redrawAll();
    // The children are redrawn too because their getIsDisabled depends on this view's flag.
    redrawAllChilds();
    if (long error = updateCumulativeDisabledState())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Changes nothing at this level: it passes the call down to the child views, and the first error
// ends the walk.
long CViewBasePlacement::updateCumulativeDisabledState()
{
    for (int i = 0; i < childs.getCount(); ++i)
        if (auto* child = dynamic_cast<CViewBasePlacement*>(childs[i].get()))
            if (long error = child->updateCumulativeDisabledState())
                return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Expects a value already within 0 to 1, as attrOpacity clamps it and this method does not. A
// change no larger than DoubleEpsilon causes no redraw.
void CViewBasePlacement::setOpacity(double value)
{
    if (std::fabs(value - opacity) <= DoubleEpsilon)
        return;
    opacity = value;
    updateCumulativeOpacity();
    redrawAll();
    // Children drawn outside this view (unclipped, as a knob's scale labels are) would keep their
    // former look there, cut where this view ends.
    redrawAllChilds();
}

void CViewBasePlacement::setDrawOpacity(double value)
{
    if (std::fabs(value - drawOpacity) <= DoubleEpsilon)
        return;
    drawOpacity = value;
    updateCumulativeDrawOpacity();
    redrawAll();
    redrawAllChilds();
}

// Multiplies the whole chain anew instead of correcting the old product, so a view can come back
// after an ancestor was at 0. Own 0.8 under a parent of 0.5 gives 0.4.
void CViewBasePlacement::updateCumulativeOpacity()
{
    double product = 1.0;
    for (const CViewBasePlacement* v = this; v != nullptr; v = v->parentView)
        product *= v->opacity;
    const bool changed = std::fabs(product - cumulativeOpacity) > DoubleEpsilon;
    cumulativeOpacity = product;
    // An unchanged product leaves the children's products unchanged too, so the subtree can be
    // skipped. This relies on the children having been updated whenever the stored value last
    // moved.
    if (!changed)
        return;
    for (int i = 0; i < childs.getCount(); ++i)
        if (auto* child = dynamic_cast<CViewBasePlacement*>(childs[i].get()))
            child->updateCumulativeOpacity();
}

// Works as updateCumulativeOpacity does, on a separate chain: the two products are kept apart and
// neither enters the other.
void CViewBasePlacement::updateCumulativeDrawOpacity()
{
    double product = 1.0;
    for (const CViewBasePlacement* v = this; v != nullptr; v = v->parentView)
        product *= v->drawOpacity;
    const bool changed = std::fabs(product - cumulativeDrawOpacity) > DoubleEpsilon;
    cumulativeDrawOpacity = product;
    if (!changed)
        return;
    for (int i = 0; i < childs.getCount(); ++i)
        if (auto* child = dynamic_cast<CViewBasePlacement*>(childs[i].get()))
            child->updateCumulativeDrawOpacity();
}

// ---- Redraw requests ----

void CViewBasePlacement::redrawAll()
{
    lastPreparePass = 0;
    // The flag is set even without an area; only the request to the area's system depends on
    // having one.
    isRedrawAll = true;
    if (CViewArea* area = viewArea.get())
        area->getSystem()->redrawObject(area);
}

// Takes a rectangle relative to the view's own origin. Anything narrower or lower than
// MinRedrawExtent is dropped without a request.
void CViewBasePlacement::redrawArea(const CRectangle& rect)
{
    if (rect.width < MinRedrawExtent || rect.height < MinRedrawExtent)
        return;
    if (isRedrawAll && !dirtyRects.isEmpty())
        return;
    lastPreparePass = 0;
    // Moves a copy into the coordinates of the area's total rectangle: with the view at (100, 50),
    // a rectangle at (10, 5) is stored at (110, 55).
    CRectangle moved = rect;
    moved.x += getDrawOriginX();
    moved.y += getDrawOriginY();
    dirtyRects.add(moved);
    if (CViewArea* area = viewArea.get())
        area->getSystem()->redrawObject(area);
}

// Covers the whole subtree but not this view, which is why callers pair it with redrawAll. A child
// that is no CViewBasePlacement is passed over together with everything below it.
void CViewBasePlacement::redrawAllChilds()
{
    for (int i = 0; i < childs.getCount(); ++i)
        if (auto* child = dynamic_cast<CViewBasePlacement*>(childs[i].get())) {
            child->redrawAll();
            child->redrawAllChilds();
        }
}

long CViewBasePlacement::updateDelayedOperations()
{
    if (CViewArea* area = viewArea.get())
        if (long error = area->updateDelayedOperations())
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Queries ----

CViewArea::EPlacement CViewBasePlacement::getPlacement() const
{
    return viewArea ? viewArea->getPlacement() : CViewArea::PlacementNone;
}

const CRectangle& CViewBasePlacement::getClipArea() const
{
    // Static because the method returns a reference and needs something lasting to refer to when
    // there is no area.
    static const CRectangle none;
    return viewArea ? viewArea->getClipRect() : none;
}

double CViewBasePlacement::getDrawOriginX() const
{
    return viewArea ? viewArea->getTotalRect().x : 0.0;
}

double CViewBasePlacement::getDrawOriginY() const
{
    return viewArea ? viewArea->getTotalRect().y : 0.0;
}

double CViewBasePlacement::getDrawSizeX() const
{
    return viewArea ? viewArea->getTotalRect().width : 0.0;
}

double CViewBasePlacement::getDrawSizeY() const
{
    return viewArea ? viewArea->getTotalRect().height : 0.0;
}

CString CViewBasePlacement::getHint() const
{
    // A view without the attribute gives an empty string, the same as one with an empty hint.
    if (const CAttribute* hint = findAttribute(CString("hint"))) {
        CString text;
        hint->getStringConst(text, CString());
        return text;
    }
    return CString();
}

// ---- Attribute handlers ----

namespace {

const CViewBasePlacement::CAxisSetters* axisX()
{
    // The initialisers go by position and must follow the field order of CAxisSetters. Many fields
    // share a signature, so two swapped setters would still compile and would quietly mix up, say,
    // "compact" and "balanced".
    static const CViewBasePlacement::CAxisSetters axis{
        &CViewArea::setSizeXPercent,    &CViewArea::setSizeXBalanced,    &CViewArea::setSizeXCompact,
        &CViewArea::setSizeXFullCompact, &CViewArea::setSizeXManual,     &CViewArea::setMinSizeXPercent,
        &CViewArea::setMinSizeXBalanced, &CViewArea::setMinSizeXCompact, &CViewArea::setMinSizeXManual,
        &CViewArea::setMaxSizeXPercent,  &CViewArea::setMaxSizeXManual,  "top"};
    return &axis;
}

const CViewBasePlacement::CAxisSetters* axisY()
{
    static const CViewBasePlacement::CAxisSetters axis{
        &CViewArea::setSizeYPercent,    &CViewArea::setSizeYBalanced,    &CViewArea::setSizeYCompact,
        &CViewArea::setSizeYFullCompact, &CViewArea::setSizeYManual,     &CViewArea::setMinSizeYPercent,
        &CViewArea::setMinSizeYBalanced, &CViewArea::setMinSizeYCompact, &CViewArea::setMinSizeYManual,
        &CViewArea::setMaxSizeYPercent,  &CViewArea::setMaxSizeYManual,  "left"};
    return &axis;
}

} // namespace

// Sorts the text into keywords, a percentage or a plain length. "full" is the same as "100%",
// "50%" passes 0.5, and a text that can't be read as a number sets a manual size of 0.
long CViewBasePlacement::setSize(const CAttribute& attr, const CAxisSetters& axis)
{
    CViewArea* area = viewArea.get();
    // A view placed by "match" ignores its own width and height. The area's placement at this
    // moment decides, so the order in which the attributes are applied matters.
    if (area == nullptr || area->getPlacement() == CViewArea::PlacementMatch)
        return 0;
    const CString text = attr.getText();
    if (text == "full")
        (area->*axis.percent)(1.0);
    else if (text == "balanced")
        (area->*axis.balanced)();
    else if (text == "compact")
        (area->*axis.compact)();
    else if (text == "full-compact") {
        // Docks before setting the size; if the placement can't be changed, the error returns and
        // the size stays as it was.
        if (getStringAttribute(CString("placement")) == "inline")
            if (long error = setAttribute(CString("placement"), CString(axis.fullCompactPlacement), true))
                return LUMO_ERROR_PASS(error, getFullName());
        (area->*axis.fullCompact)();
    } else if (isPercentage(text))
        (area->*axis.percent)(convertStringToPercents(text));
    else
        (area->*axis.manual)(applyScale(readNumber(text, 0.0)));
    return 0;
}

// Has no "full" or "full-compact", and unlike setSize it also applies to views placed by "match".
long CViewBasePlacement::setMinSize(const CAttribute& attr, const CAxisSetters& axis)
{
    CViewArea* area = viewArea.get();
    if (area == nullptr)
        return 0;
    const CString text = attr.getText();
    if (text == "balanced")
        (area->*axis.minBalanced)();
    else if (text == "compact")
        (area->*axis.minCompact)();
    else if (isPercentage(text))
        (area->*axis.minPercent)(convertStringToPercents(text));
    else
        (area->*axis.minManual)(applyScale(readNumber(text, 0.0)));
    return 0;
}

// Knows no keywords: the text has to be a percentage or a number, and one that can't be read sets
// a maximum of 0.
long CViewBasePlacement::setMaxSize(const CAttribute& attr, const CAxisSetters& axis)
{
    CViewArea* area = viewArea.get();
    if (area == nullptr)
        return 0;
    const CString text = attr.getText();
    if (isPercentage(text))
        (area->*axis.maxPercent)(convertStringToPercents(text));
    else
        (area->*axis.maxManual)(applyScale(readNumber(text, 0.0)));
    return 0;
}

// Shared by the four alignment attributes, which differ in the area setter, the words allowed and
// the message. "bottom" gives 1 when vertical and is an error when not.
long CViewBasePlacement::setAlignment(const CAttribute& attr, void (CViewArea::*set)(int), bool vertical,
                                      const char* message)
{
    const CString text = attr.getText();
    int value;
    if (text == (vertical ? "top" : "left"))
        value = -1;
    else if (text == "center")
        value = 0;
    else if (text == (vertical ? "bottom" : "right"))
        value = 1;
    else
        return LUMO_ERROR(0, getFullName(), CString(message), text);
    // The text is judged before the area is looked at, so a wrong word is reported even for a view
    // without an area.
    if (CViewArea* area = viewArea.get())
        (area->*set)(value);
    return 0;
}

long CViewBasePlacement::attrAlignmentH(CAttribute& attr)
{
    return setAlignment(attr, &CViewArea::setAlignmentX, false,
                        "@lumostr_CViewBasePlacement_attrAlignmentH_InvalidAlignmentH Invalid alignment-h '%1'.");
}

long CViewBasePlacement::attrAlignmentV(CAttribute& attr)
{
    return setAlignment(attr, &CViewArea::setAlignmentY, true,
                        "@lumostr_CViewBasePlacement_attrAlignmentV_InvalidAlignmentV Invalid alignment-v '%1'.");
}

long CViewBasePlacement::attrInlineAlignmentH(CAttribute& attr)
{
    return setAlignment(attr, &CViewArea::setInlineAlignmentX, false,
                        "@lumostr_CViewBasePlacement_attrInlineAlignmentH_InvalidAlignment Invalid inline-alignment-h '%1'.");
}

long CViewBasePlacement::attrInlineAlignmentV(CAttribute& attr)
{
    return setAlignment(attr, &CViewArea::setInlineAlignmentY, true,
                        "@lumostr_CViewBasePlacement_attrInlineAlignmentV_InvalidAlignment Invalid inline-alignment-v '%1'.");
}

long CViewBasePlacement::attrCompactWidth(CAttribute& attr)
{
    const CString text = attr.getText();
    // "auto" calls no setter, so the area keeps the compact size it has.
    if (text != "auto" && viewArea)
        viewArea->setCompactSizeX(applyScale(readNumber(text, 0.0)));
    return 0;
}

long CViewBasePlacement::attrCompactHeight(CAttribute& attr)
{
    const CString text = attr.getText();
    if (text != "auto" && viewArea)
        viewArea->setCompactSizeY(applyScale(readNumber(text, 0.0)));
    return 0;
}

long CViewBasePlacement::attrDrawOpacity(CAttribute& attr)
{
    // Text that can't be read counts as 1 here, whereas attrOpacity below takes it as 0.
    setDrawOpacity(std::clamp(readNumber(attr.getText(), 1.0), 0.0, 1.0));
    return 0;
}

long CViewBasePlacement::attrOpacity(CAttribute& attr)
{
    const CString text = attr.getText();
    // Accepts both notations: "40%" and "0.4" give the same value, and "150%" becomes 1.5 and is
    // then clamped to 1.
    const double value = isPercentage(text) ? convertStringToPercents(text) : readNumber(text, 0.0);
    setOpacity(std::clamp(value, 0.0, 1.0));
    return 0;
}

long CViewBasePlacement::attrInnerBorder(CAttribute& attr)
{
    CViewArea* area = viewArea.get();
    if (area == nullptr)
        return 0;
    double l, t, r, b;
    convertStringToBorders(attr.getText(), l, t, r, b, true, true);
    // Setting the sides in this order keeps left within right while both move.
    if (r > area->getValue(CViewArea::InnerBorderRight) || std::fabs(r - area->getValue(CViewArea::InnerBorderRight)) <= DoubleEpsilon) {
        area->setInnerBorderLeft(l);
        area->setInnerBorderRight(r);
    } else {
        area->setInnerBorderRight(r);
        area->setInnerBorderLeft(l);
    }
    if (b > area->getValue(CViewArea::InnerBorderBottom) || std::fabs(b - area->getValue(CViewArea::InnerBorderBottom)) <= DoubleEpsilon) {
        area->setInnerBorderTop(t);
        area->setInnerBorderBottom(b);
    } else {
        area->setInnerBorderBottom(b);
        area->setInnerBorderTop(t);
    }
    return 0;
}

long CViewBasePlacement::attrOuterBorder(CAttribute& attr)
{
    CViewArea* area = viewArea.get();
    if (area == nullptr)
        return 0;
    double l, t, r, b;
    convertStringToBorders(attr.getText(), l, t, r, b, true, true);
    area->setOuterBorderRight(r);
    area->setOuterBorderBottom(b);
    area->setOuterBorderLeft(l);
    area->setOuterBorderTop(t);
    return 0;
}

long CViewBasePlacement::attrSpread(CAttribute& attr)
{
    CViewArea* area = viewArea.get();
    if (area == nullptr)
        return 0;
    double l, t, r, b;
    // Unlike the two borders, the spread is scaled but not rounded: 1 at scale 1.25 stays 1.25.
    convertStringToBorders(attr.getText(), l, t, r, b, false, true);
    area->setSpreadLeft(l);
    area->setSpreadRight(r);
    area->setSpreadTop(t);
    area->setSpreadBottom(b);
    return 0;
}

long CViewBasePlacement::attrIsDisabled(CAttribute& attr)
{
    if (long error = setIsDisabled(attr.getBool(false)))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CViewBasePlacement::attrIsHidden(CAttribute& attr)
{
    CViewArea* area = viewArea.get();
    if (area == nullptr)
        return 0;
    const bool hidden = attr.getBool(false);
    // Stops when the area is already in the wanted state, so repeating the attribute neither
    // clears the snapshot nor runs the visibility update again.
    if (hidden == !area->isVisible())
        return 0;
    // Runs before the visibility changes, with the rectangle the view still occupies. It applies
    // on hiding alone, and not to dynamic views.
    if (hidden && !isDynamic && rootView != nullptr && rootView->sectorMap)
        rootView->sectorMap->clearSnapshot(area->getTotalRect(), asViewInterface());
    area->setVisibility(!hidden);
    // A weak hide still switches the area's visibility but leaves out handleVisibilityUpdate, in
    // both directions.
    if (getBoolAttribute(CString("is-weak-hide")))
        return 0;
    if (long error = handleVisibilityUpdate())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CViewBasePlacement::attrIsVisible(CAttribute& attr)
{
    // Hands the inverse on as "is-hidden", true becoming 0 and false 1, so that both attributes go
    // through the steps of attrIsHidden.
    if (long error = setAttribute(CString("is-hidden"), attr.getBool(false) ? 0 : 1, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CViewBasePlacement::attrIsInlineVertical(CAttribute& attr)
{
    if (viewArea)
        viewArea->setInlineChildsVertical(attr.getBool(false));
    return 0;
}

long CViewBasePlacement::attrIsNewInlineRow(CAttribute& attr)
{
    if (viewArea)
        viewArea->setNewInlineRow(attr.getBool(false));
    return 0;
}

long CViewBasePlacement::attrMaxWidth(CAttribute& attr)
{
    return setMaxSize(attr, *axisX());
}

long CViewBasePlacement::attrMaxHeight(CAttribute& attr)
{
    return setMaxSize(attr, *axisY());
}

long CViewBasePlacement::attrMinWidth(CAttribute& attr)
{
    return setMinSize(attr, *axisX());
}

long CViewBasePlacement::attrMinHeight(CAttribute& attr)
{
    return setMinSize(attr, *axisY());
}

long CViewBasePlacement::attrWidth(CAttribute& attr)
{
    return setSize(attr, *axisX());
}

long CViewBasePlacement::attrHeight(CAttribute& attr)
{
    return setSize(attr, *axisY());
}

long CViewBasePlacement::attrMinRatioX(CAttribute& attr)
{
    if (viewArea)
        viewArea->setVirtualMinRatioX(attr.getDouble(CViewArea::MinVirtualRatio));
    return 0;
}

long CViewBasePlacement::attrMinRatioY(CAttribute& attr)
{
    if (viewArea)
        viewArea->setVirtualMinRatioY(attr.getDouble(CViewArea::MinVirtualRatio));
    return 0;
}

long CViewBasePlacement::attrOffsetX(CAttribute& attr)
{
    // Passed on as given, without applyScale; the scroller sizes below are lengths and do get
    // scaled.
    if (viewArea)
        viewArea->setVirtualOffsetX(attr.getDouble(0.0));
    return 0;
}

long CViewBasePlacement::attrOffsetY(CAttribute& attr)
{
    if (viewArea)
        viewArea->setVirtualOffsetY(attr.getDouble(0.0));
    return 0;
}

long CViewBasePlacement::attrRatioX(CAttribute& attr)
{
    // The number itself, not its four-decimal text: the ratio of a long list's visible part is
    // a few ten-thousandths, and a rounded one would make its content taller or shorter than
    // the text, leaving its last rows out of reach.
    if (viewArea)
        viewArea->setVirtualRatioX(attr.getDouble(1.0));
    return 0;
}

long CViewBasePlacement::attrRatioY(CAttribute& attr)
{
    // The number itself, not its four-decimal text: the ratio of a long list's visible part is
    // a few ten-thousandths, and a rounded one would make its content taller or shorter than
    // the text, leaving its last rows out of reach.
    if (viewArea)
        viewArea->setVirtualRatioY(attr.getDouble(1.0));
    return 0;
}

long CViewBasePlacement::attrScrollerWidth(CAttribute& attr)
{
    if (viewArea)
        viewArea->setScrollerSizeX(applyScale(attr.getDouble(0.0)));
    return 0;
}

long CViewBasePlacement::attrScrollerHeight(CAttribute& attr)
{
    if (viewArea)
        viewArea->setScrollerSizeY(applyScale(attr.getDouble(0.0)));
    return 0;
}

long CViewBasePlacement::attrPlacement(CAttribute& attr)
{
    // A root has no parent to be placed in, so the attribute has no effect there and even an
    // unknown word is not reported.
    if (parentView == nullptr || !viewArea)
        return 0;
    // The position in this list plus one is the EPlacement value, so the order must follow that
    // enum: "inline" gives 1 and "match", the ninth, gives 9. A new name also needs a higher loop
    // limit below.
    static const char* const names[] = {"inline",         "full",    "top",   "bottom",     "left",       "right",
                                        "overlay", "window-overlay", "match", "scroller-h", "scroller-v", "scroller-p"};
    const CString text = attr.getText();
    int code = 0;
    for (int i = 0; i < 12; ++i)
        if (text == names[i])
            code = i + 1;
    if (code == 0)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CViewBasePlacement_attrPlacement_InvalidPlacement Invalid placement '%1'.", text);
    if (code == CViewArea::PlacementMatch) {
        // "placement-match" is read at this point, so it must be in place before "placement" is
        // applied, and the target must already have its area. On an error the former placement
        // stays in force.
        const CString path = getStringAttribute(CString("placement-match"));
        auto* target = dynamic_cast<CViewBasePlacement*>(findObjectInternal(path));
        if (target == nullptr || !target->viewArea)
            return LUMO_ERROR(0, getFullName(), "@lumostr_CViewBasePlacement_attrPlacement_InvalidMatch Invalid match '%1'.",
                              path);
        // The target is set before the placement, so the area never switches to "match" without
        // one from this handler.
        viewArea->setMatchTarget(target->viewArea.get());
    }
    viewArea->setPlacement(static_cast<CViewArea::EPlacement>(code));
    return 0;
}

} // namespace lumo
