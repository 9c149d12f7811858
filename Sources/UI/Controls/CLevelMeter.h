#pragma once
// The lamp meter ("ui:level-meter"): one row of lamps per channel slot (or band) of its first
// listener, lit up to the level and coloured by three zones (palette "Zone1".."Zone3"), with a
// peak marker ("Peak", "PeakRed" at or above the red limit), optional threshold lines
// ("Threshold") and a density mode that shades each lamp by how often the level stood there
// (decaying to a tenth per "ui-param-peaktime").
//
// Lamps are never drawn one by one: a lamp cell is rendered once per size into a small image
// layer, every row kind into a coloured strip, and a frame blits strips clipped to the lit lamp
// ranges (at most five per row in normal mode, one per run of equal intensity in density mode).
// The value range comes from "min-max" and the pixel scale from the ruler "ruler-scale", whose
// span the meter sets; without either, or without a listener, nothing is laid out or drawn.
//
// With thresholds and a "target-knob", the mouse drags that knob (its ".knob-base") in the
// meter's sense, and after a drag the pointer is put on the threshold line the knob moved.
// Without them the meter leaves the mouse to the view.
//
// UI thread, except draw, which renderer threads may run at once on different sectors: it only
// reads what prepareDraw built.
#include "CArray.h"
#include "CColor.h"
#include "CImageLayer.h"
#include "CLevelMeterBase.h"
#include "CLevelMeterGeometry.h"
#include "CPointInt.h"
#include "CRectangle.h"
#include "CStructArray.h"
#include "CTarget.h"

namespace lumo {

class CKnob;
class CMinMax;
class CRuler;

class CLevelMeter : public CLevelMeterBase {
public:
    static constexpr const char* Tag = "ui:level-meter";
    // Palette names of the colour slots.
    static constexpr const char* SlotColors[] = {"Peak", "PeakRed", "Threshold", "Zone1", "Zone2", "Zone3"};
    static constexpr int LampOff = -999;

    struct CDrawQueueElement {
        double opacity = 1.0;
        CRectangle rect;               // own clip, relative to the view
        const CColor* color = nullptr; // not owned
        CPointInt imagePos;            // window coordinates of the layer's origin
        CImageLayer* imageLayer = nullptr; // null: fill the clip with the colour
        bool hasOwnClip = false;
    };

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _attrIsDensityMode(CObject* object, CAttribute& attr);
    static long _attrIsFlat(CObject* object, CAttribute& attr);
    static long _onMinMaxUpdate(CObject* object);
    static long _onShowRulerChannels(CObject* object, CAttributeMap& params);

    ~CLevelMeter() override;

    long init() override;
    long initChilds() override;
    void removeChild(CObject* child) override;
    void registerParam(CUIParam* param) override;
    long updateParamState(CUIParam* param, int elementOffset, int elementCount) override;
    long exportValues() override;
    void handleNewBandValue(int listenerId, int band, double time) override;
    void handleNewValue(int listenerId, int slot, double time) override;
    long handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip) override;
    bool prepareDraw() override;
    void draw(const CSector& sector) const override;
    long onMouseMove(CAttributeMap& params) override;
    long onMousePress(CAttributeMap& params) override;
    long onMousePressR(CAttributeMap& params) override;
    long onMouseRelease(CAttributeMap& params) override;
    long onMouseReleaseR(CAttributeMap& params) override;

    virtual long attrIsDensityMode(CAttribute& attr);
    virtual long attrIsFlat(CAttribute& attr);
    virtual long onMinMaxUpdate();
    virtual long onShowRulerChannels(CAttributeMap& params);

