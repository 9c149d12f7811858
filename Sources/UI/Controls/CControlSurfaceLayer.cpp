/*
 * Keeps one layer record of the parent surface in step with this object's attributes and param
 * children. init has to run first: it finds the surface and obtains the layer index, and until
 * then record() answers null and the surface calls are skipped. Attribute handlers go one of two
 * ways: some write straight to the surface or the record, others change a field used for building
 * points and go through storeAndRebuild to rebuildPoints. That method makes the whole point list
 * afresh and hands it to the surface. Param reports come in through updateParamState, where the
 * count param also sets the number of points.
 */
#include "CControlSurfaceLayer.h"

#include "CControlSurface.h"
#include "CUIParam.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CControlSurfaceLayer")

namespace lumo {

namespace {

using ControlSurfaceLayerStruct = CControlSurfaceStructs::CCSLayerStruct;

// The record slot of each param child name, matched exactly in this order.
struct ControlSurfaceParamSlot {
    const char* name;
    // A pointer to member lets one table serve both registerParam, which fills a slot, and
    // removeChild, which empties it.
    CUIParam* ControlSurfaceLayerStruct::*slot;
};

constexpr ControlSurfaceParamSlot ControlSurfaceParamSlots[] = {
    {"ui-param-xy", &ControlSurfaceLayerStruct::paramXY},
    {"ui-param-x", &ControlSurfaceLayerStruct::paramX},
    {"ui-param-y", &ControlSurfaceLayerStruct::paramY},
    {"ui-param-bw", &ControlSurfaceLayerStruct::paramBW},
    {"ui-param-dyn", &ControlSurfaceLayerStruct::paramDyn},
    {"ui-param-filter-mode", &ControlSurfaceLayerStruct::paramFilterMode},
    {"ui-param-prev-filter-mode", &ControlSurfaceLayerStruct::paramPrevFilterMode},
    {"ui-param-count", &ControlSurfaceLayerStruct::paramCount},
    {"ui-param-sel", &ControlSurfaceLayerStruct::paramSel},
    {"ui-param-hover", &ControlSurfaceLayerStruct::paramHover},
    {"ui-param-reset", &ControlSurfaceLayerStruct::paramReset},
    {"ui-param-freeform-drawing", &ControlSurfaceLayerStruct::paramFreeformDrawing},
    {"ui-param-hide-points", &ControlSurfaceLayerStruct::paramHidePoints},
};

// Each forwarder adds a position line of its own, without the object's name.
template <long (CControlSurfaceLayer::*Member)(CAttribute&)>
long controlSurfaceLayerForward(CObject* object, CAttribute& attr, int line)
{
    // The cast is unchecked, so these handlers may be registered only for objects that really are
    // a CControlSurfaceLayer.
    if (const long error = (static_cast<CControlSurfaceLayer*>(object)->*Member)(attr))
        return createErrorCode(error, LUMO_SOURCE_FILE_NAME, line, CString());
    return 0;
}

} // namespace

// __LINE__ takes the line on which the macro is used, so each attribute reports a line of its own;
// two uses on one line would give the same position. The generated functions are static so that
// they can be registered as plain function pointers, and the call through the member pointer still
// reaches an override, because the members are virtual.
#define LUMO_CS_LAYER_FORWARDER(Name)                                                                                  \
    long CControlSurfaceLayer::_##Name(CObject* object, CAttribute& attr)                                              \
    {                                                                                                                  \
        return controlSurfaceLayerForward<&CControlSurfaceLayer::Name>(object, attr, __LINE__);                        \
    }

LUMO_CS_LAYER_FORWARDER(attrBasePointNum)
LUMO_CS_LAYER_FORWARDER(attrColor)
LUMO_CS_LAYER_FORWARDER(attrColorSwatch)
LUMO_CS_LAYER_FORWARDER(attrFreeformDrawingDistanceThreshold)
LUMO_CS_LAYER_FORWARDER(attrFreeformDrawingPointCount)
LUMO_CS_LAYER_FORWARDER(attrIsBalanced)
LUMO_CS_LAYER_FORWARDER(attrIsDragSegments)
LUMO_CS_LAYER_FORWARDER(attrIsEditable)
LUMO_CS_LAYER_FORWARDER(attrIsFixedX)
LUMO_CS_LAYER_FORWARDER(attrIsFixedY)
LUMO_CS_LAYER_FORWARDER(attrIsSorted)
LUMO_CS_LAYER_FORWARDER(attrIsVertical)
LUMO_CS_LAYER_FORWARDER(attrIsHidden)
LUMO_CS_LAYER_FORWARDER(attrLinkedLayer)
LUMO_CS_LAYER_FORWARDER(attrKind)
LUMO_CS_LAYER_FORWARDER(attrMinDistance)
LUMO_CS_LAYER_FORWARDER(attrMinMaxX)
LUMO_CS_LAYER_FORWARDER(attrMinMaxY)
LUMO_CS_LAYER_FORWARDER(attrMinMaxYAlt)

#undef LUMO_CS_LAYER_FORWARDER

CObject* CControlSurfaceLayer::create()
{
    return new CControlSurfaceLayer;
}

// "point-count" and "filter-mode-value-list" get no handler here: rebuildPoints and init read them
// by name when they need them.
void CControlSurfaceLayer::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regAttribute(CString("base-point-num"), &_attrBasePointNum);
    handlers.regAttribute(CString("color"), &_attrColor);
    handlers.regAttribute(CString("color-swatch"), &_attrColorSwatch);
    handlers.regAttribute(CString("freeform-drawing-distance-threshold"), &_attrFreeformDrawingDistanceThreshold);
    handlers.regAttribute(CString("freeform-drawing-point-count"), &_attrFreeformDrawingPointCount);
    handlers.regAttribute(CString("is-balanced"), &_attrIsBalanced);
    handlers.regAttribute(CString("is-drag-segments"), &_attrIsDragSegments);
    handlers.regAttribute(CString("is-editable"), &_attrIsEditable);
    handlers.regAttribute(CString("is-fixed-x"), &_attrIsFixedX);
    handlers.regAttribute(CString("is-fixed-y"), &_attrIsFixedY);
    handlers.regAttribute(CString("is-hidden"), &_attrIsHidden);
    handlers.regAttribute(CString("is-sorted"), &_attrIsSorted);
    handlers.regAttribute(CString("is-vertical"), &_attrIsVertical);
    handlers.regAttribute(CString("linked-layer"), &_attrLinkedLayer);
    handlers.regAttribute(CString("kind"), &_attrKind);
    handlers.regAttribute(CString("min-distance"), &_attrMinDistance);
    handlers.regAttribute(CString("min-max-x"), &_attrMinMaxX);
    handlers.regAttribute(CString("min-max-y"), &_attrMinMaxY);
    handlers.regAttribute(CString("min-max-y-alt"), &_attrMinMaxYAlt);
}

