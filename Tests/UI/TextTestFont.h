#pragma once
// The synthetic font and image sets of the text and control tests: a font object "font.test"
// with up to five styles of fixed advances and stated metrics, and the image sets "is.button"
// (its range "HR" is the rule of separator lines) and "is.icons", all compiled from pixels made
// here, stored and loaded through the shared tree as the product's sets are. Nothing depends on
// FreeType, so tests may state exact widths and heights.
//
// Sizes are given in view pixels at UI scale 1; every layer is compiled at LayerScale pixels per
// view pixel, so a glyph of advance a is round(a x uiScale) wide at uiScale and an image of size
// s is floor(s x uiScale) wide.
//
// One instance at a time: it makes the shared tree when there is none (and removes it again),
// registers the "font" and "imageset" tags and the memory resources, and undoes all of it when
// destroyed.
#include "CFontObject.h"
#include "CImageSetObject.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumo::texttest {

struct TextFontSpec {
    // Advance of every glyph (and of the space) per style slot (bold, bold-italic, italic,
    // regular, superscript); 0 leaves the style out, so the wrapper falls back to "regular".
    std::array<int, CFontObject::StyleCount> advances = {7, 8, 6, 5, 4};
    int ascent = 10;
    int descent = 3;
    int topGap = 2;
    // Glyphs exist for the codes from 32 up to this one; the font's image count is last + 1.
    int lastCode = 126;
};

// An image of an image set: its range name and draw size at UI scale 1.
struct TextTestImage {
    std::string range;
    int width;
    int height;
};

// Where the sets come from when they are not synthetic: a resource name or a file per font
// style ("" leaves the style out) and per image set.
struct TextSetFiles {
    std::array<std::string, CFontObject::StyleCount> fonts;
    std::string button;
    std::string icons;
};

// The build's own sets under gfx: "base.fnt" as the regular face and the button and check-box
// image sets; none when the build made no fonts there.
inline std::optional<TextSetFiles> builtTextSetFiles(const std::string& gfx)
{
    if (!std::filesystem::exists(gfx + "/Fonts/base.fnt"))
        return std::nullopt;
    TextSetFiles files;
    files.fonts[CFontObject::Regular] = gfx + "/Fonts/base.fnt";
    files.button = gfx + "/Imagesets/button.is";
    files.icons = gfx + "/Imagesets/checkbox.is";
    return files;
}

class TextTestFont {
public:
    static constexpr double LayerScale = 2.0;

    // "is.button": HR (the rule) 30 x 2 after a plain image 6 x 6 at index 0, then the sub-list
    // arrow DynListArrow 6 x 8.
    static std::vector<TextTestImage> buttonImages() { return {{"plain", 6, 6}, {"HR", 30, 2}, {"DynListArrow", 6, 8}}; }
    // "is.icons": dot 6 x 6 (image 0, the fallback), tall 4 x 20, wide 12 x 8.
    static std::vector<TextTestImage> iconImages() { return {{"dot", 6, 6}, {"tall", 4, 20}, {"wide", 12, 8}}; }

    explicit TextTestFont(const TextFontSpec& spec = TextFontSpec());
    // The same objects over sets loaded from elsewhere (the build's real fonts, for pictures);
    // the TextFontSpec then says nothing about them.
    explicit TextTestFont(const TextSetFiles& files);
    ~TextTestFont();
    TextTestFont(const TextTestFont&) = delete;
    TextTestFont& operator=(const TextTestFont&) = delete;

    CFontObject* getFontObject() const { return fontObject; }
    // The first error met while building ("" for none). The builder uses no test framework, so
    // that fuzz targets can build the same sets.
    const std::string& getFailure() const;
    const TextFontSpec& getSpec() const { return spec; }
    // The image of an "is.icons" or "is.button" range, as findImage gives it.
    static CImage* findImage(const char* setPath, const char* range);

    // The glyph advance of a style at a UI scale, as the wrapper computes it.
    double advance(int style, double uiScale) const;

private:
    void registerTags();
    void buildTree(const TextSetFiles& files);
    void addResource(const std::string& name, std::vector<unsigned char> bytes);
    // A child with its attributes, initialised (its children loaded only when complete).
    CObject* addObject(CObject* parent, const char* tag, const char* name,
                       const std::vector<std::pair<std::string, std::string>>& attributes, bool complete = true);

    TextFontSpec spec;
    std::vector<std::string> resourceNames;
    std::vector<std::vector<unsigned char>> resourceBytes;
    bool ownsSharedTree = false;
    CObject* group = nullptr; // the objects made here, under the shared root
    CFontObject* fontObject = nullptr;
};

} // namespace lumo::texttest
