/*
 * Builds the list of name pairs of one element. Initialisation takes the attribute pair first,
 * then passes the value of each child tagged "content" to the text parser, so the pairs keep
 * document order. An element that ends up without a pair is refused.
 */
#include "CAudioParamRemapDef.h"

#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Audio/CAudioParamRemapDef")

namespace lumo {

CObject* CAudioParamRemapDef::create()
{
    return new CAudioParamRemapDef;
}

long CAudioParamRemapDef::initChilds()
{
    if (long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    const CString& orig = getStringAttribute("orig");
    const CString& target = getStringAttribute("new");
    // With only one of the two names set, no pair is made and no error raised here.
    if (!orig.isEmpty() && !target.isEmpty())
        remaps.add(CRemap(orig, target));
    for (int i = 0; i < getChilds().getCount(); ++i) {
        const CObject* child = getChilds()[i];
        if (child->getTag() != "content")
            continue;
        const CString& text = child->getStringAttribute("value");
        if (text.isEmpty())
            continue;
        if (long error = parseRemaps(text))
            return error;
    }
    if (remaps.isEmpty())
        return LUMO_ERROR(0, getFullName(), "@lumostr_CAudioParamRemapDef_init_NoRemapsDefined No remappings defined.");
    return 0;
}

long CAudioParamRemapDef::parseRemaps(const CString& text)
{
    CStructArray<CString, 32> pieces;
    // Once a ";" is present, spaces no longer separate, so "a = b; c = d" works, while "a = b"
    // alone is cut at its spaces and fails.
    text.split(pieces, text.findChar(';') >= 0 ? ';' : ' ', true, true);
    CStructArray<CString, 32> sides;
    for (int i = 0; i < pieces.getCount(); ++i) {
        pieces[i].split(sides, '=', true, true);
        if (sides.getCount() != 2)
            return LUMO_ERROR(0, getFullName(),
                "@lumostr_CAudioParamRemapDef_init_InvalidRemap Invalid remapping string '%1' defined.", text);
        remaps.add(CRemap(sides[0].trim(), sides[1].trim()));
    }
    return 0;
}

} // namespace lumo
