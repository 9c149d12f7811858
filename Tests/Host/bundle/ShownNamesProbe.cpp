// The entry point of ShownNamesProbe.h, compiled into the probed product bundle.
#include "ShownNamesProbe.h"

#include "EditorTreeAccess.h"

#include "CFont.h"
#include "CImage.h"
#include "CTextEditor.h"
#include "CTextView.h"
#include "CView.h"
#include "CViewArea.h"
#include "Controls/CCaption.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

using namespace lumo;

std::string utf8(const CString& text)
{
    // The buffer is local and the returned std::string copies its bytes up to the terminating zero
    // before the buffer goes, so no pointer into it escapes.
    CBuffer<unsigned char, 48, CLumoMemAllocator> bytes;
    text.convertToUTF8(bytes);
    return reinterpret_cast<const char*>(bytes.getPtr());
}

void addLine(std::string& out, const CView& view, int index, int lines, double left, double right, double roomLeft,
             double roomRight, const CString& drawn)
{
    char numbers[160];
    // The tabs at both ends of the format join the numbers to the name before them and the text
    // after them, so a row is put together by plain concatenation.
    std::snprintf(numbers, sizeof numbers, "\t%d\t%d\t%.2f\t%.2f\t%.2f\t%.2f\t", index, lines, left, right, roomLeft,
                  roomRight);
    out += utf8(view.getFullName()) + numbers + utf8(drawn) + "\n";
}

// What a glyph item of the line draws: its character in the regular style, else a mark.
void addItem(const CTextEditor& e, const CString& shown, const CCharacter& c, CString& drawn)
{
    // Anything on a line that is not a glyph is an inline image and has no character to report.
    if (!c.isGlyph) {
        drawn += "{I}";
        return;
    }
    const CFont* regular = e.fonts[CTextWrapper::SlotRegular];
    // An item whose index lies past the displayed text gets -1, which fails the range test below
    // instead of reading outside the string.
    const int code = c.textIndex < shown.getLength() ? shown[c.textIndex] : -1;
    // Normal colour, the line's normal baseline and an existing regular font are all required.
    // Without a regular font every glyph is written as "{S}", and the font pointer is not used
    // below.
    const bool plain = c.colourSlot == 0 && c.baseline == e.ascent && regular != nullptr;
    // Style is recognised by the image: a character is regular only if the item holds the very
    // image the regular font has for it, so a bold A does not match. A glyph that is not the image
    // of its own text character is then tried as a dot and as the replacement character, so the
    // row shows what is drawn and not what the text says. A code of 300 in a font of 256 images
    // skips the first test.
    if (plain && code >= 32 && code < regular->getImageCount() && regular->getImage(code) == c.image)
        drawn += code;
    else if (plain && regular->getImage('.') == c.image)
        drawn += '.';
    else if (plain && regular->getImage(CFont::ReplacementCodePoint) == c.image)
        drawn += CFont::ReplacementCodePoint;
    else
        drawn += "{S}";
}

void collectTextView(CTextView& view, std::string& out)
{
    CTextEditor* editor = view.getEditor();
    if (editor == nullptr)
        return;
    const CRectangle& box = view.getLayoutRect();
    const CRectangle& clip = view.getClipRect();
    if (clip.width <= 0 || clip.height <= 0)
        return;
    CTextEditor& e = *editor;
    for (int i = 0; i < e.getParagraphCount(); ++i) {
        // The paragraph's lines, top and height used below are results of layout, so layout is
        // ensured before any of them is read.
        e.ensureLaidOut(i);
        const CParagraph* paragraph = e.getParagraph(i);
        if (paragraph == nullptr || paragraph->lines.isEmpty())
            continue;
        // The paragraph's top counts from the view's box, the clip does not, so the box is added.
        // With box.y 100, top 40 and height 20 the paragraph spans 140 to 160, and a clip that
        // starts at 160 leaves it out: touching the edge is not enough.
        const double top = box.y + paragraph->top;
        // Scrolled away.
        if (top + paragraph->height <= clip.y || top >= clip.y + clip.height)
            continue;
        const CString shown = e.getDisplayedText(i);
        // Only the active paragraph has a prefix. A prefix of 2 characters drops the items with
        // text index 0 and 1 from the reported text, while the edges below still cover the whole
        // line.
        const int prefix = i == e.activeParagraph ? e.activeParagraphPrefix.getLength() : 0;
        CString drawn;
        // The start values lie outside any layout, so the first line replaces both. There is at
        // least one line, as paragraphs without lines were skipped above.
        double left = 1e300, right = -1e300;
        for (int k = 0; k < paragraph->lines.getCount(); ++k) {
            const CLine& line = paragraph->lines[k];
            left = std::min(left, box.x + line.x);
            right = std::max(right, box.x + line.x + line.width);
            for (int n = 0; n < line.characters.getCount(); ++n)
                if (line.characters[n].textIndex >= prefix)
                    addItem(e, shown, line.characters[n], drawn);
        }
        // The room is where the view's wrapping area and its clip overlap. With box.x 10, a left
        // border of 5 and a clip from 20, it starts at 20 and not at 15.
        const double roomLeft = std::max(box.x + e.borderLeft, clip.x);
        const double roomRight = std::min(box.x + e.wrapWidth - e.borderRight, clip.x + clip.width);
        addLine(out, view, i, paragraph->lines.getCount(), left, right, roomLeft, roomRight, drawn);
    }
}

