#pragma once
// The frame band ("ui:frame-band"): a frame whose "color" may also be "#RRGGBB", drawn as the
// colorized band colour of that RGB colour over the theme colour named by
// "colorized-bands-color-modifier", at the opacity "color-opacity". A colour name drops the band
// colour and draws as any frame. A malformed '#' value is white; more than six digits use six.
//
// The modifier and the opacity are read once, in initChilds: a '#' colour set before then has
// opacity 0 and no modifier until it is set again. Uses the view's handler table. Editor thread
// only.
#include "CColorizedBandColor.h"
#include "CFrame.h"

#include <memory>

namespace lumo {

class CFrameBand : public CFrame {
public:
    static constexpr const char* Tag = "ui:frame-band";

    static CObject* create();

    long initChilds() override;
    bool prepareDraw() override;
    long attrColor(CAttribute& attr) override;

    // The RGB colour of a "#RRGGBB" value: the digits after '#', at most six, as one hexadecimal
    // number; -1 (white) when they are not one.
    static CColor::CColorRGB parseBandColor(const CString& value);

    // Null while the colour is a name.
    const CColorizedBandColor* getBandColor() const { return bandColor.get(); }
    const CColor* getModifier() const { return modifier; }
    double getColorOpacity() const { return colorOpacity; }

private:
    std::unique_ptr<CColorizedBandColor> bandColor;
    double colorOpacity = 0.0;
    const CColor* modifier = nullptr; // not owned
};

} // namespace lumo
