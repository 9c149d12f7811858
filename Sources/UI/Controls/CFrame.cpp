/*
 * Draws a view as image pieces around a flat fill, or as one flat rectangle when it has no
 * borders. A view area update only marks the layout stale; the next prepareDraw fetches the fill
 * and, if needed, rebuilds the clip regions and then the image positions. That order matters,
 * because each position is aligned within its piece's region. draw and getOpaqueDrawArea then read
 * this prepared state without changing it.
 */
#include "CFrame.h"

#include "CViewColors.h"

#include <algorithm>

LUMO_SOURCE_FILE("Sources/UI/Controls/CFrame")

namespace lumo {

namespace {

// getAlignedImageCoords' alignment: 1 the end, anything else but 0 the start.
constexpr int AlignStart = 2;
constexpr int AlignEnd = 1;

} // namespace

CObject* CFrame::create()
{
    return new CFrame;
}

long CFrame::init()
{
    if (long error = CView::init())
        return LUMO_ERROR_PASS(error, getFullName());
    hasBorders = getBoolAttribute(CString("has-borders"));
    isFixedFrame = getBoolAttribute(CString("is-fixed-frame"));
    isIgnoreColorOpacity = getBoolAttribute(CString("is-ignore-color-opacity"));
    isTexturedBackground = getBoolAttribute(CString("is-textured-background"));
    texturedBackgroundOffsetX = getIntAttribute(CString("textured-background-offset-x"));
    const CString secondLayer = getStringAttribute(CString("second-layer-color"));
    // Only a bordered frame gets regions. Without borders the array stays zero, and prepareDraw,
    // draw and getOpaqueDrawArea return before they use it.
    if (hasBorders)
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                pieceClipRegions[pieceOf(column, row)] = addClipRegion();
    if (!secondLayer.isEmpty() && colors != nullptr) {
        colors->setSlotColor(0, CString());
        colors->setSlotColor(1, CString("/") + secondLayer);
    }
    return 0;
}

long CFrame::handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip)
{
    if (long error = CView::handleViewAreaUpdate(total, clip))
        return LUMO_ERROR_PASS(error, getFullName());
    isFrameDirty = true;
    return 0;
}

bool CFrame::prepareDraw()
{
    // Fetched on every call, ahead of the dirty check, so a changed fill needs no new layout to
    // show up.
    getFirstLayerColor(BorderIndices[2][2], true, fillColor, fillShade);
    if (!hasBorders)
        return fillColor != nullptr;
    if (isFrameDirty) {
        isFrameDirty = false;
        updateFrameAreas();
        updateFrameCoords();
    }
    if (isFrameVisible)
        prepareDrawImage(BorderIndices[0][0], true, pieceColors);
    return true;
}

void CFrame::updateFrameAreas()
{
    // Cleared first, so the early return below leaves the frame hidden. Drawing then ignores the
    // regions still held from an earlier layout.
    isFrameVisible = false;
    const CRectangle& own = isFixedFrame ? clipArea : totalArea;
    const double W = own.width, H = own.height;
    if (W < MinPieceExtent || H < MinPieceExtent)
        return;
    double w[PieceCount] = {}, h[PieceCount] = {};
    for (int index : {4, 5, 6, 7})
        getFirstLayerSize(index, true, w[index], h[index]);
    // Each outer column or row takes the larger of its two corners, so corners of unequal size
    // still share one grid line.
    double left = std::max(w[4], w[6]), right = std::max(w[7], w[5]);
    double top = std::max(h[7], h[6]), bottom = std::max(h[4], h[5]);
    // Corners that don't fit give up the excess in equal halves. With left 20, right 30 and W 40
    // the excess is 5, leaving 15 and 25 and a middle column of width 0, which the extent check
    // below turns into empty areas.
    if (left + right > W) {
        const double excess = (left + right - W) / 2.0;
        left -= excess;
        right -= excess;
    }
    if (top + bottom > H) {
        const double excess = (top + bottom - H) / 2.0;
        top -= excess;
        bottom -= excess;
    }
    const double xs[3] = {0.0, left, W - right}, widths[3] = {left, W - left - right, right};
    const double ys[3] = {0.0, top, H - bottom}, heights[3] = {top, H - top - bottom, bottom};
    // Regions are relative to the total area, while a fixed frame is laid out from the clip area's
    // corner. With clipArea.x 30 and totalArea.x 10, its pieces move right by 20.
    const double shiftX = isFixedFrame ? clipArea.x - totalArea.x : 0.0;
    const double shiftY = isFixedFrame ? clipArea.y - totalArea.y : 0.0;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) {
            CRectangle area;
            if (widths[column] > MinPieceExtent && heights[row] > MinPieceExtent) {
                area = CRectangle(xs[column], ys[row], widths[column], heights[row]);
                // The top-left piece decides for the whole frame: if it has no extent, nothing is
                // drawn, the fill included.
                if (column == 0 && row == 0)
                    isFrameVisible = true;
            }
            if (isFixedFrame && !area.isEmpty()) {
                area.x += shiftX;
                area.y += shiftY;
            }
            // Empty areas are stored too, so a piece that has vanished doesn't keep its region
            // from the previous layout.
            changeClipRegion(pieceClipRegions[pieceOf(column, row)], area);
        }
}

void CFrame::updateFrameCoords()
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) {
            if (column == 1 && row == 1 && !isTexturedBackground)
                continue;
            const int piece = pieceOf(column, row);
            getAlignedImageCoords(BorderIndices[row][column], true, column == 2 ? AlignEnd : AlignStart,
                                  row == 2 ? AlignEnd : AlignStart, pieceClipRegions[piece], piecePositions[piece]);
            // Shifts the top edge, the centre and the bottom edge alike, so their repeated images
            // stay in step with each other.
            if (column == 1)
                piecePositions[piece].x += texturedBackgroundOffsetX;
        }
}

void CFrame::draw(const CSector& sector) const
{
    if (!hasBorders) {
        if (fillColor != nullptr)
            drawFilledRect(sector, getFullAreaIndex(), fillColor, fillShade);
        return;
    }
    if (!isFrameVisible)
        return;
    if (!isTexturedBackground && fillColor != nullptr)
        drawFilledRect(sector, pieceClipRegions[pieceOf(1, 1)], fillColor, fillShade);
    // The pieces share the look's range, looked up once.
    const int rangeStart = getDrawRangeStart(sector);
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) {
            if (column == 1 && row == 1 && !isTexturedBackground)
                continue;
            const int piece = pieceOf(column, row);
            // The index already includes the range start, hence the false. The middle column
            // repeats across and the middle row down, so corners do neither and a textured centre
            // does both.
            drawImage(sector, rangeStart + BorderIndices[row][column], false, pieceColors, piecePositions[piece],
                      pieceClipRegions[piece], 1.0, column == 1, row == 1, isIgnoreColorOpacity);
        }
}

// The fill: the pieces around it are images, drawn with their coverage.
bool CFrame::getOpaqueDrawArea(const CSector& sector, CRectangleInt& area) const
{
    if (!hasBorders)
        return fillColor != nullptr && getFilledRectCover(sector, getFullAreaIndex(), fillColor, area);
    return isFrameVisible && !isTexturedBackground && fillColor != nullptr
           && getFilledRectCover(sector, pieceClipRegions[pieceOf(1, 1)], fillColor, area);
}

} // namespace lumo
