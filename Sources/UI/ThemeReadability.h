#pragma once
// Whether writing stays readable under a colour theme: the contrast between a writing colour and
// the ground it is drawn on, as they come out of the ramps the palette builds from them.
//
// A colour is judged at the shades that draw it: writing (glyphs, marks) at the full shade, a
// ground at the shades of what draws it (a panel's face, a pop-up's darker one, a button's face
// shaded from top to bottom, a list row's fill at the full shade). Each is laid over what lies
// under it with its opacity, as the raster blends bytes: the base ground (the panels) over the
// window's black, any other ground over the base, the writing over its ground, faded further
// where the view draws it so (a list's faded rows). The measure is the ratio of the relative
// luminances of writing and ground, each plus 0.05 (1 for no difference, 21 for white on black).
// A ground shaded across the writing's own luminance hides it somewhere between: 1.
//
// Pure computation; builds a few ramps per call, or once per colour through a CRampCache.
#include "CString.h"
#include "CStructArray.h"

#include <memory>
#include <vector>

namespace lumo::themereadability {

// The numbers of one colour as a theme record holds them: brightness, contrast, opacity and tone
// (0xRRGGBB; -1, unset, is white as it is in a ramp).
struct CColorValues {
    double brightness = 0;
    double contrast = 0.5;
    double opacity = 1;
    int tone = -1;
};

// The shade index that draws writing and fills, and the one of the panels' faces, which grounds
// are drawn with unless a pair names other shades.
constexpr int WritingShade = 255;
constexpr int GroundShade = 170;

// How a pair is drawn: the ground's shades (from one to the other), and the share of its opacity
// the writing is drawn with.
struct CPairDrawing {
    int groundFrom = GroundShade;
    int groundTo = GroundShade;
    double writingOpacity = 1.0;
};

// Below this ratio writing is taken as unreadable: a theme whose writing is blacked out, faded out
// or drawn in its ground's colour gives 1 to 1.4. Legible text wants 3 and more, but a scheme may
// be deliberately dim, and the product's own schemes have pairs near 2 (a selected row's light
// text on its gold fill, the A|B switch's dim letter on the title bar).
constexpr double MinContrastRatio = 1.8;

// The ramps of the colours a run of pairs judges, each built once (a ramp costs 256 conversions
// through CIE Lab, a theme's check some forty pairs of a few colours each).
class CRampCache {
public:
    CRampCache();
    ~CRampCache();
    CRampCache(const CRampCache&) = delete;
    CRampCache& operator=(const CRampCache&) = delete;

    // The values' ramp at the shade, in bytes.
    void getRGB(const CColorValues& values, int shade, int& r, int& g, int& b);

private:
    struct CEntry;
    std::vector<std::unique_ptr<CEntry>> entries;
};

// The ratio for writing in `writing` on `ground`, the least over the ground's shades; ground lies
// over `base` unless base is null (the ground is the base itself and lies over black). The ramps
// come from `cache` when one is given.
double contrastRatio(const CColorValues& writing, const CColorValues& ground, const CColorValues* base,
                     const CPairDrawing& drawing = {}, CRampCache* cache = nullptr);

// A pair as a palette names it: "Writing[*share]:Ground[@shade[-shade]]", such as "Text:Panel",
// "Text*0.33:Panel@90-170" or "Text:Selection@255" (shades 0 to 255, a share 0 to 1). False for
// anything else.
bool parsePair(const CString& text, CString& writing, CString& ground, CPairDrawing& drawing);
// The pairs of a list separated by blanks (spaces, tabs, line ends).
void splitPairs(const CString& list, CStructArray<CString, 32>& pairs);

} // namespace lumo::themereadability
