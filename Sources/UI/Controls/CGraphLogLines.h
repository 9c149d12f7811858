#pragma once
// The background grid of the spectrum and equalizer displays ("ui:graph-log-lines"): vertical
// one-pixel lines at a frequency ruler's grid positions (without one, at 1..9 times each power of
// ten of a frequency range), horizontal ones at a level ruler's (without one, every "gain-step"
// of a gain range). A ruler, where bound, is used in place of its range. Each line is one reused
// clip region of the view filled in the grid colour (slot 0, "line-color").
//
// A gain range shorter than half a step has no interval: it draws a single line at position 0.
// Positions outside 0..1 stay in the lists; their lines are placed one pixel beyond the edge.
//
// Positions change on "lines-update" (a ruler's "hairlines-update" or a range's
// "min-max-update"), rectangles after that or a change of the view's area, both in prepareDraw on
// the UI thread; draw only reads and may run for several sectors at once.
#include "CArray.h"
#include "CMinMax.h"
#include "CTarget.h"
#include "CView.h"
#include "DoubleEpsilon.h"

namespace lumo {

class CGraphLogLines : public CView {
public:
    static constexpr const char* Tag = "ui:graph-log-lines";
    static constexpr double Epsilon = DoubleEpsilon;
    // The decades of a frequency range without a ruler.
    static constexpr double DecadeMultipliers[5] = {1.0, 10.0, 100.0, 1000.0, 10000.0};

    using CPositions = CArray<double, 32>;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    ~CGraphLogLines() override;

    long init() override;
    long initChilds() override;
    long handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip) override;
    bool prepareDraw() override;
    void draw(const CSector& sector) const override;

    virtual long onLinesUpdate();

    // Positions along the width (vertical lines) and the height (horizontal lines), 0..1.
    void updateLogLines();
    // One clip region per line from the positions.
    void updateArea();

    const CPositions& getVerticalPositions() const { return vertical; }
    const CPositions& getHorizontalPositions() const { return horizontal; }
    const CArray<int, 32>& getDrawnRegions() const { return drawn; }

private:
    CTarget<CMinMax*> minMaxFreq;
    CTarget<CMinMax*> minMaxGain;
    CTarget<CView*> rulerFreq;
    CTarget<CView*> rulerGain;
    double gainStep = 0.0;
    CPositions vertical;
    CPositions horizontal;
    CArray<int, 32> regions;
    CArray<int, 32> drawn;
    const CColor* lineColor = nullptr;
    bool isLinesDirty = true;
    bool isAreaDirty = true;
};

} // namespace lumo