    void handleIsDensityMode(bool on);
    // value -> position 0..1 (inverted meters from the top); position -> value with toValue.
    // -0.0001 while the range is invalid.
    double normalizeValue(double x, bool toValue) const;
    // The first listener's band or slot count; 0 without a listener.
    int getLampRowCount() const;
    // row available; with other >= 0 also in other's channel group.
    bool getIsLampRowActive(int row, int other) const;
    long updateVisuals();
    // Lamps between two values (lamp coordinates on the scale ruler).
    levelmeter::LampRange getLampRange(double a, double b);
    // The knob the mouse drags: none without thresholds or "target-knob".
    CKnob* getTargetKnob() const;
    // Puts the pointer on the current threshold's line, along the meter's axis only.
    void moveCursorToThreshold();
    // Where a threshold's line starts along the axis, from the view's start (span start
    // included); the line and the pointer warp share it. False without the scale ruler.
    bool getThresholdCoord(double value, double& coord);

    int getLampCount() const { return lampCount; }
    int getPartialLampSize() const { return partialLampSize; }
    int getLampCellWidth() const { return lampCellWidth; }
    int getLampCellHeight() const { return lampCellHeight; }
    const CArray<int, 32>& getRowWidthExtra() const { return rowWidthExtra; }
    const CArray<int, 32>& getZoneColors() const { return zoneColors; }
    const CStructArray<CDrawQueueElement, 32>& getDrawQueue() const { return drawQueue; }
    const CArray<double, 32>* getDensities(int slot) const
    {
        return slot >= 0 && slot < densities.getCount() ? &densities[slot] : nullptr;
    }
    double getPeakTime() const { return peakTime; }
    bool getIsRangeValid() const { return isRangeValid; }

private:
    void updateMinMax();
    long updateLamps();
    void updateRulerChannels();
    long updateZoneGradient();
    long changeLampSize(int across, int along, int variant);
    long makeLampsImage(int variant);
    int getGradientPos(int zeroLamp, int lamp) const;
    CPointInt getLampCoords(int row, int lamp, bool withOrigin) const;
    double viewLength() const;
    double viewAcross() const;
    void prepareDrawQueue();
    void drawValue(int row, double v, bool ok, int slot);
    void drawValueArea(int row, int first, int last, double intensity);
    void drawPeak(int row, double p);
    void drawThreshold(int row);
    void updateDensityValues(int slot, double v, bool ok);
    void updateChannelTime(int slot, double time);
    void clearDensities();
    const CColor* paletteColor(int slot);

    CArray<double, 32> rowIntervals;
    CArray<double, 32> rowTimes;
    CArray<double, 32> rowLastValues;
    CStructArray<CArray<double, 32>, 32> densities;
    CStructArray<CDrawQueueElement, 32> drawQueue;
    CArray<int, 32> clipRegionIds;
    bool isFlipped = false;
    bool isDensityMode = false;
    bool isFlat = false;
    bool isHalfLampMargin = false;
    bool isMinimal = false;
    bool isRangeValid = false;
    bool isMirroredZones = false;
    bool isPeakShown = false;
    bool isUpdateRulerScale = false;
    bool isVertical = false;
    bool isLaidOut = false;
    bool isMovedLeft = false;
    bool isMovedRight = false;
    int lampOffset = 0;
    CImageLayer lampImages[2];
    CArray<int, 32> rowWidthExtra;
    CImageLayer stripImages[2];
    bool hasStrip[2] = {false, false};
    int lampCellWidth = 0;
    int lampCellHeight = 0;
    CTarget<CMinMax*> minMax;
    double rangeMin = 0.0;
    double rangeSpan = -1.0;
    double zeroPos = 0.0;
    double redPos = 0.0;
    double yellowPos = 0.0;
    int lampCount = 1;
    double peakTime = 1.0;
    int partialLampSize = 0;
    CTarget<CRuler*> rulerChannels;
    CTarget<CRuler*> rulerCorrFreqs;
    CTarget<CRuler*> rulerScale;
    CColor lampColor;
    CUIParam* peakTimeParam = nullptr;
    CUIParam* zoneRedParam = nullptr;
    CUIParam* zoneYellowParam = nullptr;
    CArray<int, 32> zoneColors;
    double zoneRed = 0.0;
    double zoneYellow = 0.0;
};

} // namespace lumo
