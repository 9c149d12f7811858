#pragma once
// The font object ("font") of the shared tree: one font family. Each child marked with
// "is-font-style" true names a style by its own name and the font's resource or file by its
// "file" attribute; initChilds loads them into the five style slots. A slot without a style
// child stays empty; captions draw with the regular style.
#include "CFont.h"
#include "CObject.h"

namespace lumo {

class CFontObject : public CObject {
public:
    enum Style { Bold = 0, BoldItalic = 1, Italic = 2, Regular = 3, Superscript = 4, StyleCount = 5 };

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    ~CFontObject() override;

    // Loads the style fonts after the base step. A style name outside the five ends the step
    // with an error, and so does a font that fails to load, whose slot is then left empty; the
    // styles loaded before stay.
    long initChilds() override;

    // The font of that style, or null.
    CFont* getFont(int style) const { return style >= 0 && style < StyleCount ? fonts[style].get() : nullptr; }
    // The slot of a style name ("bold", "bold-italic", "italic", "regular", "superscript"), or -1.
    static int findStyle(const CString& name);

private:
    CPtrKeeper<CFont*> fonts[StyleCount];
};

} // namespace lumo
