/*
 * Keeps a set of caption views in step with a value list and positions them around the view's
 * centre. Set-up reads the scaled geometry, subscribes to the list and builds the first set; each
 * later change of the list discards the set and builds a new one. The layout pass then turns slot
 * indices into border offsets. Both steps share the label array, whose length and order define the
 * arc, so a slot without a caption still occupies an entry.
 */
#include "CKnobLabels.h"

#include "CValueList.h"
#include "CViewArea.h"

#include <cmath>
#include <numbers>

LUMO_SOURCE_FILE("Sources/UI/Controls/CKnobLabels")

namespace lumo {

CObject* CKnobLabels::create()
{
    return new CKnobLabels;
}

void CKnobLabels::registerHandlers(CObjectHandlers& handlers)
{
    CView::registerHandlers(handlers);
    // The name must equal the one given to the list's listen call in initChilds, otherwise a
    // change of the values no longer triggers a rebuild.
    handlers.regEvent(CString("scale-values-change"), &_onScaleValuesChange);
}

long CKnobLabels::_onScaleValuesChange(CObject* object)
{
    if (const long error = static_cast<CKnobLabels*>(object)->onScaleValuesChange())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

CKnobLabels::~CKnobLabels()
{
    scaleList.reset();
}

long CKnobLabels::initChilds()
{
    if (const long error = CPicture::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    const CViewArea* area = getViewArea();
    // Without a view area, or with a scale of zero or less, the sizes are taken unscaled.
    const double scale = area != nullptr && area->getUIScale() > 0.0 ? area->getUIScale() : 1.0;
    labelRadius = getDoubleAttribute(CString("label-radius")) * scale;
    labelWidth = getDoubleAttribute(CString("label-width")) * scale;
    labelHeight = getDoubleAttribute(CString("label-height")) * scale;
    isSmallCircles = getBoolAttribute(CString("use-small-circles"));
    scaleList.bind(this, CString(".scale"), CString(), nullptr, CString());
    scaleList.listen(CString("values-changed"), CString("scale-values-change"));
    // Builds the first captions directly, without waiting for an event. The small-circles flag and
    // the list binding must be set before this, since the rebuild reads both.
    if (const long error = onScaleValuesChange())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CKnobLabels::onScaleValuesChange()
{
    for (CView* label : labels)
        if (label != nullptr)
            label->releaseBridged();
    labels.clear();
    CValueList* list = scaleList.get();
    const int n = list != nullptr ? list->getValues(false).getCount() : 0;
    const CString tag = getStringAttribute(CString("knob-labels-label-tag"));
    long error = 0;
    for (int j = 0; j < n && error == 0; ++j) {
        if (isSmallCircles && j % 3 != 0) {
            // The null keeps the index equal to the value's slot: of 7 values, slots 0, 3 and 6
            // get captions and still stand where they would in a full ring.
            labels.add(nullptr);
            continue;
        }
        CAttributeMap attrs;
        attrs[CString("placement")] = CString("overlay");
        attrs[CString("text-alignment")] = CString("center");
        attrs[CString("title")] = list->getValues(false)[j];
        attrs[CString("width")] = getDoubleAttribute(CString("label-width"));
        attrs[CString("height")] = getDoubleAttribute(CString("label-height"));
        CView* label = nullptr;
        error = createChild(label, tag, CString("label"), true, &attrs, nullptr);
        if (error == 0)
            labels.add(label);
    }
    if (CViewArea* area = getViewArea())
        area->flagForReport();
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

void CKnobLabels::labelOffset(int i, int n, double width, double height, double w, double h, double radius,
                              double& left, double& top)
{
    // A single label sits at the top of the arc, which also avoids dividing by zero. Of three
    // labels, i = 0, 1, 2 gives angles of -36, 90 and 216 degrees: lower left, top, lower right.
    const double t = n == 1 ? 0.5 : static_cast<double>(i) / (n - 1);
    const double angle = (0.15 + 0.7 * t) * 2.0 * std::numbers::pi - std::numbers::pi / 2.0;
    // A tenth first, then a whole number: 2.46 becomes 3, not 2.
    left = std::round(std::round(10.0 * ((width - w) / 2.0 - std::cos(angle) * radius)) * 0.1);
    top = std::round(std::round(10.0 * ((height - h) / 2.0 - std::sin(angle) * radius)) * 0.1);
}

long CKnobLabels::handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip)
{
    if (const long error = CPicture::handleViewAreaUpdate(total, clip))
        return LUMO_ERROR_PASS(error, getFullName());
    if (scaleList.get() == nullptr)
        return 0;
    const int n = labels.getCount();
    for (int i = 0; i < n; ++i) {
        CView* label = labels[i];
        CViewArea* area = label != nullptr ? label->getViewArea() : nullptr;
        if (area == nullptr)
            continue;
        double left = 0.0, top = 0.0;
        labelOffset(i, n, totalArea.width, totalArea.height, labelWidth, labelHeight, labelRadius, left, top);
        area->setOuterBorderLeft(left);
        area->setOuterBorderTop(top);
    }
    return 0;
}

void CKnobLabels::draw(const CSector& sector) const
{
    if (!isSmallCircles)
        CPicture::draw(sector);
}

} // namespace lumo