CControlSurfaceLayer::CControlSurfaceLayer() = default;
CControlSurfaceLayer::~CControlSurfaceLayer() = default;

// Asks the surface at each call and keeps no pointer to the record. Until init has set the surface
// the answer is null, so handlers that can run earlier must test it.
ControlSurfaceLayerStruct* CControlSurfaceLayer::record() const
{
    return surface != nullptr ? surface->getLayer(layerIndex) : nullptr;
}

// Joins the layer to its surface. The order matters: the base class first, then the parent, then
// addLayer, whose index every later call to the surface passes along. A layer without a fitting
// parent fails here and gets no index.
long CControlSurfaceLayer::init()
{
    if (long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    cptr<CControlSurface*> parent;
    if (long error = findObjectChecked(parent, CString("^")))
        return LUMO_ERROR_PASS(error, getFullName());
    surface = parent.get();
    layerIndex = surface->addLayer(getName());
    // A description's "false" never reaches the handler (the loader drops it), so the record
    // starts from what the attribute says now: absent or "false" both mean shown.
    record()->isVisible = !getBoolAttribute(CString("is-hidden"));
    // The path is turned into a full object name here and only the name is stored; an empty path
    // leaves the record's name as it is.
    const CString& listPath = getStringAttribute(CString("filter-mode-value-list"));
    if (!listPath.isEmpty())
        record()->filterModeValueListName = buildObjectName(listPath);
    return 0;
}

// The rebuild has to follow the base call, because in child mode rebuildPoints walks the children
// to count and read them. It is also the first build from the attributes, since storeAndRebuild
// holds back before this stage.
long CControlSurfaceLayer::initChilds()
{
    if (long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = rebuildPoints())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Clears what points to the child before the base class takes it out, so neither countParam nor a
// record slot is left pointing at a child that has gone. The loop does not stop at a match, so a
// param held in more than one slot would leave them all.
void CControlSurfaceLayer::removeChild(CObject* child)
{
    if (child == countParam)
        countParam = nullptr;
    if (ControlSurfaceLayerStruct* layer = record())
        for (const ControlSurfaceParamSlot& entry : ControlSurfaceParamSlots)
            if (layer->*entry.slot == child)
                layer->*entry.slot = nullptr;
    CObject::removeChild(child);
}

// Files the param under the slot its name stands for. A second param of the same name replaces the
// first, and a name that is not in the table is ignored without an error. Nothing is filed before
// init, when there is no record.
void CControlSurfaceLayer::registerParam(CUIParam* param)
{
    ControlSurfaceLayerStruct* layer = record();
    if (layer == nullptr || param == nullptr)
        return;
    const CString name = param->getName();
    for (const ControlSurfaceParamSlot& entry : ControlSurfaceParamSlots)
        if (name == entry.name) {
            layer->*entry.slot = param;
            // The count param is held here too, so that updateParamState can recognise it by a
            // plain pointer comparison.
            if (entry.slot == &ControlSurfaceLayerStruct::paramCount)
                countParam = param;
            return;
        }
}

void CControlSurfaceLayer::activateParam(CUIParam* param)
{
    if (surface != nullptr)
        surface->activateParam(layerIndex, param);
}

void CControlSurfaceLayer::deactivateParam(CUIParam* param)
{
    if (surface != nullptr)
        surface->deactivateParam(layerIndex, param);
}

// Passes a param report on to the surface. For the count param the points are rebuilt first, so
// the surface handles the report with the new number of points already set; if the rebuild fails,
// the report is not passed on.
long CControlSurfaceLayer::updateParamState(CUIParam* param, int first, int count)
{
    if (surface == nullptr)
        return 0;
    if (param != nullptr && param == countParam) {
        // The count travels by way of the "point-count" attribute, where rebuildPoints reads it: a
        // value of 8 gives 8 template copies, while 0 turns to the point children instead.
        const double points = param->getRealValue(0, -1);
        if (long error = setAttribute(CString("point-count"), points, false))
            return LUMO_ERROR_PASS(error, getFullName());
        if (long error = rebuildPoints())
            return LUMO_ERROR_PASS(error, getFullName());
    }
    if (long error = surface->updateParamState(layerIndex, param, first, count))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

int CControlSurfaceLayer::getImageFromKind(const CString& text) const
{
    if (text == "anchor")
        return 3;
    if (text == "point")
        return 0;
    return templatePoint.kindImage;
}

// Builds the list in one of two modes: a "point-count" other than 0 makes that many copies of the
// template, and 0 makes one point for each child tagged PointTag. With neither, the list is empty
// and the surface is given a count of 0. All points are replaced each time, so nothing of the
// former list carries over.
long CControlSurfaceLayer::rebuildPoints()
{
    if (surface == nullptr)
        return 0;
    int n = getIntAttribute(CString("point-count"));
    const bool childMode = n == 0;
    if (childMode)
        for (const auto& child : getChilds())
            if (child.get() != nullptr && child->getTag() == PointTag)
                ++n;
    // Spreads n points evenly over 0..1 with both ends included: n = 5 gives a step of 0.25 and
    // the places 0, 0.25, 0.5, 0.75 and 1. A single point would divide by zero, so it gets step 0
    // and sits in the middle at 0.5.
    const double step = n > 1 ? 1.0 / (n - 1) : 0.0;
    double p = n > 1 ? 0.0 : 0.5;
    CPoints points;
    // Fills in the coordinates that were not given. Only a balanced layer uses the even spread,
    // along x when vertical and along y when not; the other coordinate, and both in an unbalanced
    // layer, become 0.
    const auto place = [&](CCSPointStruct& point, bool hasX, bool hasY) {
        if (!hasX)
            point.x = isVertical && isBalanced ? p : 0.0;
        if (!hasY)
            point.y = isBalanced && !isVertical ? p : 0.0;
        // The place moves on even when the point had its own coordinates, so a default depends on
        // the point's rank in the list. With three children of which the middle one gives its own
        // place, the outer two still get 0 and 1.
        p += step;
    };
    if (childMode) {
        for (const auto& child : getChilds()) {
            if (child.get() == nullptr || child->getTag() != PointTag)
                continue;
            CCSPointStruct& point = points.add();
            // An attribute that is present but empty counts as not given, so the template's value
            // or the default place applies.
            const auto given = [&](const char* name) {
                const CAttribute* attr = child->findAttribute(CString(name));
                return attr != nullptr && !child->getStringAttribute(CString(name)).isEmpty();
            };
            const int color = child->getIntAttribute(CString("color"));
            point.colorIndex = given("color") && color == -1 ? templatePoint.colorIndex : color;
            point.isFixedX = given("is-fixed-x") ? child->getBoolAttribute(CString("is-fixed-x")) : templatePoint.isFixedX;
            point.isFixedY = given("is-fixed-y") ? child->getBoolAttribute(CString("is-fixed-y")) : templatePoint.isFixedY;
            point.kindImage = given("kind") ? getImageFromKind(child->getStringAttribute(CString("kind")))
                                            : templatePoint.kindImage;
            // Noted before the values are read, because place must tell a coordinate given as 0
            // from one that is missing.
            const bool hasX = given("x");
            const bool hasY = given("y");
            if (hasX)
                point.x = child->getDoubleAttribute(CString("x"));
            if (hasY)
                point.y = child->getDoubleAttribute(CString("y"));
            place(point, hasX, hasY);
        }
    } else {
        for (int i = 0; i < n; ++i) {
            CCSPointStruct& point = points.add();
            point.labelBaseChar = templatePoint.labelBaseChar;
            point.colorIndex = templatePoint.colorIndex;
            point.kindImage = templatePoint.kindImage;
            point.isFixedX = templatePoint.isFixedX;
            point.isFixedY = templatePoint.isFixedY;
            place(point, false, false);
        }
    }
    // The record gets the template as well, in both modes, so the surface's default point follows
    // each attribute change that leads to a rebuild.
    if (ControlSurfaceLayerStruct* layer = record())
        layer->defaultPoint = templatePoint;
    // The count is set before the points are handed over, and a failure here leaves the new points
    // undelivered.
    if (long error = surface->setLayerPointCount(layerIndex, points.getCount()))
        return LUMO_ERROR_PASS(error, getFullName());
    surface->setLayerPoints(layerIndex, points);
    return 0;
}

// Takes the field by reference, so one routine serves the template's fields and isBalanced alike.
// An equal value ends at once, which spares the surface a full rebuild when an attribute is set
// again to what it was.
template <class T>
long CControlSurfaceLayer::storeAndRebuild(T& field, T value)
{
    if (field == value)
        return 0;
    field = value;
    // Before its children are made the layer has no points to rebuild: initChilds builds them
    // once from the attributes as they all stand.
    if (getInitState() < 3)
        return 0;
    if (long error = rebuildPoints())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Attributes ----

long CControlSurfaceLayer::attrBasePointNum(CAttribute& attr)
{
    const CString text = getStringAttribute(CString("base-point-num"));
    (void)attr;
    // An empty text keeps the character set before. Otherwise only the first character counts, so
    // "A1" gives 'A'.
    if (text.isEmpty())
        return 0;
    return storeAndRebuild(templatePoint.labelBaseChar, text[0]);
}

long CControlSurfaceLayer::attrColor(CAttribute& attr)
{
    return storeAndRebuild(templatePoint.colorIndex, attr.getInt(0));
}

long CControlSurfaceLayer::attrColorSwatch(CAttribute&)
{
    // An empty path leaves the layer on the surface's swatch; a swatch bound before stays bound.
    if (getStringAttribute(CString("color-swatch")).isEmpty())
        return 0;
    // A failed lookup returns before the surface is called, so the swatch in use is not disturbed.
    cptr<CColorSwatch*> swatch;
    if (long error = findObjectByAttr(swatch, CString("color-swatch"), true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (surface != nullptr)
        surface->setLayerColorSwatch(layerIndex, swatch.get());
    return 0;
}

long CControlSurfaceLayer::attrFreeformDrawingDistanceThreshold(CAttribute& attr)
{
    // The fallback is 0.05 when the attribute yields no number.
    if (surface != nullptr)
        surface->setLayerFreeformDrawingDistanceThreshold(layerIndex, attr.getDouble(0.05));
    return 0;
}

long CControlSurfaceLayer::attrFreeformDrawingPointCount(CAttribute& attr)
{
    if (surface != nullptr)
        surface->setLayerFreeformDrawingPointCount(layerIndex, attr.getInt(60));
    return 0;
}

long CControlSurfaceLayer::attrIsBalanced(CAttribute& attr)
{
    // Changing this moves the points that have no coordinates of their own, hence the rebuild.
    return storeAndRebuild(isBalanced, attr.getBool(false));
}

long CControlSurfaceLayer::attrIsDragSegments(CAttribute& attr)
{
    if (surface != nullptr)
        surface->setLayerIsDragSegments(layerIndex, attr.getBool(false));
    return 0;
}

long CControlSurfaceLayer::attrIsEditable(CAttribute& attr)
{
    if (surface != nullptr)
        surface->setLayerIsEditable(layerIndex, attr.getBool(false));
    return 0;
}

long CControlSurfaceLayer::attrIsFixedX(CAttribute& attr)
{
    return storeAndRebuild(templatePoint.isFixedX, attr.getBool(false));
}

long CControlSurfaceLayer::attrIsFixedY(CAttribute& attr)
{
    return storeAndRebuild(templatePoint.isFixedY, attr.getBool(false));
}

long CControlSurfaceLayer::attrIsSorted(CAttribute& attr)
{
    if (surface != nullptr)
        surface->setLayerIsSorted(layerIndex, attr.getBool(false));
    return 0;
}

long CControlSurfaceLayer::attrIsVertical(CAttribute& attr)
{
    // Kept here as well as in the surface, because rebuildPoints reads it to choose the axis of
    // the even spread.
    isVertical = attr.getBool(false);
    if (surface != nullptr)
        surface->setLayerIsVertical(layerIndex, isVertical);
    return 0;
}

long CControlSurfaceLayer::attrIsHidden(CAttribute& attr)
{
    // The surface stores the opposite sense: hidden true becomes visible false. init sets the same
    // field for the case in which this handler is not called.
    if (surface != nullptr)
        surface->setLayerIsVisible(layerIndex, !attr.getBool(false));
    return 0;
}

long CControlSurfaceLayer::attrLinkedLayer(CAttribute&)
{
    // Only the name is stored; the other layer is not looked up here, so it need not exist yet.
    if (ControlSurfaceLayerStruct* layer = record())
        layer->linkedLayerName = getStringAttribute(CString("linked-layer"));
    return 0;
}

long CControlSurfaceLayer::attrKind(CAttribute&)
{
    // An unknown text yields the kind the template already has, so storeAndRebuild sees no change
    // and nothing is rebuilt.
    return storeAndRebuild(templatePoint.kindImage, getImageFromKind(getStringAttribute(CString("kind"))));
}

long CControlSurfaceLayer::attrMinDistance(CAttribute& attr)
{
    // Without a number the distance becomes -1.0, not 0.
    if (ControlSurfaceLayerStruct* layer = record())
        layer->minDistance = attr.getDouble(-1.0);
    return 0;
}

// Finds the range from this layer's attribute, then binds the target by the range's full name,
// because the binding is made for the surface and not for this layer. With listenUpdates the
// target also listens for "min-max-update"; without it the target is marked as required instead.
// When the lookup fails the target keeps its former binding.
long CControlSurfaceLayer::bindMinMax(CTarget<CMinMax*>& target, const char* attrName, bool listenUpdates)
{
    cptr<CMinMax*> range;
    if (long error = findObjectByAttr(range, CString(attrName), true))
        return LUMO_ERROR_PASS(error, getFullName());
    target.bind(surface, range->getFullName(), CString(), surface, CString());
    if (listenUpdates)
        target.listen(CString("min-max-update"), CString("min-max-update"));
    else
        target.setRequired(true);
    return 0;
}

long CControlSurfaceLayer::attrMinMaxX(CAttribute&)
{
    // The target lives in the layer record, so without a record the attribute is passed over and
    // reports success.
    ControlSurfaceLayerStruct* layer = record();
    return layer != nullptr ? bindMinMax(layer->minMaxX, "min-max-x", true) : 0;
}

long CControlSurfaceLayer::attrMinMaxY(CAttribute&)
{
    ControlSurfaceLayerStruct* layer = record();
    return layer != nullptr ? bindMinMax(layer->minMaxY, "min-max-y", true) : 0;
}

long CControlSurfaceLayer::attrMinMaxYAlt(CAttribute&)
{
    ControlSurfaceLayerStruct* layer = record();
    // Unlike the x and y ranges, this one does not listen for updates.
    return layer != nullptr ? bindMinMax(layer->minMaxYAlt, "min-max-y-alt", false) : 0;
}

} // namespace lumo
