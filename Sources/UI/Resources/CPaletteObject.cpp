/*
 * Loads a named palette beside the held one and swaps it in only on success.
 */
#include "CPaletteObject.h"

#include "ErrorCodes.h"
#include "SetObjectLoading.h"

LUMO_SOURCE_FILE("Sources/UI/Resources/CPaletteObject")

namespace lumo {

CPaletteObject::~CPaletteObject() = default;

long CPaletteObject::attrFile(CAttribute& value)
{
    if (!setobjects::wantsLoad(*this, value))
        return 0;
    CPtrKeeper<CPalette*> fresh(new CPalette);
    if (const long error = fresh->loadSet(value.getString()))
        return LUMO_ERROR_PASS(error, getFullName());
    // detach gives up ownership, so fresh does not delete the palette now held.
    palette = fresh.detach();
    return 0;
}

} // namespace lumo
