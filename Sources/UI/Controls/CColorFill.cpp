/*
 * Paints the view's full area in one shade of its own ramp, or nothing while that is unassigned.
 */
#include "CColorFill.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CColorFill")

namespace lumo {

CObject* CColorFill::create()
{
    return new CColorFill;
}

void CColorFill::draw(const CSector& sector) const
{
    if (color.getTable() == nullptr)
        return;
    drawFilledRect(sector, getFullAreaIndex(), &color, FillShade);
}

} // namespace lumo
