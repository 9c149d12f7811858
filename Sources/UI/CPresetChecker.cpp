/*
 * Finds the checker an object names in its attribute and asks it to judge a preset, or for its
 * word for presets. The lookup is done anew in both functions, so nothing is held between calls.
 */
#include "CPresetChecker.h"

#include "CObject.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/UI/CPresetChecker")

namespace lumo {

long CPresetChecker::checkWith(const CObject& owner, const CAudioPreset& preset)
{
    const CString& name = owner.getStringAttribute(CString("preset-checker"));
    if (name.isEmpty())
        return 0;
    const auto* checker = dynamic_cast<const CPresetChecker*>(owner.findObject(name));
    // Taken too when the named object exists but is no checker: the cast gives null.
    if (checker == nullptr)
        return LUMO_ERROR(0, owner.getFullName(),
                          "@lumostr_CPresetChecker_checkWith_NoChecker The preset cannot be judged: its checker '%1' "
                          "is not there.",
                          name);
    if (const long error = checker->checkPreset(preset))
        return LUMO_ERROR_PASS(error, owner.getFullName());
    return 0;
}

CString CPresetChecker::kindWith(const CObject& owner)
{
    const CString& name = owner.getStringAttribute(CString("preset-checker"));
    // A missing checker is no error here, as just a word for messages is wanted.
    const auto* checker = name.isEmpty() ? nullptr : dynamic_cast<const CPresetChecker*>(owner.findObject(name));
    return checker != nullptr ? checker->presetKind() : CString("preset");
}

} // namespace lumo
