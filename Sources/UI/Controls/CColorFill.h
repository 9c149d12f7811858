#pragma once
// The colour fill ("ui:color-fill"): a view that covers its whole area with shade 255 of one
// colour ramp at the view's draw opacity. The colour picker paints the pure hue with it under the
// field's white and black gradient images. Until a ramp is assigned the ramp has no shades and
// the view draws nothing.
//
// UI thread for setColor; draw only reads the ramp.
#include "CColor.h"
#include "CView.h"

namespace lumo {

class CColorFill : public CView {
public:
    static constexpr const char* Tag = "ui:color-fill";
    // The shade drawn: with the picker's ramp (contrast 0.5, brightness 0) the base colour itself.
    static constexpr int FillShade = 255;

    static CObject* create();

    void draw(const CSector& sector) const override;

    // The ramp to draw from the next frame on; the caller redraws the view.
    CColor& getColor() { return color; }
    const CColor& getColor() const { return color; }

private:
    CColor color;
};

} // namespace lumo
