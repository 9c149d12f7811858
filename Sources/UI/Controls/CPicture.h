#pragma once
// The picture ("ui:picture"): image 0 of the view's image-set range, aligned inside the view or
// inside an inset rectangle ("crop", in the border syntax: "LR2" insets left and right by 2),
// optionally repeated along x and/or y so that it covers that rectangle, in the view's colours.
// Its compact size is the image's, so that "compact" layouts wrap it.
//
// Alignment, crop and tiling are read once in init; later changes of those attributes have no
// effect. The image position follows every layout update; draw only reads what prepareDraw and
// the layout left, so sectors may be drawn on several threads at once. A range without an image
// draws nothing and measures 0 × 0. Editor thread only.
#include "CView.h"

namespace lumo {

class CPicture : public CView {
public:
    static constexpr const char* Tag = "ui:picture";

    static CObject* create();

    long init() override;
    long handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip) override;
    bool prepareDraw() override;
    void draw(const CSector& sector) const override;
    // "compact-width" and "compact-height": the first layer of image 0 as drawn, divided by the
    // layout's UI scale.
    long updateCompactSize() override;

    const CPointInt& getImagePosition() const { return imagePosition; }
    int getImageClipRegion() const { return imageClipRegion; }
    bool getIsCropped() const { return isCropped; }

protected:
    CPointInt imagePosition;
    // -1 left or top, 0 centre, 1 right or bottom.
    int alignmentH = 0;
    int alignmentV = 0;
    // Insets of the drawing rectangle from the view's sides, in the view's pixels.
    double cropBottom = 0.0;
    double cropLeft = 0.0;
    double cropRight = 0.0;
    double cropTop = 0.0;
    CPreparedColors preparedColors;
    int imageClipRegion = 0;
    bool isCropped = false;
    bool isTilingX = false;
    bool isTilingY = false;
};

} // namespace lumo
