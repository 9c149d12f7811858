#pragma once
// Reading a wrapper's layout back for the text tests: each line as its items' characters (an
// inline image as '@'), style slots and colour slots, with its geometry; and an owner that
// records what the wrapper and the editor ask of their view.
#include "CFont.h"
#include "CTextEditorOwner.h"
#include "CTextWrapper.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace lumo::texttest {

struct LineLayout {
    int paragraph = 0;
    std::string items;  // displayed characters, '@' for an inline image
    std::string styles; // font slot digit per glyph, '-' for an image
    int start = 0;
    double x = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double spaceExtra = 0;

    bool operator==(const LineLayout& o) const
    {
        return paragraph == o.paragraph && items == o.items && styles == o.styles && start == o.start && x == o.x &&
               top == o.top && width == o.width && height == o.height && spaceExtra == o.spaceExtra;
    }
};

inline std::ostream& operator<<(std::ostream& out, const LineLayout& l)
{
    return out << "{p" << l.paragraph << " '" << l.items << "' " << l.styles << " start " << l.start << " x " << l.x
               << " top " << l.top << " w " << l.width << " h " << l.height << " extra " << l.spaceExtra << "}";
}

// The font slot whose font gives this glyph image for the code; the first of equal slots.
inline char slotOf(const CTextWrapper& wrapper, const CCharacter& item, int code)
{
    for (int slot = 0; slot < CTextWrapper::SlotCount; ++slot)
        if (wrapper.fonts[slot] != nullptr && wrapper.fonts[slot]->getImage(code) == item.image)
            return static_cast<char>('0' + slot);
    return '?';
}

// Every line in paragraph order, read against the displayed texts given; the links between the
// lines must follow the same order.
inline std::vector<LineLayout> linesOf(CTextWrapper& wrapper, const std::vector<std::string>& shown)
{
    wrapper.update();
    std::vector<LineLayout> out;
    const CLine* previous = nullptr;
    for (int p = 0; p < wrapper.paragraphs.getCount(); ++p)
        for (int k = 0; k < wrapper.paragraphs[p].lines.getCount(); ++k) {
            const CLine* line = &wrapper.paragraphs[p].lines[k];
            EXPECT_EQ(line->prev, previous);
            if (previous != nullptr) {
                EXPECT_EQ(previous->next, line);
            }
            previous = line;
            LineLayout l{line->paragraph, "", "", line->startIndex, line->x, line->top, line->width, line->height,
                         line->spaceExtra};
            const std::string& text = shown.at(static_cast<size_t>(p));
            for (const CCharacter& c : line->characters) {
                const int code = c.textIndex < static_cast<int>(text.size()) ? static_cast<unsigned char>(text[c.textIndex]) : 0;
                l.items += c.isGlyph ? static_cast<char>(code) : '@';
                l.styles += c.isGlyph ? slotOf(wrapper, c, code) : '-';
            }
            out.push_back(l);
        }
    if (previous != nullptr) {
        EXPECT_EQ(previous->next, nullptr);
    }
    return out;
}

struct RecordingOwner : CTextEditorOwner {
    CViewArea* getTextLayoutArea() override { return area; }
    void updateClipRegions() override { ++clipUpdates; }
    void redrawArea(const CRectangle& r) override { redraws.push_back(r); }
    void redrawAll() override { ++wholeRedraws; }

    CViewArea* area = nullptr;
    int clipUpdates = 0;
    int wholeRedraws = 0;
    std::vector<CRectangle> redraws;
};

} // namespace lumo::texttest
