#pragma once
// The bordered frame ("ui:frame", also "ui:shadow"): a view drawn as a nine-piece image of its
// image set's range — four corners, four edges repeated along their length and a centre —
// with a flat fill in the middle; without borders a flat rectangle. The fill is the colour and
// mean shade of the bottom-right corner's first layer; every piece is drawn with the colours
// prepared for the top-left corner.
//
// Image indexes, row by row: 6 3 7 / 1 8 2 / 4 0 5 (corners 4 to 7, edges 0 to 3, centre 8).
// The frame's own arrays are indexed column × 3 + row.
//
// The attributes are read once in init. The pieces are laid out in prepareDraw after a layout
// change; draw only reads, so sectors may be drawn on several threads at once.
#include "CView.h"

namespace lumo {

class CFrame : public CView {
public:
    static constexpr const char* Tag = "ui:frame";
    static constexpr const char* ShadowTag = "ui:shadow";
    static constexpr int PieceCount = 9;
    // A piece narrower or lower than this is no piece.
    static constexpr double MinPieceExtent = 0.1;
    // The image index of the piece in a row and column.
    static constexpr int BorderIndices[3][3] = {{6, 3, 7}, {1, 8, 2}, {4, 0, 5}};

    static constexpr int pieceOf(int column, int row) { return column * 3 + row; }

    static CObject* create();

    long init() override;
    long handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip) override;
    bool prepareDraw() override;
    void draw(const CSector& sector) const override;
    bool getOpaqueDrawArea(const CSector& sector, CRectangleInt& area) const override;

    // The two steps of laying the pieces out: their clip regions, then their image positions.
    virtual void updateFrameAreas();
    virtual void updateFrameCoords();

    int getPieceClipRegion(int piece) const { return pieceClipRegions[piece]; }
    const CPointInt& getPiecePosition(int piece) const { return piecePositions[piece]; }
    bool getHasBorders() const { return hasBorders; }
    bool getIsFrameVisible() const { return isFrameVisible; }
    const CColor* getFillColor() const { return fillColor; }
    int getFillShade() const { return fillShade; }

protected:
    const CColor* fillColor = nullptr;
    int fillShade = 0;
    CPreparedColors pieceColors;
    int pieceClipRegions[PieceCount] = {};
    CPointInt piecePositions[PieceCount];
    bool hasBorders = true;
    bool isFixedFrame = false;
    bool isFrameVisible = false;
    bool isIgnoreColorOpacity = false;
    bool isTexturedBackground = false;
    bool isFrameDirty = true;
    int32_t texturedBackgroundOffsetX = 0;
};

} // namespace lumo
