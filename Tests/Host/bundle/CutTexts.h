#pragma once
// Finds the shown one-line texts of an editor tree that do not show whole: captions and read-only,
// unwrapped text views without a list source whose text is wider than the room between their inner
// borders, or reaches past what their ancestors let them show (their clip). Views
// that scroll or wrap their text, lists and edit fields show part of a longer text by design.
// Shared by the product's layout test and the probed bundle, so that the main window and every
// window and pop-up the product opens are held to one rule, at any UI scale.
#include "CObject.h"
#include "CRectangle.h"
#include "CTextEditor.h"
#include "CTextView.h"
#include "CView.h"
#include "CViewArea.h"
#include "Controls/CCaption.h"

#include <string>
#include <vector>

namespace lumo::cuttexts {

// Half a pixel of rounding is allowed on each measure.
constexpr double Slack = 0.5;

struct CutText {
    std::string path;
    std::string text;
    std::string fault; // "needs 104.0 px in 100.0", "clipped to 60.0 x 20.0 px"
};

inline std::string cutTextAscii(const CString& text)
{
    return std::string(text.convertToASCII().getASCIIPtr());
}

inline std::string cutTextNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// -1 left, 0 centre, 1 right, as the views read "text-alignment".
inline int cutTextAlignment(const CView& view, const char* name)
{
    const CString value = view.getStringAttribute(CString(name));
    if (value == "center")
        return 0;
    if (value == "right" || value == "bottom")
        return 1;
    return -1;
}

// Where a text of the extent starts in a room [from, from + room), as the views align it.
inline double cutTextStart(double from, double room, double extent, int alignment)
{
    if (alignment == 0)
        return from + (room - extent) * 0.5;
    if (alignment == 1)
        return from + room - extent;
    return from;
}

inline void collectCutTexts(CObject* object, std::vector<CutText>& out)
{
    auto* view = dynamic_cast<CView*>(object);
    if (view != nullptr) {
        const CViewArea* area = view->getViewArea();
        if (area != nullptr && !area->isVisible())
            return;
        if (view->getDoubleAttribute(CString("opacity")) <= 0.0 &&
            !view->getStringAttribute(CString("opacity")).isEmpty())
            return;
        std::string text;
        bool checked = false;
        if (auto* caption = dynamic_cast<CCaption*>(view)) {
            text = cutTextAscii(caption->getTitle());
            checked = true;
        } else if (auto* textView = dynamic_cast<CTextView*>(view)) {
            const CTextEditor* editor = textView->getEditor();
            checked = editor != nullptr && editor->isReadOnly &&
                      !textView->getBoolAttribute(CString("is-text-wrapped")) &&
                      textView->getStringAttribute(CString("text-source")).isEmpty();
            text = cutTextAscii(textView->getStringAttribute(CString("title")));
        }
        if (checked && !text.empty() && area != nullptr) {
            // The layout works in pixels, the compact size is in units of the view's scale.
            const double scale = area->getUIScale() > 0.0 ? area->getUIScale() : 1.0;
            double left = 0, top = 0, right = 0, bottom = 0;
            area->getInnerBorder(left, top, right, bottom);
            const CRectangle& box = view->getLayoutRect();
            const CRectangle& clip = area->getClipRect();
            const double roomX = box.width - left - right;
            const double roomY = box.height - top - bottom;
            const double width = view->getDoubleAttribute(CString("compact-width")) * scale;
            const double height = view->getDoubleAttribute(CString("compact-height")) * scale;
            const std::string path = cutTextAscii(view->getFullName());
            if (width > roomX + Slack) {
                out.push_back({path, text, "needs " + cutTextNumber(width) + " px in " + cutTextNumber(roomX)});
            } else {
                // Whole in its own box: then whole in what the ancestors show of the box, along the
                // line and across it at the middle of the line (a font's metrics hold room above
                // and below the letters, so a line a little lower than them still shows whole).
                const double x0 = cutTextStart(box.x + left, roomX, width, cutTextAlignment(*view, "text-alignment"));
                const double y0 = cutTextStart(box.y + top, roomY, height, cutTextAlignment(*view, "text-alignment-v"));
                const double middle = y0 + height * 0.5;
                if (x0 < clip.x - Slack || x0 + width > clip.x + clip.width + Slack || middle < clip.y ||
                    middle > clip.y + clip.height)
                    out.push_back({path, text, "clipped to " + cutTextNumber(clip.width) + " x " +
                                                   cutTextNumber(clip.height) + " px"});
            }
        }
    }
    for (int i = 0; i < object->getChilds().getCount(); ++i)
        collectCutTexts(object->getChilds()[i].get(), out);
}

// One line per cut text: its view, its text and what it lacks.
inline std::vector<std::string> cutTextLines(CObject* root)
{
    std::vector<CutText> cut;
    collectCutTexts(root, cut);
    std::vector<std::string> lines;
    for (const CutText& c : cut)
        lines.push_back(c.path + " \"" + c.text + "\" " + c.fault);
    return lines;
}

} // namespace lumo::cuttexts
