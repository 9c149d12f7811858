#pragma once
// The panel gradient ("ui:gradient-base"): laid over other views, it shades what lies below it
// from its top edge through its middle row to its bottom edge. In the multiplier mode every
// colour byte is multiplied by a factor that runs through "mult-top", "mult-center" and
// "mult-bottom", pulled toward 1 by the draw opacity; in the RGB mode each row is painted with
// a three-point colour gradient ("color-top", "color-center", "color-bottom" as
// red × 65536 + green × 256 + blue) and the draw opacity only switches the view on or off.
//
// The settings are read once in init. draw only reads them, so sectors may be drawn on several
// threads at once. A gradient whose factors are missing reads them as 0 and blackens its area.
#include "CView.h"

namespace lumo {

class CGradientBase : public CView {
public:
    static constexpr const char* Tag = "ui:gradient-base";
    // Factors are 16.16 fixed point; one above this saturates every non-zero byte anyway, and
    // keeping below it keeps v × f inside 32 bits.
    static constexpr long long MaxFactor = 1LL << 24;

    static CObject* create();

    long init() override;
    void draw(const CSector& sector) const override;

    // The factor of a row at t (0 top edge, 1 bottom edge) under draw opacity w, in 16.16
    // fixed point, never negative.
    int getRowFactor(double t, double w) const;
    // The RGB mode's colour of a row at t.
    void getRowColor(double t, unsigned char rgb[3]) const;

protected:
    unsigned char colorTop[3] = {0, 0, 0};
    unsigned char colorCenter[3] = {0, 0, 0};
    unsigned char colorBottom[3] = {0, 0, 0};
    bool isRgbMode = false;
    double multTop = 0.0;
    double multCenter = 0.0;
    double multBottom = 0.0;
};

} // namespace lumo
