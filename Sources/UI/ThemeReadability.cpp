/*
 * Measures how well writing stands out from its ground in a colour theme, and parses the text that
 * names the pairs to measure. Each colour is turned into bytes through a ramp, which the cache
 * keeps for later pairs. The layers are then blended from the bottom up, and the luminances of the
 * two results are compared. Parsing is separate: it yields names and drawing settings, and the
 * caller supplies the colour values for those names.
 */
#include "ThemeReadability.h"

#include "CColor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lumo::themereadability {

namespace {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

// An unset tone of -1 has all bits set, so each masked channel comes out as 255, which is white.
void buildRamp(CColor& ramp, const CColorValues& values)
{
    ramp.assign((values.tone >> 16) & 0xFF, (values.tone >> 8) & 0xFF, values.tone & 0xFF, values.contrast,
                values.opacity, values.brightness);
}

// The colour's shade as its ramp draws it, in bytes (0 to 255 per channel).
Rgb shadeOf(const CColorValues& values, int shade, CRampCache& cache)
{
    int r = 0, g = 0, b = 0;
    cache.getRGB(values, shade, r, g, b);
    return {static_cast<double>(r), static_cast<double>(g), static_cast<double>(b)};
}

// Plain alpha blending per channel: 200 at opacity 0.5 over 100 gives 150. The result counts as
// opaque, so it can serve as the ground of the next layer.
Rgb over(const Rgb& top, double opacity, const Rgb& under)
{
    const double a = std::clamp(opacity, 0.0, 1.0);
    return {a * top.r + (1 - a) * under.r, a * top.g + (1 - a) * under.g, a * top.b + (1 - a) * under.b};
}

// Undoes the sRGB transfer curve, because luminance weights apply to linear light and not to
// stored bytes.
double linear(double byte)
{
    const double c = byte / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1.
double luminance(const Rgb& c)
{
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// A whole number 0 to 255 that makes up the whole text.
bool shadeText(const CString& text, int& shade)
{
    const std::string digits(text.convertToASCII().getASCIIPtr());
    // At most three digits reach atoi, so it cannot overflow; signs, blanks and decimal points are
    // refused.
    if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    shade = std::atoi(digits.c_str());
    // A number such as 300 is refused, but shade has already been overwritten with it.
    return shade <= 255;
}

} // namespace

struct CRampCache::CEntry {
    CColorValues values;
    CColor ramp;
};

// Both are defined here because destroying the entries needs the complete CEntry, which the header
// only declares.
CRampCache::CRampCache() = default;
CRampCache::~CRampCache() = default;

void CRampCache::getRGB(const CColorValues& values, int shade, int& r, int& g, int& b)
{
    // All four numbers must match exactly, since each of them shapes the ramp. The shade is no
    // part of the key: one ramp serves every shade.
    const auto same = [&](const std::unique_ptr<CEntry>& e) {
        return e->values.tone == values.tone && e->values.brightness == values.brightness
            && e->values.contrast == values.contrast && e->values.opacity == values.opacity;
    };
    auto it = std::find_if(entries.begin(), entries.end(), same);
    if (it == entries.end()) {
        it = entries.insert(entries.end(), std::make_unique<CEntry>());
        (*it)->values = values;
        buildRamp((*it)->ramp, values);
    }
    (*it)->ramp.getRGB(r, g, b, shade);
}

double contrastRatio(const CColorValues& writing, const CColorValues& ground, const CColorValues* base,
                     const CPairDrawing& drawing, CRampCache* cache)
{
    // Without a caller's cache, this one still shares ramps within the call, so a ground judged at
    // two shades builds its ramp once.
    CRampCache own;
    CRampCache& ramps = cache != nullptr ? *cache : own;
    const Rgb black;
    Rgb under = black;
    if (base != nullptr)
        under = over(shadeOf(*base, GroundShade, ramps), base->opacity, black);
    const Rgb ink = shadeOf(writing, WritingShade, ramps);
    // The two opacities multiply: a colour at 0.8 drawn with a share of 0.5 is blended at 0.4.
    const double inkOpacity = writing.opacity * std::clamp(drawing.writingOpacity, 0.0, 1.0);
    double least = 0;
    int side = 0;
    // Only the two ends of the shading are measured; the sign check below covers a crossing
    // between them.
    for (const int shade : {drawing.groundFrom, drawing.groundTo}) {
        const Rgb groundDrawn = over(shadeOf(ground, shade, ramps), ground.opacity, under);
        const Rgb writingDrawn = over(ink, inkOpacity, groundDrawn);
        const double a = luminance(writingDrawn) + 0.05;
        const double b = luminance(groundDrawn) + 0.05;
        const int sign = a > b ? 1 : (a < b ? -1 : 0);
        // Lighter on one end of the shading and darker on the other: equal somewhere between.
        if (side != 0 && sign != side)
            return 1.0;
        side = sign;
        const double ratio = std::max(a, b) / std::min(a, b);
        // A ratio is at least 1, so 0 can only mean that none has been taken yet.
        least = least == 0 ? ratio : std::min(least, ratio);
    }
    return least;
}

// "Text*0.33:Panel@90-170" gives Text, Panel, share 0.33 and shades 90 to 170. The outputs are
// written along the way, so after a false result they may be partly filled.
bool parsePair(const CString& text, CString& writing, CString& ground, CPairDrawing& drawing)
{
    drawing = CPairDrawing{};
    const int colon = text.findChar(':');
    // At least one character must stand on each side of the colon.
    if (colon <= 0 || colon + 1 >= text.getLength())
        return false;
    writing = text.substr(0, colon);
    ground = text.substr(colon + 1);
    if (const int star = writing.findChar('*'); star >= 0) {
        const std::string share(writing.substr(star + 1).convertToASCII().getASCIIPtr());
        char* end = nullptr;
        drawing.writingOpacity = std::strtod(share.c_str(), &end);
        // The end check refuses trailing characters, and the negated range test also refuses NaN,
        // which strtod can return.
        if (share.empty() || *end != 0 || !(drawing.writingOpacity >= 0.0 && drawing.writingOpacity <= 1.0))
            return false;
        writing = writing.substr(0, star);
    }
    if (const int at = ground.findChar('@'); at >= 0) {
        const CString shades = ground.substr(at + 1);
        ground = ground.substr(0, at);
        const int dash = shades.findChar('-');
        if (!shadeText(dash < 0 ? shades : shades.substr(0, dash), drawing.groundFrom))
            return false;
        // A single shade sets both ends: "@255" means 255 to 255.
        drawing.groundTo = drawing.groundFrom;
        if (dash >= 0 && !shadeText(shades.substr(dash + 1), drawing.groundTo))
            return false;
    }
    // Catches names left empty by the cuts, as in "*0.5:Panel", and a marker on the wrong side, as
    // in "Text@90:Panel".
    return !writing.isEmpty() && !ground.isEmpty() && writing.findChar('@') < 0 && ground.findChar('*') < 0;
}

void splitPairs(const CString& list, CStructArray<CString, 32>& pairs)
{
    CString spaced = list;
    // split is given a single separator, so the other blanks become spaces first.
    for (const char* blank : {"\n", "\r", "\t"})
        spaced.replace(blank, " ");
    spaced.split(pairs, ' ', true, true);
}

} // namespace lumo::themereadability
