/*
 * Measures one image of a view and stores its size in two attributes, width first, so a failure on
 * the height leaves the new width set.
 */
#include "ImageCompactSize.h"

#include "CView.h"
#include "CViewArea.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/ImageCompactSize")

namespace lumo {

long setCompactSizeFromImage(CView& view, int index)
{
    double width = 0.0, height = 0.0;
    view.getFirstLayerSize(index, true, width, height);
    const CViewArea* area = view.getViewArea();
    // Without an area, or with a scale not above 0, the divisor is 1; a drawn width of 300 at
    // scale 2 gives 150.
    const double scale = area != nullptr && area->getUIScale() > 0.0 ? area->getUIScale() : 1.0;
    if (long error = view.setAttribute(CString("compact-width"), width / scale, true))
        return LUMO_ERROR_PASS(error, view.getFullName());
    if (long error = view.setAttribute(CString("compact-height"), height / scale, true))
        return LUMO_ERROR_PASS(error, view.getFullName());
    return 0;
}

} // namespace lumo
