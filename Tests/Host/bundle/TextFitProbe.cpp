// The entry point of TextFitProbe.h, compiled into the probed product bundle.
#include "CutTexts.h"
#include "EditorTreeAccess.h"
#include "TextFitProbe.h"

#include <cstdio>
#include <string>

extern "C" __attribute__((visibility("default"))) bool DravelProductCutTexts(lumo::HostEffectGUI* editor, char* text,
                                                                           int size)
{
    lumo::CObject* root = lumo::bundleprobe::editorRoot(editor);
    if (root == nullptr || text == nullptr || size <= 0)
        return false;
    std::string out;
    for (const std::string& line : lumo::cuttexts::cutTextLines(root))
        out += line + "\n";
    // At most size - 1 characters arrive, followed by the closing zero. A longer list is cut,
    // perhaps inside a line, and still returns true, so a caller that needs all of it must pass a
    // large enough buffer.
    std::snprintf(text, static_cast<size_t>(size), "%s", out.c_str());
    return true;
}
