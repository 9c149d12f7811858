#pragma once
// Whether writing stays readable under a colour theme: the contrast between a writing colour and
// the ground it is drawn on, as they come out of the ramps the palette builds from them.
//
// A colour is judged at the shade that draws it: writing (glyphs, marks) at the full shade, a
// ground at the shade of a panel's or a button's face. Each is laid over what lies under it with
// its opacity, as the raster blends bytes: the base ground (the panels) over the window's black,
// any other ground over the base, the writing over its ground. The measure is the ratio of the
// relative luminances of writing and ground, each plus 0.05 (1 for no difference, 21 for white on
// black).
//
// Pure computation; builds two ramps per call.

namespace lumo::themereadability {

// The numbers of one colour as a theme record holds them: brightness, contrast, opacity and tone
// (0xRRGGBB; -1, unset, is white as it is in a ramp).
struct CColorValues {
    double brightness = 0;
    double contrast = 0.5;
    double opacity = 1;
    int tone = -1;
};

// The shade index that draws writing, and the one of the faces that grounds are drawn with.
constexpr int WritingShade = 255;
constexpr int GroundShade = 170;

// Below this ratio writing is taken as unreadable: a theme whose writing is blacked out, faded out
// or drawn in its ground's colour gives 1 to 1.4. Legible text wants 3 and more, but a scheme may
// be deliberately dim (every brightness down by 60 gives 2.4) and the product's own schemes have
// pairs near 2 (the light scheme's status line, the soft schemes' selection).
constexpr double MinContrastRatio = 1.8;

// The ratio for writing in `writing` on `ground`; ground lies over `base` unless base is null (the
// ground is the base itself and lies over black).
double contrastRatio(const CColorValues& writing, const CColorValues& ground, const CColorValues* base);

} // namespace lumo::themereadability
