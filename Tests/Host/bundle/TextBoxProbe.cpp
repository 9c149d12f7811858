// The entry point of TextBoxProbe.h, compiled into the probed product bundle.
#include "CutTexts.h"
#include "EditorTreeAccess.h"
#include "TextBoxProbe.h"

#include <cstdio>
#include <string>

namespace {

using namespace lumo;

// The texts of the view and those below it, as TextBoxProbe.h describes them.
void collectTextBoxes(CObject* object, std::string& out)
{
    // An object that is not a view adds no line of its own, but its children are still visited by
    // the loop below.
    if (auto* view = dynamic_cast<CView*>(object)) {
        const CViewArea* area = view->getViewArea();
        // Returning here skips the loop at the end as well, so a hidden or fully transparent view
        // takes its whole subtree out of the result. A view without an area is only tested for
        // opacity; it gets no line, yet its children are walked.
        if ((area != nullptr && !area->isVisible()) || view->getCumulativeOpacity() <= 0.0)
            return;
        std::string text;
        if (auto* caption = dynamic_cast<CCaption*>(view)) {
            text = cuttexts::cutTextAscii(caption->getTitle());
        } else if (auto* textView = dynamic_cast<CTextView*>(view)) {
            const CTextEditor* editor = textView->getEditor();
            // Editable and wrapped text views leave the text empty and so add no line.
            if (editor != nullptr && editor->isReadOnly && !textView->getBoolAttribute(CString("is-text-wrapped")))
                text = cuttexts::cutTextAscii(textView->getStringAttribute(CString("title")));
        }
        if (!text.empty() && area != nullptr) {
            // The layout rectangle and borders are used as they come, while the compact sizes are
            // multiplied by this scale: a compact width of 40 at scale 1.5 takes 60 pixels. A
            // scale of 0 or less counts as 1.
            const double scale = area->getUIScale() > 0.0 ? area->getUIScale() : 1.0;
            double left = 0, top = 0, right = 0, bottom = 0;
            area->getInnerBorder(left, top, right, bottom);
            const CRectangle& box = view->getLayoutRect();
            const double width = view->getDoubleAttribute(CString("compact-width")) * scale;
            const double height = view->getDoubleAttribute(CString("compact-height")) * scale;
            // The text is placed in what the borders leave: x 100 and width 200 with borders 4 and
            // 6 give a start of 104 and a room of 190.
            const double x = cuttexts::cutTextStart(box.x + left, box.width - left - right, width,
                                                    cuttexts::cutTextAlignment(*view, "text-alignment"));
            const double y = cuttexts::cutTextStart(box.y + top, box.height - top - bottom, height,
                                                    cuttexts::cutTextAlignment(*view, "text-alignment-v"));
            char line[128];
            std::snprintf(line, sizeof line, "\t%.2f\t%.2f\t%.2f\t%.2f\n", x, y, width, height);
            out += cuttexts::cutTextAscii(view->getFullName()) + "\t" + text + line;
        }
    }
    for (int i = 0; i < object->getChilds().getCount(); ++i)
        collectTextBoxes(object->getChilds()[i].get(), out);
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool DravelProductTextBoxes(lumo::HostEffectGUI* editor,
                                                                            const char* path, char* text, int size)
{
    lumo::CObject* found = lumo::bundleprobe::editorObject(editor, path);
    if (found == nullptr || text == nullptr || size <= 0)
        return false;
    std::string out;
    collectTextBoxes(found, out);
    // The size includes the closing zero; a longer result loses its end, possibly in mid-line, and
    // the call still returns true.
    std::snprintf(text, static_cast<size_t>(size), "%s", out.c_str());
    return true;
}
