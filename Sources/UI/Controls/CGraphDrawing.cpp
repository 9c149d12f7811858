// The graph's frame: the dirty area and curves brought up to date, the zero level taken from the
// ruler, one brush, colour and fill opacity resolved per curve, then two passes of drawing.
#include "CGraph.h"

#include "CBrushSet.h"
#include "CGraphRulerLink.h"
#include "CViewColors.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/Controls/CGraphDrawing")

namespace lumo {

// Null means no modifier; buildDrawLists hands it on to the band colours as it is.
const CColor* CGraph::findModifierColor() const
{
    if (modifierColorName.isEmpty() || colors == nullptr)
        return nullptr;
    return colors->findColor(modifierColorName);
}

bool CGraph::prepareDraw()
{
    if (isAreaDirty) {
        // The area goes first because updateArea marks the curves dirty. Each flag is cleared
        // before its work, so a change reported meanwhile isn't lost but handled in the next
        // frame.
        isAreaDirty = false;
        updateArea();
    }
    if (isCurvesDirty) {
        isCurvesDirty = false;
        // An error is reported but doesn't stop the frame; the curves built up to then are still
        // drawn.
        if (long error = updateGraphs())
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    }
    double coord = 0.0;
    // The ruler's coordinate of value 0 becomes a fraction of the height: 100 in a view 400 high
    // gives 0.25. If the ruler gives none, the former level stays.
    if (totalArea.height > 0.0 && graphRulerValueCoord(zeroLevelRuler.get(), 0.0, coord))
        zeroLevel = coord / totalArea.height;
    bool anyPoints = false;
    for (int i = 0; i < curves.getCount() && !anyPoints; ++i)
        anyPoints = curves[i].points.getCapacity() > 0;
    if (anyPoints)
        buildDrawLists();
    return anyPoints;
}

// Fills three lists that run parallel to curves, one entry per curve, so the same index fits all
// of them. Runs for every frame that has points, even if the curves didn't change.
void CGraph::buildDrawLists()
{
    drawData.brushes.clear();
    drawData.colors.clear();
    drawData.fillOpacities.clear();
    CControlSurfaceExtern* extern_ = surface.get();
    const bool colorized = extern_ != nullptr && extern_->getIsColorizedBandsEnable();
    const CColor* modifier = colorized ? findModifierColor() : nullptr;
    // Sized before the loop, because the loop stores addresses of colours held inside these items.
    if (colorized)
        bandColors.setItemCount(curves.getCount());
    for (int i = 0; i < curves.getCount(); ++i) {
        const CGraphStruct& curve = curves[i];
        const CColor* color = nullptr;
        double fill = 0.0;
        if (colorized && curve.bandIndex >= 0) {
            CColor::CColorRGB rgb;
            CColor::getSpectrumColor(extern_->getPointSpectrumPos(curve.bandIndex), rgb);
            bandColors[i].assign(rgb, modifier, true);
            color = &bandColors[i].getColor();
            fill = curve.isHighlighted ? colorizedOpacity : 0.0;
        } else {
            color = colors != nullptr ? colors->getColor(curve.kind) : &CViewColors::getFallbackColor();
        }
        drawData.brushes.add(brushSet != nullptr ? brushSet->findBrush(curve.brushSize) : nullptr);
        drawData.colors.add(color);
        drawData.fillOpacities.add(fill);
    }
}

void CGraph::draw(const CSector& sector) const
{
    // The smaller count keeps the index inside both lists.
    const int count = std::min(curves.getCount(), drawData.colors.getCount());
    // The first pass draws the filled curves with their outlines, the second the unfilled ones, so
    // that a fill doesn't cover the summary or other plain lines.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count; ++i) {
            const CGraphStruct& curve = curves[i];
            if (isShowAllGraphs && curve.isFlat)
                continue;
            const double op = getCurveOpacity(curve);
            if (std::fabs(op) <= Epsilon)
                continue;
            const double fill = drawData.fillOpacities[i];
            const bool filled = std::fabs(fill) > Epsilon;
            if (filled != (pass == 0))
                continue;
            const CColor* color = drawData.colors[i];
            if (filled) {
                // In glued mode the summary's points form the other edge of the fill, in place of
                // zeroLevel. The fill fades with its curve: a fill of 0.4 at curve opacity 0.5 is
                // drawn with 0.2.
                if (isGluedMode && curve.gluePoints.getCapacity() > 0)
                    drawPolyLineFast2(sector, curve.points, curve.gluePoints, fill * op, color, 255,
                                      curve.onePointPerColumn, 1.0, colorizedDamping, true);
                else
                    drawPolyLineFast(sector, curve.points, fill * op, color, 255, curve.onePointPerColumn, true, 1.0,
                                     colorizedDamping, true, zeroLevel);
            }
            if (const CBrush* brush = drawData.brushes[i])
                drawPolyLine(sector, curve.points, brush, op, color, 255, curve.onePointPerColumn);
        }
    }
}

} // namespace lumo
