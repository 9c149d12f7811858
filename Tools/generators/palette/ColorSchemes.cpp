#include "ColorSchemes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace lumo::generators {

namespace {

// Little-endian fields as the framework's streams write them.
class FormWriter {
public:
    void int32(int value)
    {
        const auto bits = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    }
    void real(double value)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    }
    void text(const std::string& value)
    {
        int32(static_cast<int>(value.size()));
        out += value;
    }
    std::string out;
};

class FormReader {
public:
    explicit FormReader(const std::string& in) : in(in) { }
    bool int32(int& value)
    {
        if (in.size() - at < 4)
            return false;
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
        at += 4;
        value = static_cast<int>(bits);
        return true;
    }
    bool real(double& value)
    {
        if (in.size() - at < 8)
            return false;
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= static_cast<uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
        at += 8;
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    // A length-prefixed run of bytes; a negative length or one past the end is damage.
    bool text(std::string& value)
    {
        int size = 0;
        if (!int32(size) || size < 0 || static_cast<size_t>(size) > in.size() - at)
            return false;
        value = in.substr(at, static_cast<size_t>(size));
        at += static_cast<size_t>(size);
        return true;
    }
    bool atEnd() const { return at == in.size(); }

private:
    const std::string& in;
    size_t at = 0;
};

struct Rgb {
    double r, g, b;
};

Rgb split(int tone)
{
    return {static_cast<double>((tone >> 16) & 0xFF), static_cast<double>((tone >> 8) & 0xFF),
            static_cast<double>(tone & 0xFF)};
}

int join(const Rgb& c)
{
    auto channel = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); };
    return (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

double luminance(const Rgb& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

// A grey or nearly so: what a scheme recolours. Accents keep their hue.
bool isNeutral(int tone)
{
    if (tone < 0)
        return false;
    const Rgb c = split(tone);
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) <= 40.0;
}

struct Recipe {
    const char* name;
    int tint;        // -1: none
    double strength; // share of the tinted colour
    bool light;      // neutrals turned from dark to light
    double contrast; // factor on every record's contrast
};

// Keeps the colour's luminance while moving it towards the tint's hue.
int tinted(int tone, int tint, double strength)
{
    const Rgb c = split(tone), t = split(tint);
    const double scale = luminance(c) / std::max(luminance(t), 1.0);
    return join({c.r * (1 - strength) + t.r * scale * strength, c.g * (1 - strength) + t.g * scale * strength,
                 c.b * (1 - strength) + t.b * scale * strength});
}

int recoloured(int tone, const Recipe& recipe)
{
    if (!isNeutral(tone))
        return tone;
    if (recipe.light)
        tone = 0xFFFFFF - tone;
    if (recipe.tint >= 0)
        tone = tinted(tone, recipe.tint, recipe.strength);
    return tone;
}

const Recipe Recipes[] = {
    {"Gray", -1, 0.0, false, 1.0},       {"Blue", 0x466EBE, 0.45, false, 1.0},
    {"Beige", 0xC8AF82, 0.45, false, 1.0}, {"Red", 0xBE4646, 0.4, false, 1.0},
    {"Green", 0x50A05A, 0.4, false, 1.0},  {"Brown", 0x96643C, 0.5, false, 1.0},
    {"White", -1, 0.0, true, 1.0},         {"Cyan", 0x3CAAB4, 0.45, false, 1.0},
    {"Gray Soft", -1, 0.0, false, 0.7},    {"Beige Soft", 0xC8AF82, 0.45, false, 0.7},
};

// Where a recipe leaves writing unreadable (a pair of the palette's check below its minimum, or
// too close to it to draw readable), the scheme's colour is set by hand; the rest of the scheme is
// the recipe's. NaN and -2 keep the recipe's value.
struct Adjustment {
    const char* scheme;
    const char* colour;
    double brightness;
    double contrast;
    int tone;
};

constexpr double Kept = std::numeric_limits<double>::quiet_NaN();
constexpr int KeptTone = -2;

const Adjustment Adjustments[] = {
    // Light text on the gold of a selected row: the red and brown tints make the text darker.
    {"Red", "Selection", -8.0, Kept, KeptTone},
    {"Brown", "Selection", -5.0, Kept, KeptTone},
    // The light scheme's dialogs, lists and messages lie on the panels' darker shades: a flatter
    // ramp keeps them light under its dark text.
    {"White", "Panel", 20.0, 0.65, KeptTone},
    {"White", "Text", Kept, Kept, 0x000000},
    {"White", "KnobLabels", Kept, 0.75, KeptTone},
    {"White", "EditBox", Kept, 0.85, KeptTone},
    {"White", "Button_Error", 30.0, 0.8, KeptTone},
    // The status line stays dark: its mouse icons stay light, as its text is.
    {"White", "HIDIcon", Kept, Kept, 0xE6E6E6},
    // The A|B letters lie on a dark shadow, or on the light title bar when shadows are off: only
    // light letters read on both.
    {"White", "Selection", 15.0, Kept, KeptTone},
    {"White", "ButtonAB", 20.0, Kept, KeptTone},
};

void adjust(const Recipe& recipe, ThemeRecord& record)
{
    for (const Adjustment& a : Adjustments) {
        if (recipe.name != std::string(a.scheme) || record.name != a.colour)
            continue;
        if (!std::isnan(a.brightness))
            record.brightness = a.brightness;
        if (!std::isnan(a.contrast))
            record.contrast = a.contrast;
        if (a.tone != KeptTone)
            record.tone = a.tone;
    }
}

} // namespace

