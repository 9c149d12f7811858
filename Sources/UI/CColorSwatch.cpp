/*
 * Copies the colour names of the marked children into a map at initialisation, so that later
 * lookups read the map and not the children.
 */
#include "CColorSwatch.h"

LUMO_SOURCE_FILE("Sources/UI/CColorSwatch")

namespace lumo {

CObject* CColorSwatch::create()
{
    return new CColorSwatch;
}

long CColorSwatch::initChilds()
{
    if (const long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    // Emptied first, so a repeated call keeps no name whose child has gone.
    colors.clear();
    for (int i = 0; i < childs.getCount(); ++i) {
        const CObject* child = childs[i];
        if (child->getBoolAttribute(CString("is-color")))
            colors[child->getIntAttribute(CString("index"))] = child->getStringAttribute(CString("color"));
    }
    return 0;
}

const CString& CColorSwatch::getColor(int index) const
{
    const CString* name = valueOf(colors, index);
    return name != nullptr ? *name : CString::EmptyString;
}

CString CColorSwatch::getSlotColorName(const CColorSwatch* swatch, int index)
{
    if (swatch == nullptr)
        return CString();
    const CString& name = swatch->getColor(index);
    // A held name "red" becomes "/red"; an empty stored name is treated like a missing one.
    return name.isEmpty() ? CString() : "/" + name;
}

} // namespace lumo
