#pragma once
// Captions in the text view tests' window: the synthetic font "shared::font.test" (regular
// advance 5, ascent 10, descent 3, top gap 2, glyph boxes one narrower than their advance and
// as tall as the capitals, hanging from their point), the image sets "is.icons" and "is.button",
// and the palette of constant greys, so that a pixel tells which colour drew it. The measures
// the tests expect are computed here from the font's and images' stated sizes.
#include "CCaption.h"
#include "TextViewSupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace lumo::captiontest {

using testsupport::errorLines;
using testsupport::str;
using textviewtest::TextViewTest;

class CaptionTest : public TextViewTest {
protected:
    void SetUp() override
    {
        TextViewTest::SetUp();
        registerCreator(CCaption::Tag, &CCaption::create, &CCaption::registerHandlers);
    }

    // A caption under the window, laid out, with the test font and the text colour unless the
    // attributes say otherwise (handlers run after init, as a description applies them).
    CCaption* makeCaption(const char* name, const viewtest::Attrs& attrs, bool withFont = true)
    {
        viewtest::Attrs all = {{"placement", "overlay"}, {"width", "compact"}, {"height", "compact"},
                               {"text-color", "/Text"}};
        if (withFont)
            all.push_back({"font-name", "shared::font.test"});
        for (const auto& a : attrs) {
            const auto same = std::find_if(all.begin(), all.end(), [&](const auto& b) { return std::string(b.first) == a.first; });
            if (same != all.end())
                *same = a;
            else
                all.push_back(a);
        }
        auto* caption = dynamic_cast<CCaption*>(makeObject(window, CCaption::Tag, name, all));
        layout();
        return caption;
    }

    // A caption named "label" + serial whose title (UTF-8) is set after creation, laid out.
    CCaption* captionWithTitle(const char* utf8, int serial)
    {
        const std::string name = "label" + std::to_string(serial);
        CCaption* caption = makeCaption(name.c_str(), {});
        if (caption == nullptr)
            return nullptr;
        CString title;
        title.assignUTF8(reinterpret_cast<const unsigned char*>(utf8));
        CAttribute value;
        value = title;
        EXPECT_EQ(caption->attrTitle(value), 0);
        layout();
        return caption;
    }

    // The stated sizes at a UI scale, in pixels.
    double scale() const { return manager->getVisualScale(); }
    double glyphAdvance() const { return std::round(font->getSpec().advances[CFontObject::Regular] * scale()); }
    double ascent() const { return std::round(font->getSpec().ascent * scale()); }
    double descent() const { return std::round(font->getSpec().descent * scale()); }
    double topGap() const { return std::round(font->getSpec().topGap * scale()); }
    double lineHeight() const { return ascent() + descent(); }
    // An image of w × h view units: its box at the scale.
    double imageSize(int units) const { return std::floor(units * scale()); }
    // The drawn glyph box: one narrower than the advance, as tall as the capitals.
    double glyphWidth() const { return (font->getSpec().advances[CFontObject::Regular] - 1) * scale(); }
    double glyphHeight() const { return (font->getSpec().ascent - font->getSpec().topGap) * scale(); }

    static double compact(CCaption* caption, int variable)
    {
        return caption->getViewArea()->getValue(variable);
    }

    // The scanner's lines among the log's (the fixture's window logs colours its palette lacks).
    static std::vector<std::string> captionLines(const std::vector<std::string>& lines)
    {
        std::vector<std::string> kept;
        for (const std::string& line : lines)
            if (line.rfind("Errors in caption:", 0) == 0)
                kept.push_back(line);
        return kept;
    }

    // The line the scanner logs for the caption's title.
    static std::string errorLine(CCaption* caption)
    {
        return "Errors in caption: " + str(caption->getTitle()) + " // " + str(caption->getFullName());
    }
};

} // namespace lumo::captiontest