bool readThemeForm(const std::string& form, std::vector<ThemeRecord>& records)
{
    records.clear();
    FormReader in(form);
    int version = 0;
    if (!in.int32(version) || version != 1)
        return false;
    for (;;) {
        ThemeRecord record;
        if (!in.text(record.name))
            return false;
        if (record.name.empty())
            return in.atEnd();
        if (!in.real(record.brightness) || !in.real(record.contrast) || !in.real(record.opacity)
            || !in.int32(record.tone) || !in.int32(record.tone2) || !in.int32(record.tone3))
            return false;
        records.push_back(std::move(record));
    }
}

std::string writeThemeForm(const std::vector<ThemeRecord>& records)
{
    FormWriter out;
    out.int32(1);
    for (const ThemeRecord& record : records) {
        out.text(record.name);
        out.real(record.brightness);
        out.real(record.contrast);
        out.real(record.opacity);
        out.int32(record.tone);
        out.int32(record.tone2);
        out.int32(record.tone3);
    }
    out.text(std::string());
    return out.out;
}

std::vector<ColorScheme> makeColorSchemes(const std::vector<ThemeRecord>& base)
{
    std::vector<ColorScheme> schemes;
    for (const Recipe& recipe : Recipes) {
        std::vector<ThemeRecord> records = base;
        for (ThemeRecord& record : records) {
            record.tone = recoloured(record.tone, recipe);
            record.tone2 = recoloured(record.tone2, recipe);
            record.tone3 = recoloured(record.tone3, recipe);
            record.contrast *= recipe.contrast;
            adjust(recipe, record);
        }
        schemes.push_back({recipe.name, writeThemeForm(records)});
    }
    return schemes;
}

std::string writeSchemeFile(const std::vector<ColorScheme>& schemes)
{
    FormWriter out;
    out.int32(static_cast<int>(schemes.size()));
    for (const ColorScheme& scheme : schemes) {
        out.text(scheme.name);
        out.text(scheme.theme);
    }
    return out.out;
}

bool readSchemeFile(const std::string& bytes, std::vector<ColorScheme>& schemes)
{
    schemes.clear();
    FormReader in(bytes);
    int count = 0;
    if (!in.int32(count) || count < 0)
        return false;
    for (int i = 0; i < count; ++i) {
        ColorScheme scheme;
        if (!in.text(scheme.name) || !in.text(scheme.theme))
            return false;
        schemes.push_back(std::move(scheme));
    }
    return in.atEnd();
}

} // namespace lumo::generators
