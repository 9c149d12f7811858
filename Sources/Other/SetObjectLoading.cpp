/*
 * Supplies the non-template steps of loading a set named by an attribute: the test whether to
 * load, the load itself, and the adding of position lines to errors.
 */
#include "SetObjectLoading.h"

#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Other/SetObjectLoading")

namespace lumo::setobjects {

bool wantsLoad(const CObject& owner, CAttribute& file)
{
    return !owner.isReadOnly() && !file.getString().isEmpty();
}

long loadNamed(const CObject& owner, CAttribute& file, CDataSet& set)
{
    if (const long error = set.loadSet(file.getString()))
        return LUMO_ERROR_PASS(error, owner.getFullName());
    return 0;
}

long passError(long error)
{
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

} // namespace lumo::setobjects
