#pragma once
// Helpers of the graphic resource tests: the build's outputs read as a bundle embeds them, and
// the geometry of stored layer records.
#include "GraphicSetHelpers.h"

#include "CImageSet.h"
#include "CImageTexture.h"

#include <fstream>
#include <sstream>
#include <string>

namespace lumo::gfxtest {

// The 24 image sets, in the resource directory's row order.
inline const char* const SetNames[] = {
    "button",      "buttonab", "checkbox", "colorpicker", "csurface",    "csurfacebg", "editbox",   "frame",
    "groupcaption", "knob",    "levelmeter", "listoutline", "multichange", "popup2",   "popup",     "ruler",
    "screenshots", "scroller", "shadow",   "shadowhard",  "shadowknob",  "statusbar",  "texture",   "quenlor"};

// The bytes of a file the build made under build/Tools/gfx/Gfx ("Fonts/base.fnt").
inline Bytes builtResource(const std::string& relative)
{
    std::ifstream file(std::string(LUMO_GFX_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    const std::string s = text.str();
    return Bytes(s.begin(), s.end());
}

// Loads a built resource in place, as the bundle does, expecting no error and no log line; the
// bytes must outlive the set.
inline void loadBuilt(CDataSet& set, const std::string& relative, Bytes& bytes)
{
    bytes = builtResource(relative);
    ASSERT_FALSE(bytes.empty()) << relative;
    LogCapture log;
    ASSERT_EQ(loadVia(set, bytes, Via::Borrowing), "");
    EXPECT_EQ(log.lines, std::vector<std::string>());
}

inline std::string descriptionPath(const std::string& relative)
{
    return std::string(LUMO_GFX_SOURCE) + "/" + relative;
}

// Where a layer lies wrong on its page, or "" (margins 2 before, 3 after).
inline std::string placementFault(const CImageSet& set, const CImageLayerData& r)
{
    if (r.page < 0)
        return r.width == 0 || r.height == 0 || r.getPixels() != nullptr ? "" : "no pixels";
    const CImageTexture* page = set.getTexture(r.page);
    if (page == nullptr)
        return "page " + std::to_string(r.page) + " missing";
    if (page->channels != r.bytesPerPixel)
        return "channels differ";
    if (r.pageX < 2 || r.pageY < 2 || r.pageX + r.width + 3 > page->width || r.pageY + r.height + 3 > page->height)
        return "outside its page with margins";
    return "";
}

} // namespace lumo::gfxtest
