/*
 * Fills the style slots of a font family from the object's marked children and maps style names to
 * slot numbers. The base step runs first, then every slot is emptied, then each style child loads
 * its own font.
 */
#include "CFontObject.h"

#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/UI/Resources/CFontObject")

namespace lumo {

CObject* CFontObject::create()
{
    return new CFontObject;
}

void CFontObject::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
}

CFontObject::~CFontObject() = default;

int CFontObject::findStyle(const CString& name)
{
    // The index found is the slot, so this order must match enum Style: "italic" gives 2.
    static const char* const Names[StyleCount] = {"bold", "bold-italic", "italic", "regular", "superscript"};
    for (int i = 0; i < StyleCount; ++i)
        if (name == Names[i])
            return i;
    return -1;
}

long CFontObject::initChilds()
{
    if (const long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    // Emptied first, so a repeated run keeps no font whose style child is gone.
    for (CPtrKeeper<CFont*>& font : fonts)
        font.reset();
    for (int i = 0; i < childs.getCount(); ++i) {
        const CObject* child = childs[i];
        if (!child->getBoolAttribute(CString("is-font-style")))
            continue;
        const CString style = child->getName();
        const int slot = findStyle(style);
        if (slot < 0)
            return LUMO_ERROR(0, getFullName(),
                "@lumostr_CFontObject_initChilds_UnknownFontStyle Unknown font style '%1'.", style);
        // Of two children with the same style name, the later one replaces the earlier.
        fonts[slot] = new CFont;
        if (const long error = fonts[slot]->loadSet(child->getStringAttribute(CString("file")))) {
            // A partly loaded font is not kept: no drawing may meet glyphs that did not load.
            fonts[slot].reset();
            return LUMO_ERROR_PASS(error, getFullName());
        }
    }
    return 0;
}

} // namespace lumo
