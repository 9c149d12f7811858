// The entry point of DrawnTextProbe.h, compiled into the probed product bundle.
#include "DrawnTextProbe.h"

#include "CutTexts.h"
#include "EditorTreeAccess.h"

#include "CViewColors.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

using namespace lumo;

// Whether a paragraph's text shows anything besides mark-up and blanks.
bool showsText(const CString& text)
{
    // Nesting depth of square brackets, which enclose the mark-up. "[b] [/b]" gives false because
    // only a blank stands outside the brackets. A "]" at depth 0 closes nothing, so it falls
    // through to the last test and counts as shown text; an unclosed "[" hides all that follows
    // it.
    int depth = 0;
    for (int i = 0; i < text.getLength(); ++i) {
        const auto c = text[i];
        if (c == '[')
            ++depth;
        else if (c == ']' && depth > 0)
            --depth;
        else if (depth == 0 && c != ' ' && c != '\t')
            return true;
    }
    return false;
}

// The text as one field of a line: control characters (tabs, line breaks) as blanks, at most 80
// characters.
std::string fieldText(const CString& text)
{
    // Tabs and line feeds separate the fields and lines of the output, so none may survive inside
    // a text. The cast to unsigned keeps characters above 127 from comparing as negative where
    // char is signed, which would blank them too.
    std::string ascii = cuttexts::cutTextAscii(text).substr(0, 80);
    for (char& c : ascii)
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    return ascii;
}

// Where the view lays out a text of that width along its line, in window pixels: its start.
double laidOutStart(const CView& view, double width)
{
    // The borders stay 0 for a view without an area, so the room is then the whole layout box.
    double left = 0, top = 0, right = 0, bottom = 0;
    if (const CViewArea* area = view.getViewArea())
        area->getInnerBorder(left, top, right, bottom);
    const CRectangle& box = view.getLayoutRect();
    // With a box at 10 of width 110 and borders of 5, the room is 100 wide from 15; a centred text
    // of 40 starts at 15 + (100 - 40) × 0.5 = 45.
    return cuttexts::cutTextStart(box.x + left, box.width - left - right, width,
                                  cuttexts::cutTextAlignment(view, "text-alignment"));
}

// The box (x, y, w, h) is what the view shows, while the span comes from the full text width and
// may reach past the box. Only the numbers and the short state go through the fixed buffers;
// names, colour and text have no such bound and are joined as strings.
void addLine(std::string& out, const CView& view, const char* state, int index, double x, double y, double w,
             double h, const CString& colour, double width, const CString& text)
{
    char line[160];
    std::snprintf(line, sizeof line, "\t%s\t%d\t%.2f\t%.2f\t%.2f\t%.2f\t", state, index, x, y, w, h);
    const double start = laidOutStart(view, width);
    char span[64];
    std::snprintf(span, sizeof span, "\t%.2f\t%.2f\t", start, start + width);
    out += cuttexts::cutTextAscii(view.getFullName()) + line + cuttexts::cutTextAscii(colour) + span
        + fieldText(text) + "\n";
}

// Walks the tree depth first, a parent's lines before its children's. Returning early drops the
// whole subtree, so nothing below a hidden or fully faded view is listed. Objects that are not
// views add no line but are still descended into.
void collectTexts(CObject* object, const CObject* window, std::string& out)
{
    auto* view = dynamic_cast<CView*>(object);
    if (view != nullptr) {
        // Another window's root: its texts are drawn there.
        if (object != window && view->getRootView() == view)
            return;
        const CViewArea* area = view->getViewArea();
        if (area == nullptr || !area->isVisible() || view->getCumulativeOpacity() <= 0.0
            || view->getBoolAttribute(CString("is-hidden")))
            return;
        CString colour;
        if (CViewColors* colors = view->getViewColors())
            colour = colors->composeName(view->getStringAttribute(CString("text-color")), CString());
        const CRectangle& clip = area->getClipRect();
        if (auto* caption = dynamic_cast<CCaption*>(view)) {
            if (!caption->getTitle().trim().isEmpty() && clip.width > 0 && clip.height > 0)
                addLine(out, *view, "caption", -1, clip.x, clip.y, clip.width, clip.height, colour,
                        view->getDoubleAttribute(CString("compact-width")) * area->getUIScale(), caption->getTitle());
        } else if (auto* textView = dynamic_cast<CTextView*>(view)) {
            if (CTextEditor* editor = textView->getEditor()) {
                const CRectangle& total = view->getLayoutRect();
                // Rows end where the scroll bar begins.
                double right = clip.x + clip.width;
                // A scroll bar of zero width takes no room and leaves the clip's edge as the
                // limit.
                if (const auto* bar = dynamic_cast<const CView*>(view->findObject(CString(".scroller-v"))))
                    if (bar->getLayoutRect().width > 0)
                        right = std::min(right, bar->getLayoutRect().x);
                for (int i = 0; i < editor->getParagraphCount(); ++i) {
                    const CParagraph* paragraph = editor->getParagraph(i);
                    if (paragraph == nullptr || !showsText(paragraph->text))
                        continue;
                    // The band is cut to the clip. For a clip from 100 to 200, a row of height 20
                    // at 95 shows 100 to 115, which is 15 and enough; at 85 it shows only 5, under
                    // the 10 needed. A row wholly outside gives a negative height and drops out by
                    // the same test.
                    const double top = std::max(total.y + paragraph->top, clip.y);
                    const double bottom = std::min(total.y + paragraph->top + paragraph->height, clip.y + clip.height);
                    // A row the view shows less than half of is scrolled away.
                    if (bottom - top < paragraph->height * 0.5 || right <= clip.x)
                        continue;
                    // The order decides when several states hold: a selected row that is also
                    // hovered or disabled reports "selected".
                    const char* state = i == editor->selectedParagraph ? "selected"
                        : i == editor->hoveredParagraph                ? "hovered"
                        : paragraph->isDisabled                        ? "disabled"
                                                                       : "plain";
                    addLine(out, *view, state, i, clip.x, top, right - clip.x, bottom - top, colour, paragraph->width,
                            paragraph->text);
                }
            }
        }
    }
    for (int i = 0; i < object->getChilds().getCount(); ++i)
        collectTexts(object->getChilds()[i].get(), window, out);
}

} // namespace

// The found view is passed both as the start and as the window, so that the test for another
// window's root does not reject the start itself. A window without texts gives an empty string and
// true. Output longer than size - 1 is cut there, possibly within a line, and still returns true.
extern "C" __attribute__((visibility("default"))) bool DravelProductDrawnTexts(lumo::HostEffectGUI* editor,
                                                                             const char* path, char* text, int size)
{
    lumo::CObject* found = lumo::bundleprobe::editorObject(editor, path);
    if (found == nullptr || text == nullptr || size <= 0)
        return false;
    std::string out;
    collectTexts(found, found, out);
    std::snprintf(text, static_cast<size_t>(size), "%s", out.c_str());
    return true;
}
