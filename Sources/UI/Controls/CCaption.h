#pragma once
// The caption ("ui:caption"): a one-line label drawn glyph by glyph in the regular style of a
// bitmap font, with inline images written "[IMG=set#image]" or "[IMG=set#image:colour]"
// (without a colour the image takes the text colour, named "Text"). It sizes itself to its text
// ("compact-width", "compact-height") and aligns the text inside its area. No wrapping and no
// other mark-up: any other "[" is logged as "Errors in caption: <title>" on every scan, and the
// text up to the next "]" is skipped (to the end when there is none), except a "[" followed by the
// invisible mark of a name shown as it is (ShownName.h), which is a bracket like any letter.
// A title wider than the view's room (its width less its inner borders) is drawn from its start
// up to where "..." still fits 2 pixels inside the room, and ends in "..."; its compact size stays
// the whole title's. A caption unclipped to a parent (a ruler's figure) is drawn whole.
//
// Measures at the UI scale S, for a layer of its own scale s: a glyph advances the pen by
// round(advance × S / s); an inline image by floor((w + extra width) × S / s) and stands
// floor((h + extra height) × S / s) high. Points are snapped to pixels by round(round(10 v) / 10),
// half away from zero, so a pen at 2.46 draws at 3: the compact size comes back from the layout
// through view units with four decimals, and a stray ten-thousandth must not move a glyph.
//
// Colour slot 0 is the text colour ("text-color"). A font object without a regular style counts
// as no font: the caption then measures 0 × 0 and draws nothing.
//
// UI thread only, except draw, which may run on drawing threads: it reads the view, the colours
// prepareDraw resolved and the shared tree's sets, and logs malformed mark-up.
#include "CMap.h"
#include "CView.h"

namespace lumo {

class CFont;
class CFontObject;
class CImageLayer;
class CImageLayerData;

// A glyph's pen advance at the UI scale, in whole pixels (saturated). An inline image advances
// by its layer's getDrawWidth and stands getDrawHeight high.
int captionGlyphAdvance(const CImageLayerData& layer, double uiScale);
// A drawing coordinate snapped to its pixel: round(round(v × 10) × 0.1), half away from zero,
// saturated.
int captionSnap(double v);

class CCaption : public CView {
public:
    static constexpr const char* Tag = "ui:caption";
    // The colour name of an inline image that names none, and of the text itself.
    static constexpr const char* TextColorName = "Text";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    CCaption();
    ~CCaption() override;

    long initChilds() override;
    void draw(const CSector& sector) const override;
    // Resolves the colours of the title; false (nothing to draw) without a font or a title.
    bool prepareDraw() override;

    virtual long attrFontName(CAttribute& attr);
    virtual long attrTextAlignment(CAttribute& attr);
    virtual long attrTextAlignmentV(CAttribute& attr);
    virtual long attrTextColor(CAttribute& attr);
    virtual long attrTitle(CAttribute& attr);
    // Writes "compact-width" and "compact-height" (0 × 0 without a font or a title).
    long updateCompactSize() override;

    // Reads the title at pos: the layer to draw there (null for none), the colour name of an
    // inline image (empty for a glyph), pos left on the last character consumed. Without a font
    // only inline images are found. Malformed mark-up is logged.
    void getImageAtPos(CFont* font, int& pos, CImageLayer*& layer, CString& colourName) const;

    const CString& getTitle() const { return title; }

    // How a title wider than the room (in pixels) is drawn: its first `kept` layers along the
    // scan, then "..." in the text colour, `width` in all, at most the room less 2; kept -1 when
    // the title fits (or the font has no dot), and it is drawn whole.
    struct CElision {
        int kept = -1;
        double width = 0;
        CImageLayer* dot = nullptr;
    };
    CElision elision(CFont* font, double room) const;
    CFontObject* getFontObject() const { return fontObject; }
    int getAlignmentH() const { return alignmentH; }
    int getAlignmentV() const { return alignmentV; }
    const CMap<CString, const CColor*>& getColourMap() const { return colourMap; }

    // The regular style of the font object, or null.
    CFont* regularFont() const;

private:
    double visualScale() const;
    // endWord gives 1, "center" 0, anything else -1; a change redraws.
    void setAlignment(const CString& word, const char* endWord, signed char& alignment);

    CMap<CString, const CColor*> colourMap;
    CFontObject* fontObject = nullptr; // not owned: the shared tree's
    CString title;
    signed char alignmentH = -1;
    signed char alignmentV = -1;
    CString fontName;
};

} // namespace lumo
