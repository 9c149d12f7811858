// The entry point of TextLinesProbe.h, compiled into the probed product bundle.
#include "TextLinesProbe.h"

#include "EditorTreeAccess.h"
#include "ShownName.h"

#include "CTextEditor.h"
#include "CTextView.h"

#include <cstdio>
#include <string>

extern "C" __attribute__((visibility("default"))) bool DravelProductTextLines(lumo::HostEffectGUI* editor,
                                                                            const char* path, char* text, int size)
{
    using namespace lumo;
    auto* view = dynamic_cast<CTextView*>(bundleprobe::editorObject(editor, path));
    // The cast gives null both for a missing object and for one that is not a text view, so the
    // two cases fail alike.
    if (view == nullptr || view->getEditor() == nullptr || text == nullptr || size <= 0)
        return false;
    CTextEditor& wrapper = *view->getEditor();
    const CRectangle& total = view->getLayoutRect();
    std::string out;
    for (int p = 0; p < wrapper.getParagraphCount(); ++p) {
        const CParagraph* paragraph = wrapper.getParagraph(p);
        // Fetched once per paragraph, because the characters below carry only an index into this
        // text.
        const CString shown = wrapper.getDisplayedText(p);
        for (int k = 0; paragraph != nullptr && k < paragraph->lines.getCount(); ++k) {
            const CLine& line = paragraph->lines[k];
            std::string characters;
            for (int c = 0; c < line.characters.getCount(); ++c) {
                const CCharacter& item = line.characters[c];
                // Tested before the index, so that an inline item yields its "@" whatever its
                // textIndex holds.
                if (!item.isGlyph) {
                    characters += '@';
                    continue;
                }
                // The range test has to come first: isMarkAt and the lookup below both use the
                // index on the shown text.
                if (item.textIndex < 0 || item.textIndex >= shown.getLength() || shownname::isMarkAt(shown, item.textIndex))
                    continue;
                const int code = shown[item.textIndex];
                // Control characters become "?" too, which keeps a tab or line feed in the text
                // from breaking the fields and records apart.
                characters += code >= 32 && code < 127 ? static_cast<char>(code) : '?';
            }
            char fields[128];
            // Line positions are relative to the view, so its layout origin is added.
            std::snprintf(fields, sizeof fields, "%d\t%.2f\t%.2f\t%.2f\t%.2f\t", p, total.x + line.x,
                          total.y + line.top, line.width, line.height);
            out += fields + characters + "\n";
        }
    }
    std::snprintf(text, static_cast<size_t>(size), "%s", out.c_str());
    return true;
}
