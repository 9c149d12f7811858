#include "CPicture.h"

#include "PictureAlignment.h"

#include "CViewArea.h"
#include "ImageCompactSize.h"

#include <algorithm>

LUMO_SOURCE_FILE("Sources/UI/Controls/CPicture")

namespace lumo {

CObject* CPicture::create()
{
    return new CPicture;
}

long CPicture::init()
{
    if (long error = CView::init())
        return LUMO_ERROR_PASS(error, getFullName());
    alignmentH = pictureAlignmentOf(getStringAttribute(CString("pic-alignment-h")), "right");
    alignmentV = pictureAlignmentOf(getStringAttribute(CString("pic-alignment-v")), "bottom");
    isTilingX = getBoolAttribute(CString("is-tiling-x"));
    isTilingY = getBoolAttribute(CString("is-tiling-y"));
    const CString crop = getStringAttribute(CString("crop"));
    // An absent "crop" is no crop either: a region of its own would only repeat the view's.
    isCropped = !crop.isEmpty() && !(crop == "0");
    if (!isCropped) {
        imageClipRegion = getFullAreaIndex();
        return 0;
    }
    // Insets count in the view's pixels, as the view's own borders do.
    convertStringToBorders(crop, cropLeft, cropTop, cropRight, cropBottom, true, true);
    imageClipRegion = addClipRegion();
    return 0;
}

long CPicture::handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip)
{
    if (long error = CView::handleViewAreaUpdate(total, clip))
        return LUMO_ERROR_PASS(error, getFullName());
    if (isCropped) {
        // Insets wider than the view leave an empty region, not one of negative size.
        changeClipRegion(imageClipRegion,
                         CRectangle(cropLeft, cropTop, std::max(totalArea.width - cropLeft - cropRight, 0.0),
                                    std::max(totalArea.height - cropTop - cropBottom, 0.0)));
    }
    getAlignedImageCoords(0, true, alignmentH, alignmentV, imageClipRegion, imagePosition);
    return 0;
}

bool CPicture::prepareDraw()
{
    prepareDrawImage(0, true, preparedColors);
    return true;
}

void CPicture::draw(const CSector& sector) const
{
    drawImage(sector, 0, true, preparedColors, imagePosition, imageClipRegion, 1.0, isTilingX, isTilingY, false);
}

long CPicture::updateCompactSize()
{
    if (long error = setCompactSizeFromImage(*this, 0))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
