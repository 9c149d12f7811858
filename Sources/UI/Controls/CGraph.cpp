/*
 * Holds the control side of the graph: it binds the objects the curves depend on, tracks which
 * bands are selected and runs the fade between selections. Attribute changes and events don't
 * build curves themselves; where a rebuild is needed they set isAreaDirty or isCurvesDirty and
 * leave the work to prepareDraw. Selection changes end in handleAttrCurrentGraph, which updates
 * the current and previous lists and restarts the fade that onFadeTimer then advances. Events
 * arrive under the names passed second to listen, so those must match the names in
 * registerHandlers.
 */
#include "CGraph.h"

#include "CParamGroupSelector.h"
#include "CViewColors.h"
#include "EventParams.h"
#include "ViewHandlers.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/Controls/CGraph")

namespace lumo {

namespace {

// Stores value and tells whether it differed, so that setting an attribute to the value it already
// has costs no rebuild.
template <class T>
bool storeChanged(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

CObject* CGraph::create()
{
    return new CGraph;
}

void CGraph::registerHandlers(CObjectHandlers& handlers)
{
    using Forward = viewhandlers::Forwarders<LUMO_SOURCE_FILE_NAME>;
    CView::registerHandlers(handlers);
    handlers.regAttribute(CString("current-alt-filter"), &Forward::attr<CGraph, &CGraph::attrCurrentAltFilter>);
    handlers.regAttribute(CString("current-alt-group"), &Forward::attr<CGraph, &CGraph::attrCurrentAltGroup>);
    handlers.regAttribute(CString("current-graph"), &Forward::attr<CGraph, &CGraph::attrCurrentGraph>);
    handlers.regAttribute(CString("is-glued-mode"), &Forward::attr<CGraph, &CGraph::attrIsGluedMode>);
    handlers.regAttribute(CString("is-show-all-graphs"), &Forward::attr<CGraph, &CGraph::attrIsShowAllGraphs>);
    handlers.regAttribute(CString("summary-alt-group"), &Forward::attr<CGraph, &CGraph::attrSummaryAltGroup>);
    handlers.regEvent(CString("band-mode-changed"), &Forward::params<CGraph, &CGraph::onBandModeChanged>);
    handlers.regEvent(CString("colorized-bands-enable-changed"), &Forward::plain<CGraph, &CGraph::onColorizedBandsEnableChanged>);
    handlers.regEvent(CString("fade-timer"), &Forward::plain<CGraph, &CGraph::onFadeTimer>);
    handlers.regEvent(CString("filter-response-change"), &Forward::plain<CGraph, &CGraph::onFilterResponseChange>);
    handlers.regEvent(CString("group-change"), &Forward::plain<CGraph, &CGraph::onGroupChange>);
    handlers.regEvent(CString("min-max-freq-update"), &Forward::plain<CGraph, &CGraph::onMinMaxFreqUpdate>);
    handlers.regEvent(CString("min-max-gain-update"), &Forward::plain<CGraph, &CGraph::onMinMaxGainUpdate>);
}

CGraph::CGraph() = default;

CGraph::~CGraph()
{
    surface.reset();
    fadeTimer.reset();
    minMaxFreq.reset();
    minMaxGain.reset();
    response.reset();
    responseAltCurrent.reset();
    responseAltSummary.reset();
    zeroLevelRuler.reset();
}

long CGraph::init()
{
    if (long error = CView::init())
        return LUMO_ERROR_PASS(error, getFullName());
    surface.bindByAttr(this, CString("control-surface"), CString(), nullptr);
    surface.listen(CString("band-mode-changed"), CString("band-mode-changed"));
    surface.listen(CString("colorized-bands-enable-changed"), CString("colorized-bands-enable-changed"));
    brushSizeCurrent = getDoubleAttribute(CString("brush-size-current"));
    brushSizeSummary = getDoubleAttribute(CString("brush-size-summary"));
    brushSizeWeighted = getDoubleAttribute(CString("brush-size-weighted"));
    // Read only when present, so that a missing attribute leaves the default opacity of 1.0 in
    // place.
    if (findAttribute(CString("colorized-bands-opacity")) != nullptr)
        colorizedOpacity = getDoubleAttribute(CString("colorized-bands-opacity"));
    colorizedDamping = getDoubleAttribute(CString("colorized-bands-opacity-damping"));
    modifierColorName = getStringAttribute(CString("colorized-bands-color-modifier"));
    fadeTime = getDoubleAttribute(CString("fade-time"));
    isUseWeights = getBoolAttribute(CString("is-use-weights"));
    const double now = getTime();
    // Both clocks start now, so a selection made within GroupChangeQuietTime of init shows at once
    // instead of fading in.
    fadeStart = now;
    groupChangeTime = now;
    cptr<CParamGroupSelector*> selector;
    if (long error = findObjectByAttr(selector, CString("group-selector"), true))
        return LUMO_ERROR_PASS(error, getFullName());
    // The selector is optional; without one no group-change event is requested and the selection
    // is kept until the attribute changes.
    if (selector.get() != nullptr)
        listenObject(selector->getFullName(), CString("group-change"), CString("group-change"));
    response.bindRequired(this, CString(), CString(), nullptr, CString("filter-response"));
    responseAltCurrent.bindByAttr(this, CString("filter-response-alt-current"), CString(), nullptr);
    responseAltSummary.bindByAttr(this, CString("filter-response-alt-summary"), CString(), nullptr);
    zeroLevelRuler.bindByAttr(this, CString("zero-level-ruler"), CString(), nullptr);
    isEmptyShown = getBoolAttribute(CString("is-empty-filter-response-shown"));
    if (colors != nullptr)
        for (int kind = 0; kind < KindCount; ++kind)
            colors->setColor(kind, getStringAttribute(CString(ColorAttributes[kind])));
    return 0;
}

long CGraph::initChilds()
{
    if (long error = CView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    fadeTimer.bindByAttr(this, CString("fade-timer"), CString(), nullptr);
    fadeTimer.listen(CString("tick"), CString("fade-timer"));
    minMaxFreq.bindByAttr(this, CString("min-max-freq"), CString(), nullptr);
    minMaxFreq.listen(CString("min-max-update"), CString("min-max-freq-update"));
    minMaxGain.bindByAttr(this, CString("min-max-gain"), CString(), nullptr);
    minMaxGain.listen(CString("min-max-update"), CString("min-max-gain-update"));
    // One handler serves the three evaluators, since updateGraphs rebuilds the whole list
    // whichever of them changed.
    for (CTarget<CFilterResponse*>* evaluator : {&response, &responseAltCurrent, &responseAltSummary})
        evaluator->listen(CString("update"), CString("filter-response-change"));
    return 0;
}

long CGraph::handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip)
{
    if (long error = CView::handleViewAreaUpdate(total, clip))
        return LUMO_ERROR_PASS(error, getFullName());
    // The evaluators are given the new span later, in updateArea, so several area updates before a
    // frame cost one recalculation.
    isAreaDirty = true;
    return 0;
}

void CGraph::markCurvesDirty()
{
    isCurvesDirty = true;
    redrawAll();
}

// ---- Dynamic attributes ----

long CGraph::attrCurrentAltFilter(CAttribute& attr)
{
    // A missing value reads as -1, for which updateGraphs adds no curve from the alternative
    // evaluator.
    if (storeChanged(currentAltFilter, attr.getInt(-1)))
        markCurvesDirty();
    return 0;
}

long CGraph::attrCurrentAltGroup(CAttribute& attr)
{
    if (storeChanged(currentAltGroup, attr.getInt(-1)))
        markCurvesDirty();
    return 0;
}

long CGraph::attrSummaryAltGroup(CAttribute& attr)
{
    if (storeChanged(summaryAltGroup, attr.getInt(-1)))
        markCurvesDirty();
    return 0;
}

long CGraph::attrIsGluedMode(CAttribute& attr)
{
    if (storeChanged(isGluedMode, attr.getBool(false)))
        markCurvesDirty();
    return 0;
}

long CGraph::attrIsShowAllGraphs(CAttribute& attr)
{
    if (storeChanged(isShowAllGraphs, attr.getBool(false)))
        markCurvesDirty();
    return 0;
}

long CGraph::attrCurrentGraph(CAttribute& attr)
{
    // No storeChanged here: with colorized bands the surface may report other selected points for
    // the same index, so handleAttrCurrentGraph decides for itself whether anything changed.
    handleAttrCurrentGraph(attr.getInt(-1));
    return 0;
}

// ---- Selection and fade ----

void CGraph::handleAttrCurrentGraph(int graph)
{
    // previousGraph moves only on a real change; a repeated index would otherwise overwrite it and
    // drop the former band's weighted curve in the middle of its fade.
    if (graph != currentGraph) {
        previousGraph = currentGraph;
        currentGraph = graph;
    }
    CControlSurfaceExtern* extern_ = surface.get();
    if (extern_ != nullptr && extern_->getIsColorizedBandsEnable()) {
        // With colorized bands the surface fills both lists and may select several bands. When it
        // returns false the running fade is left untouched.
        if (!extern_->getSelectedPointIndices(currentGraph, currentList, previousList))
            return;
    } else {
        // Without colorized bands the list holds the one current index. Going from band 2 to band
        // 5 leaves [2] in previousList and [5] in currentList; setting 5 again returns here and
        // doesn't restart the fade.
        if (currentList.getCount() == 1 && currentList[0] == currentGraph)
            return;
        previousList = currentList;
        currentList.clear();
        currentList.add(currentGraph);
    }
    markCurvesDirty();
    const double now = getTime();
    fadeStart = now;
    // After a group change the former bands belong to another group, so the new selection appears
    // complete, with nothing to fade out.
    if (now - groupChangeTime < GroupChangeQuietTime) {
        fade = 1.0;
        isFading = false;
    } else {
        fade = 0.0;
        isFading = true;
    }
}

double CGraph::getCurveOpacity(const CGraphStruct& curve) const
{
    // At fade = 0.25 a band that is being deselected, going from 1 to 0, has opacity 0.75, and the
    // band replacing it 0.25.
    return (1.0 - fade) * curve.previousOpacity + fade * curve.currentOpacity;
}

long CGraph::onFadeTimer()
{
    if (!isFading)
        return 0;
    const double now = getTime();
    // A fade time of zero would divide by zero below, so it counts as a finished fade.
    if (std::fabs(fadeTime) <= Epsilon)
        fade = 1.0;
    else
        fade = std::clamp((now - fadeStart) / fadeTime, 0.0, 1.0);
    redrawAll();
    // The curve list isn't rebuilt here. Curves of the former selection may stay in it until the
    // next rebuild, but at fade = 1 their opacity is currentOpacity, and draw skips them where
    // that is 0.
    if (now - fadeStart > fadeTime) {
        fade = 1.0;
        isFading = false;
        previousGraph = -1;
        previousList.clear();
    }
    return 0;
}

int CGraph::ownCurrentGraph() const
{
    // Tested for presence first, because 0 is a valid band index and must not stand for an unset
    // attribute.
    return findAttribute(CString("current-graph")) != nullptr ? getIntAttribute(CString("current-graph")) : -1;
}

long CGraph::onGroupChange()
{
    // Clearing the lists first keeps the unchanged-index test in handleAttrCurrentGraph from
    // returning early when the new group has the same index selected. groupChangeTime must also be
    // set before that call, which reads it to skip the fade.
    currentGraph = -1;
    previousGraph = -1;
    currentList.clear();
    previousList.clear();
    groupChangeTime = getTime();
    handleAttrCurrentGraph(ownCurrentGraph());
    return 0;
}

long CGraph::onColorizedBandsEnableChanged()
{
    // The source of the lists switches between the surface and the single current index, so the
    // selection is taken again.
    handleAttrCurrentGraph(ownCurrentGraph());
    return 0;
}

long CGraph::onBandModeChanged(CAttributeMap& params)
{
    const int index = paramIntFromText(params, "index", -1);
    CFilterResponse* main = response.get();
    if (main == nullptr)
        return 0;
    if (CFilterResponse::CFilterPlot* plot = main->getPlotRecord(index)) {
        // Moves the plot's last activity time ahead of where it was: with an inactive timeout of 2
        // seconds it gains 2.2. The weight goes to full at the same time.
        plot->lastTime += BandModeHoldFactor * main->getInactiveTimeout();
        plot->weight = 1.0;
    }
    return 0;
}

long CGraph::onFilterResponseChange()
{
    markCurvesDirty();
    return 0;
}

long CGraph::onMinMaxGainUpdate()
{
    // The gain range affects just the step from values to y in updateSingleGraph, so the
    // evaluators' visible span stays as it is.
    markCurvesDirty();
    return 0;
}

long CGraph::onMinMaxFreqUpdate()
{
    // Marks the area and not the curves, because the evaluators need the new frequency span first;
    // updateArea then marks the curves dirty itself.
    isAreaDirty = true;
    redrawAll();
    return 0;
}

} // namespace lumo
