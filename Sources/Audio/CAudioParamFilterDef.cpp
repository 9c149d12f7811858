/*
 * Reads the source and destination name lists of a filter definition from its attributes and
 * refuses a definition in which either is empty.
 */
#include "CAudioParamFilterDef.h"

#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Audio/CAudioParamFilterDef")

namespace lumo {

long CAudioParamFilterDef::init()
{
    if (long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    getStringAttribute("src").split(srcNames, ',', true, true);
    // Tests the pieces, not the text, so "," fails as well: its empty pieces are skipped.
    if (srcNames.isEmpty())
        return LUMO_ERROR(0, getFullName(), "@lumostr_CAudioParamFilterDef_init_NoSrcParams No source parameters defined.");
    getStringAttribute("dst").split(dstNames, ',', true, true);
    if (dstNames.isEmpty())
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioParamFilterDef_init_NoDstParams No destination parameters defined.");
    return 0;
}

} // namespace lumo
