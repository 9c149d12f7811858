#pragma once
// The equalizer surface's drawing. The model (draw points, segments, slider bars, point labels,
// hairlines, the rulers' pixel range) is rebuilt on every layout change and whenever a weak update
// asks for it; prepareDraw turns model, selection and hover into the draw queue once per frame;
// draw only replays the queue, so several renderer threads may paint sectors at once.
//
// The model and the queue change on the UI thread only.
#include "CColorizedBandColor.h"
#include "CControlSurfaceEvents.h"
#include "CStructArray.h"

namespace lumo {

class CBrush;

class CControlSurfaceVisual : public CControlSurfaceEvents {
public:
    enum EDrawKind { DrawImage = 0, DrawFilledRect = 1, DrawPolyLine = 2 };
    // A marker's hit box is its image shrunk to this much; across a slider bar the knob's less.
    static constexpr double HitBoxScale = 0.85;
    static constexpr double SliderHitBoxScale = 0.65;
    // How far above the bottom a fixed-y anchor sits, in unscaled pixels.
    static constexpr double FixedAnchorLift = 15.0;
    // The clip region of the view's own drawing area.
    static constexpr int OwnRegion = 1;

    struct CDrawQueueItem {
        CDrawQueueItem() = default;
        CDrawQueueItem(const CDrawQueueItem&) = delete;
        CDrawQueueItem& operator=(const CDrawQueueItem&) = delete;

        int kind = 0;
        int image = 0;
        bool isImageInRange = false;
        CView::CPreparedColors colors;
        CPointInt pos;
        int clipRegion = 0;
        double opacity = 0.0;
        bool tileX = false;
        bool tileY = false;
        bool fullStrength = false;
        const CColor* color = nullptr;
        int alpha = 0;
        CBuffer<CPoint, 48> points;
        const CBrush* brush = nullptr;
        bool isSpanClipped = false;
    };

    CControlSurfaceVisual();
    ~CControlSurfaceVisual() override;

    long handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip) override;
    void draw(const CSector& sector) const override;
    bool prepareDraw() override;
    long updateControlSurface() override;

    void updateActualArea();
    long updateHairlines();
    void updateRulers();

    void queueDrawFilledRect(int clipRegion, const CColor* color, int alpha);
    void queueDrawImage(int image, bool isImageInRange, const CPointInt& pos, int clipRegion, double opacity,
                        bool tileX, bool tileY, bool fullStrength, const CColor* color);
    void queueDrawPolyLine(const CBuffer<CPoint, 48>& points, const CBrush* brush, double opacity, const CColor* color,
                           int alpha, bool isSpanClipped);

    const CStructArray<CDrawQueueItem, 32>& getDrawQueue() const { return drawQueue; }
    int getPointNumberViewCount() const { return pointNumberViews.getCount(); }
    int getHairlineViewCount() const { return hairlineViews.getCount(); }

private:
    // The size of image index as drawn at the current scale; 0 x 0 for none.
    void imageSize(int index, double& width, double& height);
    void addSliderBar(const CCSDrawPoint& d, int layer, int point, int knob, double rx, double ry, bool vertical);
    long updatePointNumbers();
    void queueMarkers(bool hideUnselected);
    void queueRings();
    // In simple x-y mode without segments: the line along the middle of the area.
    void queueHorizonLine();
    // Where a press would add a band, at half opacity.
    void queueAddBandMarker();
    // The fill and the four tiled edges of the area being selected.
    void queueSelectionArea();
    const CColor* slotColor(int slot);
    void setBaseColor(const CString& name);

    CStructArray<CColorizedBandColor, 32> bandColors;
    CStructArray<CDrawQueueItem, 32> drawQueue;
    CColorizedBandColor snapPointColor;
    int lastLayerIsVertical = 0;
};

} // namespace lumo
