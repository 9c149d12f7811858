/*
 * Lays out and draws one line of text in which "[IMG=set#image:colour]" mark-up places images
 * between the glyphs. Sizing, colour collection, cutting and drawing all walk the title through
 * scanTitle() and getImageAtPos(), so they agree on what counts as a layer and how wide it is. A
 * new font or title is stored first, then measured by updateCompactSize(), then redrawn.
 * prepareDraw() must fill colourMap before draw(), which only reads it. When the title is wider
 * than its room, elision() decides how many layers stay in front of three dots.
 */
#include "CCaption.h"

#include "CConsole.h"
#include "CFont.h"
#include "CFontObject.h"
#include "CImage.h"
#include "CImageSetObject.h"
#include "CViewArea.h"
#include "CViewColors.h"
#include "CWindowSharedData.h"
#include "ErrorCodes.h"
#include "LoggedText.h"
#include "NumericHelpers.h"
#include "ShownName.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/Controls/CCaption")

namespace lumo {

namespace {

// One adapter per attribute: the member is a template argument, so each instance has the plain
// function signature that regAttribute() is given.
template <long (CCaption::*Member)(CAttribute&)>
long attrEntry(CObject* object, CAttribute& value)
{
    if (const long error = (static_cast<CCaption*>(object)->*Member)(value))
        return LUMO_ERROR_PASS(error, object->getFullName());
    return 0;
}

// A "[" with the invisible mark after it is a bracket of a name shown as it is (ShownName.h), not
// mark-up.
bool isLiteralBracket(const CString& title, int pos)
{
    return pos + 1 < title.getLength() && title[pos] == '[' && title[pos + 1] == shownname::InvisibleMark;
}

// Walks the title as sizing, colouring and drawing each do: every position once, continuing
// after what the scanner consumed; visit(layer, isImage, colourName) for each layer found.
template <class Visit>
void scanTitle(const CCaption& caption, CFont* font, Visit&& visit)
{
    const CString& title = caption.getTitle();
    CString colourName;
    for (int pos = 0; pos < title.getLength(); ++pos) {
        // Determined before the call below, which moves pos to the last character of the mark-up;
        // the loop's ++pos then steps past it.
        const bool isImage = title[pos] == '[' && !isLiteralBracket(title, pos);
        CImageLayer* layer = nullptr;
        caption.getImageAtPos(font, pos, layer, colourName);
        // Positions without a layer are skipped, so callers that count visits count drawable
        // layers, not characters.
        if (layer != nullptr)
            visit(*layer, isImage, colourName);
    }
}

CImageLayer* firstLayer(CImage* image)
{
    // Null covers both a missing image and one without layers, which lets getImageAtPos() pass
    // lookup results straight in.
    return image != nullptr && image->getLayerCount() > 0 ? &image->getLayer(0) : nullptr;
}

} // namespace

int captionGlyphAdvance(const CImageLayerData& layer, double uiScale)
{
    // The stored advance belongs to the layer's own scale: an advance of 15 in a layer of scale 2
    // gives 15 * 1.5 / 2 = 11.25, so 11 pixels, at a UI scale of 1.5. Rounding each glyph here
    // keeps the measured width equal to the sum of the steps taken while drawing.
    return roundToIntSaturated(layer.advance * uiScale / layer.scale);
}

int captionSnap(double v)
{
    // Rounding to tenths first removes floating-point noise around a half: 12.4999999 and
    // 12.5000001 both become 12.5 and so land on the same pixel.
    return roundToIntSaturated(std::round(v * 10.0) * 0.1);
}

CObject* CCaption::create()
{
    return new CCaption;
}

void CCaption::registerHandlers(CObjectHandlers& handlers)
{
    CView::registerHandlers(handlers);
    handlers.regAttribute(CString("font-name"), &attrEntry<&CCaption::attrFontName>);
    handlers.regAttribute(CString("text-alignment"), &attrEntry<&CCaption::attrTextAlignment>);
    handlers.regAttribute(CString("text-alignment-v"), &attrEntry<&CCaption::attrTextAlignmentV>);
    handlers.regAttribute(CString("text-color"), &attrEntry<&CCaption::attrTextColor>);
    handlers.regAttribute(CString("title"), &attrEntry<&CCaption::attrTitle>);
}

CCaption::CCaption() = default;

CCaption::~CCaption() = default;

long CCaption::initChilds()
{
    if (const long error = CView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    // The handler may have run before the view had its colour table.
    if (colors != nullptr)
        colors->setColor(0, getStringAttribute(CString("text-color")));
    return 0;
}

CFont* CCaption::regularFont() const
{
    return fontObject != nullptr ? fontObject->getFont(CFontObject::Regular) : nullptr;
}

double CCaption::visualScale() const
{
    const double scale = windowManager != nullptr ? windowManager->getVisualScale() : 1.0;
    // A scale that is zero, negative, infinite or not a number falls back to 1.0, so sizes stay
    // finite and positive.
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

// Resolves what stands at pos. On return pos is the last character consumed, layer is null if
// there is nothing to draw, and colourName is set for image mark-up only. With a null font, glyphs
// yield no layer and just the images are found.
void CCaption::getImageAtPos(CFont* font, int& pos, CImageLayer*& layer, CString& colourName) const
{
    layer = nullptr;
    colourName.clear();
    const int length = title.getLength();
    const int c = title[pos];
    if (c != '[' || isLiteralBracket(title, pos)) {
        if (font != nullptr)
            layer = firstLayer(font->shownGlyph(c));
        return;
    }
    if (pos + 4 < length && title[pos + 1] == 'I' && title[pos + 2] == 'M' && title[pos + 3] == 'G' &&
        title[pos + 4] == '=') {
        const int h = title.findChar('#', pos + 5);
        const int e = h >= 0 ? title.findChar(']', h + 1) : -1;
        if (e >= 0) {
            // A colour belongs to this mark-up only before its own closing bracket: a ':' further
            // on is another mark-up's.
            int k = title.findChar(':', h + 1);
            if (k > e)
                k = -1;
            // In "[IMG=icons#lock:Red]" at pos 0, h is 10, k is 15 and e is 19: the set is 5
            // characters from 5, "icons", the image 4 from 11, "lock", and the colour 3 from 16,
            // "Red".
            const CString setName = title.substr(pos + 5, h - pos - 5);
            const int nameEnd = k >= 0 ? k : e;
            const CString imageName = title.substr(h + 1, nameEnd - h - 1);
            if (k >= 0)
                colourName = title.substr(k + 1, e - k - 1);
            else
                colourName = TextColorName;
            layer = firstLayer(CImageSetObject::findImage(setName, imageName, false));
            // Moved on even if the image was not found, so well-formed mark-up never appears as
            // text.
            pos = e;
            return;
        }
    }
    // Reached by a bracket that does not start "[IMG=" and by image mark-up lacking its '#' or
    // ']'. The text up to the next ']' is skipped; without one, the rest of the title is dropped.
    // Every scan of such a title logs again.
    CConsole::log(getFullName(), "Errors in caption: %s", LoggedText(title).get());
    const int close = title.findChar(']', pos + 1);
    pos = close >= 0 ? close : length - 1;
}

bool CCaption::prepareDraw()
{
    CView::prepareDraw();
    if (regularFont() == nullptr || title.isEmpty())
        return false;
    colourMap.clear();
    const CColor* textColour = colors != nullptr ? colors->getColor(0) : nullptr;
    // Glyphs look up the empty key, and images without a colour of their own look up
    // TextColorName; both lead to the view's text colour.
    colourMap[CString()] = textColour;
    colourMap[CString(TextColorName)] = textColour;
    // The null font limits the scan to images, the only layers that can name another colour. The
    // text colour's name is left out so that a table lookup cannot replace the entry made above.
    scanTitle(*this, nullptr, [this](CImageLayer&, bool, const CString& name) {
        if (colors != nullptr && !name.isEmpty() && name.compare(TextColorName) != 0)
            colourMap[name] = colors->findColor(name);
    });
    return true;
}

long CCaption::updateCompactSize()
{
    double width = 0;
    double height = 0;
    if (CFont* font = regularFont(); font != nullptr && !title.isEmpty()) {
        const double scale = visualScale();
        // Rounded separately, as in draw(): 10.4 and 3.4 give 10 + 3 = 13, not 14. A taller image
        // raises the height, and without a font or title both sizes are 0.
        height = std::round(font->ascent * scale) + std::round(font->descent * scale);
        scanTitle(*this, font, [&](CImageLayer& layer, bool isImage, const CString&) {
            if (isImage) {
                width += layer.primary.getDrawWidth(scale);
                height = std::max(height, static_cast<double>(layer.primary.getDrawHeight(scale)));
            } else
                width += captionGlyphAdvance(layer.primary, scale);
        });
    }
    const CViewArea* area = getViewArea();
    const double areaScale = area != nullptr && area->getUIScale() > 0 ? area->getUIScale() : 1.0;
    // The sums are in scaled pixels, while the attributes take sizes before the area's scale: 30
    // pixels at an area scale of 1.5 are stored as 20.
    if (const long error = setAttribute(CString("compact-width"), width / areaScale, true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = setAttribute(CString("compact-height"), height / areaScale, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CCaption::draw(const CSector& sector) const
{
    CFont* font = regularFont();
    if (font == nullptr || title.isEmpty())
        return;
    const double scale = visualScale();
    const double ascent = std::round(font->ascent * scale);
    const double descent = std::round(font->descent * scale);
    const double topGap = std::round(font->topGap * scale);
    double borderLeft = 0, borderTop = 0, borderRight = 0, borderBottom = 0;
    double compactWidth = 0, compactHeight = 0;
    // A caption drawn past its box (a ruler's figure, unclipped to its parent) is never cut.
    bool isCut = true;
    if (const CViewArea* area = getViewArea()) {
        isCut = area->getUnclipLevel() == 0;
        area->getInnerBorder(borderLeft, borderTop, borderRight, borderBottom);
        compactWidth = area->getValue(CViewArea::CompactSizeX);
        compactHeight = area->getValue(CViewArea::CompactSizeY);
    }
    const CRectangle& r = totalArea;
    // Centre, right, then left. In a box 100 wide at 0 with a title of 40 and no border, x is 30,
    // 58 or 0; the right case keeps 2 pixels free at the edge.
    double x = alignmentH == 0   ? r.x + (r.width - compactWidth) * 0.5
               : alignmentH == 1 ? r.x + (r.width - 2 - borderRight) - compactWidth
                                 : r.x;
    const double y = alignmentV == 0   ? r.y + (r.height - compactHeight) * 0.5
                     : alignmentV == 1 ? r.y + (r.height - 2) - compactHeight
                                       : r.y;
    // Extra height from a tall image is split evenly around the text: ascent 10, descent 3 and a
    // compact height of 21 put the baseline 14 below y.
    const double baseline = y + ascent + (compactHeight - ascent - descent) * 0.5;
    // Glyphs all take the text colour: one look-up, not one per glyph.
    const CColor* const* glyphColour = CObject::valueOf(colourMap, CString());
    // The compact size is the whole title's: only a title wider than the room is scanned again.
    const double room = r.width - borderLeft - borderRight;
    const CElision cut = isCut && compactWidth > room ? elision(font, room) : CElision();
    // A cut title is aligned again by its own width, dots included, because the first x was meant
    // for the full title.
    if (cut.kept >= 0)
        x = alignmentH == 0   ? r.x + (r.width - cut.width) * 0.5
            : alignmentH == 1 ? r.x + (r.width - 2 - borderRight) - cut.width
                              : r.x;
    int drawn = 0;
    scanTitle(*this, font, [&](CImageLayer& layer, bool isImage, const CString& name) {
        // elision() counted layers with the same font and the same scan, so the count matches
        // here. With kept at 2, the third layer compares 2 >= 2 and is left out.
        if (cut.kept >= 0 && drawn++ >= cut.kept)
            return;
        const CColor* const* colour = isImage ? CObject::valueOf(colourMap, name) : glyphColour;
        CPointInt at{captionSnap(x), captionSnap(baseline)};
        if (isImage) {
            const double imageHeight = layer.primary.getDrawHeight(scale);
            // Centres the image between the baseline and the line at ascent minus topGap above it.
            // With topGap 2, ascent 12, an image 16 high and the baseline at 40, y is 27 and the
            // middle is 35, halfway between 30 and 40.
            at.y = captionSnap((topGap - ascent - imageHeight) * 0.5 + baseline);
            x += layer.primary.getDrawWidth(scale);
        } else
            x += captionGlyphAdvance(layer.primary, scale);
        // x has already moved on, so a layer without a colour leaves a gap and the following ones
        // keep their places.
        if (colour != nullptr && *colour != nullptr)
            drawImageLayer(sector, &layer, at, fullAreaIndex, *colour, 1.0, true, false);
    });
    if (cut.kept < 0 || cut.dot == nullptr || glyphColour == nullptr || *glyphColour == nullptr)
        return;
    for (int k = 0; k < 3; ++k) {
        drawImageLayer(sector, cut.dot, CPointInt{captionSnap(x), captionSnap(baseline)}, fullAreaIndex,
                       *glyphColour, 1.0, true, false);
        x += captionGlyphAdvance(cut.dot->primary, scale);
    }
}

CCaption::CElision CCaption::elision(CFont* font, double room) const
{
    CElision cut;
    const double scale = visualScale();
    double whole = 0;
    scanTitle(*this, font, [&](CImageLayer& layer, bool isImage, const CString&) {
        whole += isImage ? layer.primary.getDrawWidth(scale) : captionGlyphAdvance(layer.primary, scale);
    });
    // A title that fits, or a font without a dot, returns the untouched result, which draw() takes
    // as "not cut".
    if (whole <= room)
        return cut;
    cut.dot = firstLayer(font->getImage('.'));
    if (cut.dot == nullptr)
        return cut;
    const double dots = 3.0 * captionGlyphAdvance(cut.dot->primary, scale);
    // Right-aligned text ends 2 pixels inside: a cut one keeps inside the room there too.
    room -= 2;
    cut.kept = 0;
    bool full = false;
    double pen = 0;
    scanTitle(*this, font, [&](CImageLayer& layer, bool isImage, const CString&) {
        const double advance = isImage ? layer.primary.getDrawWidth(scale) : captionGlyphAdvance(layer.primary, scale);
        // Once one layer does not fit, full stays true, so a narrower one later cannot slip in. A
        // room of 50 is 48 here; with dots of 9 in all and glyphs of 10, the fourth needs 30 + 10
        // + 9 = 49, so 3 are kept and the width is 39. If not even the first fits, the dots stand
        // alone.
        full = full || pen + advance + dots > room;
        if (full)
            return;
        pen += advance;
        ++cut.kept;
    });
    cut.width = pen + dots;
    return cut;
}

long CCaption::attrFontName(CAttribute& attr)
{
    const CString name = attr.getString();
    if (name.isEmpty())
        return LUMO_ERROR(0, getFullName(), "@lumostr_CCaption_attrFontName_FontNameEmpty Attribute 'font-name' is empty");
    if (fontObject != nullptr && name.compare(fontName) == 0)
        return 0;
    auto* found = dynamic_cast<CFontObject*>(findObjectInternal(name));
    // An object that is not a font is treated like a missing one. The previous font stays in use,
    // since nothing has been assigned yet.
    if (found == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CCaption_attrFontName_NoFont Font '%1' not found.", name);
    // Another name may lead to the font already in use; size and look are then unchanged.
    if (found == fontObject)
        return 0;
    fontObject = found;
    fontName = name;
    if (const long error = updateCompactSize())
        return LUMO_ERROR_PASS(error, getFullName());
    redrawAll();
    return 0;
}

long CCaption::attrTextAlignment(CAttribute& attr)
{
    setAlignment(attr.getString(), "right", alignmentH);
    return 0;
}

long CCaption::attrTextAlignmentV(CAttribute& attr)
{
    setAlignment(attr.getString(), "bottom", alignmentV);
    return 0;
}

void CCaption::setAlignment(const CString& word, const char* endWord, signed char& alignment)
{
    // Any word other than the end word and "center", an empty one included, means left or top.
    // Alignment does not affect the compact size, so a redraw is enough.
    const signed char value = word == endWord ? 1 : word == "center" ? 0 : -1;
    if (value != alignment) {
        alignment = value;
        redrawAll();
    }
}

long CCaption::attrTextColor(CAttribute& attr)
{
    if (colors != nullptr)
        colors->setColor(0, attr.getString());
    redrawAll();
    return 0;
}

long CCaption::attrTitle(CAttribute& attr)
{
    const CString text = attr.getString();
    if (text.compare(title) == 0)
        return 0;
    // Has to be stored before measuring, because scanTitle() reads the title from the caption
    // itself.
    title = text;
    if (const long error = updateCompactSize())
        return LUMO_ERROR_PASS(error, getFullName());
    redrawAll();
    return 0;
}

} // namespace lumo
