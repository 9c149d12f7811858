#pragma once
// The editor's colour schemes, made from its own theme: "Gray" is the theme as authored, the
// others tint, lighten or soften its neutral colours (greys), so that accents such as the meter
// zones or the knob colours keep their meaning in every scheme. Pure functions over the theme
// form the palette writes and reads (int32 version 1; records of name, brightness, contrast,
// opacity, tone, tone2, tone3; an empty name ends).
#include <string>
#include <vector>

namespace lumo::generators {

struct ThemeRecord {
    std::string name;
    double brightness = 0.0, contrast = 0.5, opacity = 1.0;
    int tone = -1, tone2 = -1, tone3 = -1; // 0xRRGGBB, or -1 for none
};

struct ColorScheme {
    std::string name;
    std::string theme; // the theme form
};

// False for a damaged form (other version, a cut record, no end).
bool readThemeForm(const std::string& form, std::vector<ThemeRecord>& records);
std::string writeThemeForm(const std::vector<ThemeRecord>& records);

// The ten schemes in the drop-down's order: "Gray", "Blue", "Beige", "Red", "Green", "Brown",
// "White", "Cyan", "Gray Soft", "Beige Soft". Each holds every record of base, in its order.
std::vector<ColorScheme> makeColorSchemes(const std::vector<ThemeRecord>& base);

// The schemes as one file for the preset capture: int32 count, then per scheme its name and its
// theme form as a string and an int32 length with the bytes.
std::string writeSchemeFile(const std::vector<ColorScheme>& schemes);
// False for a damaged file; lengths are checked against the bytes that remain.
bool readSchemeFile(const std::string& bytes, std::vector<ColorScheme>& schemes);

} // namespace lumo::generators