void collectCaption(CCaption& caption, std::string& out)
{
    CFont* font = caption.regularFont();
    const CString& title = caption.getTitle();
    const CViewArea* area = caption.getViewArea();
    if (font == nullptr || title.isEmpty() || area == nullptr)
        return;
    double borderLeft = 0, borderTop = 0, borderRight = 0, borderBottom = 0;
    area->getInnerBorder(borderLeft, borderTop, borderRight, borderBottom);
    const CRectangle& box = caption.getLayoutRect();
    const double room = box.width - borderLeft - borderRight;
    // A negative kept means the title fits whole; otherwise it is the number of images drawn
    // before the dots, and the width comes from the cut and not from the full title.
    const CCaption::CElision cut = caption.elision(font, room);
    const double whole = area->getValue(CViewArea::CompactSizeX);
    const double width = cut.kept >= 0 ? cut.width : whole;
    CString drawn;
    int visited = 0;
    for (int pos = 0; pos < title.getLength() && (cut.kept < 0 || visited < cut.kept); ++pos) {
        const int code = title[pos];
        // getImageAtPos may move pos forward over mark-up, so the start is remembered for
        // comparison. If it began at 4 and left pos at 9, the item is an image and the loop goes
        // on at 10. A position without an image is not counted as visited, so it does not use up
        // part of kept.
        const int at = pos;
        CImageLayer* layer = nullptr;
        CString colour;
        caption.getImageAtPos(font, pos, layer, colour);
        if (layer == nullptr)
            continue;
        ++visited;
        // An image's mark-up moved the scan past its "]".
        if (pos != at || !colour.isEmpty())
            drawn += "{I}";
        else
            drawn += code;
    }
    if (cut.kept >= 0)
        drawn += "...";
    const int alignment = caption.getAlignmentH();
    // With box.x 10, width 100, right border 4 and a text 40 wide, centred text starts at 10 + 30
    // = 40, right-aligned text at 10 + 94 - 40 = 64, and other alignments at 10.
    const double left = alignment == 0   ? box.x + (box.width - width) * 0.5
                        : alignment == 1 ? box.x + (box.width - 2 - borderRight) - width
                                         : box.x;
    addLine(out, caption, -1, 1, left, left + width, box.x + borderLeft, box.x + box.width - borderRight, drawn);
}

void collect(CObject* object, const CObject* window, std::string& out)
{
    if (auto* view = dynamic_cast<CView*>(object)) {
        // A view that is its own root view opens another window, so the walk stops there. The
        // starting view is exempt, or nothing would ever be collected.
        if (object != window && view->getRootView() == view)
            return;
        const CViewArea* area = view->getViewArea();
        // Returning here skips the children as well, so a hidden view hides its whole subtree from
        // the result. Objects that are not views pass by this block, and their children are still
        // visited.
        if (area == nullptr || !area->isVisible() || view->getCumulativeOpacity() <= 0.0 ||
            view->getBoolAttribute(CString("is-hidden")))
            return;
        if (auto* caption = dynamic_cast<CCaption*>(view))
            collectCaption(*caption, out);
        else if (auto* textView = dynamic_cast<CTextView*>(view))
            collectTextView(*textView, out);
    }
    for (int i = 0; i < object->getChilds().getCount(); ++i)
        collect(object->getChilds()[i].get(), window, out);
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool DravelProductShownNames(lumo::HostEffectGUI* editor,
                                                                             const char* path, char* text, int size)
{
    lumo::CObject* found = lumo::bundleprobe::editorObject(editor, path);
    if (found == nullptr || text == nullptr || size <= 0)
        return false;
    std::string out;
    // The object is passed twice: once as the start of the walk and once as the mark by which
    // collect knows its own window.
    collect(found, found, out);
    std::snprintf(text, static_cast<size_t>(size), "%s", out.c_str());
    return true;
}
