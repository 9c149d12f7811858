/*
 * Lets a frame take its colour from an RGB value as well as from a theme colour name. attrColor
 * builds or drops the band colour, and prepareDraw puts its ramp in place of the colours the base
 * class has just resolved. Layout and drawing stay with CFrame.
 */
#include "CFrameBand.h"

#include "CViewColors.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CFrameBand")

namespace lumo {

CObject* CFrameBand::create()
{
    return new CFrameBand;
}

long CFrameBand::initChilds()
{
    if (long error = CFrame::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    colorOpacity = getDoubleAttribute(CString("color-opacity"));
    modifier = nullptr;
    const CString name = getStringAttribute(CString("colorized-bands-color-modifier"));
    if (!name.isEmpty() && colors != nullptr) {
        const CColor* found = colors->findColor(name);
        // Without a palette, or for a name it lacks, the look-up hands out a stand-in ramp.
        if (found != &CViewColors::getFallbackColor() && found != colors->getPaletteDefaultColor())
            modifier = found;
    }
    return 0;
}

CColor::CColorRGB CFrameBand::parseBandColor(const CString& value)
{
    const CString digits = value.substr(1, 6);
    bool ok = false;
    // The "$" prefix makes stoi read hexadecimal. "#FF8000" gives 16744448, which splits into 255,
    // 128 and 0, so R is 1, G about 0.502 and B 0. The failure value -1 has all its bits set, so
    // each channel masks to 255.
    int n = (CString("$") + digits).stoi(&ok);
    if (!ok)
        n = -1;
    CColor::CColorRGB rgb;
    rgb.R = ((n >> 16) & 255) / 255.0;
    rgb.G = ((n >> 8) & 255) / 255.0;
    rgb.B = (n & 255) / 255.0;
    return rgb;
}

long CFrameBand::attrColor(CAttribute& attr)
{
    CString value;
    attr.getStringConst(value, CString());
    if (value.isEmpty() || value[0] != '#') {
        bandColor.reset();
        if (long error = CFrame::attrColor(attr))
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    if (bandColor == nullptr)
        bandColor = std::make_unique<CColorizedBandColor>();
    bandColor->assign(parseBandColor(value), modifier, true);
    bandColor->getColor().setOpacity(colorOpacity);
    redrawAll();
    return 0;
}

bool CFrameBand::prepareDraw()
{
    if (!CFrame::prepareDraw())
        return false;
    if (bandColor != nullptr) {
        // Every layer takes the band ramp, so that the list still matches the image's layers.
        const CColor* ramp = &bandColor->getColor();
        // This must follow the base call, which fetches fillColor anew each time; that is also how
        // a named colour returns once the band colour is gone. fillShade stays as the base found
        // it.
        for (int i = 0; i < pieceColors.getCount(); ++i)
            pieceColors[i] = ramp;
        fillColor = ramp;
    }
    return true;
}

} // namespace lumo
