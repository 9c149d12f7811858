// Freeform drawing mode of a simple x-y layer: many evenly spaced points to draw with, few to edit.
#include "CControlSurfaceBase.h"

#include "CAudioSpline.h"
#include "CUIParam.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/Controls/CControlSurfaceBase")

namespace lumo {

namespace {

// The spline's sub-step settings for the resampled curve.
constexpr double FreeformSplineLengthScale = 0.5;

} // namespace

long CControlSurfaceBase::setFreeformDrawingMode(int layer, bool on)
{
    CCSLayerStruct* record = getLayer(layer);
    // Without the curve's params there is nothing to convert, and a flag set without them would
    // say the points were resampled when they were not.
    if (record == nullptr || record->paramXY == nullptr || record->paramFreeformDrawing == nullptr)
        return 0;
    if (on == record->isFreeformDrawing)
        return 0;
    record->isFreeformDrawing = on;
    requestLayout();
    if (selection != nullptr)
        selection->clearSelectedPoints(true);
    CUIParam* xy = record->paramXY;
    getGroupUndo().registerParamChange(xy);
    getGroupUndo().registerParamChange(record->paramFreeformDrawing);
    if (long error = record->paramFreeformDrawing->setRealValue(0, CSubDouble(on ? 1.0 : 0.0), -1))
        return LUMO_ERROR_PASS(error, getFullName());
    int n = 0;
    int maximum = 0;
    if (long error = getPointCount(layer, n, maximum, -1))
        return LUMO_ERROR_PASS(error, getFullName());

    CInitArray<CSubDouble, 32> points;
    for (int i = 0; i < n; ++i)
        points.add(xy->getAutomationValue(i, -1));
    if (on) {
        // Two points at least: the ends 0 and 1 must both exist for an x of j / (count - 1).
        const int count = std::max(2, record->freeformDrawingPointCount);
        CInitArray<double, 32> xs;
        CInitArray<double, 32> ys;
        for (const CSubDouble& p : points) {
            xs.add(p[0]);
            ys.add(p[1]);
        }
        CInitArray<double, 32> out;
        for (int j = 0; j < count; ++j)
            out.add(0.0);
        CAudioSpline spline;
        spline.init(count, FreeformSplineLengthScale, false);
        spline.buildSpline(xs.getItems(), ys.getItems(), n, out.getItems(), count, 0.0, 1);
        CInitArray<CSubDouble, 32> written;
        for (int j = 0; j < count; ++j) {
            CSubDouble& p = written.add();
            p[0] = static_cast<double>(j) / static_cast<double>(count - 1);
            p[1] = out[j];
        }
        if (long error = xy->setAutomationValues(0, count, written.getItems(), true, -1))
            return LUMO_ERROR_PASS(error, getFullName());
    } else {
        const double threshold = record->freeformDrawingDistanceThreshold;
        int i = 0;
        while (i + 2 < points.getCount()) {
            const CPoint middle(points[i + 1][0], points[i + 1][1]);
            const double d = getDistancePointToLine(middle, CPoint(points[i][0], points[i][1]),
                                                    CPoint(points[i + 2][0], points[i + 2][1]));
            if (threshold > d)
                points.erase(i + 1);
            else
                ++i;
        }
        if (long error = xy->setAutomationValues(0, points.getCount(), points.getItems(), true, -1))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    getGroupUndo().submit(CString("Freeform drawing mode toggle"));
    return 0;
}

} // namespace lumo
