// Replacement of the state switch's targets by objects of another run-time template.
#include "CConsole.h"
#include "CStateSwitch.h"

LUMO_SOURCE_FILE("Sources/UI/CStateSwitch")

namespace lumo {

long CStateSwitch::replaceObject(const CString& tag)
{
    if (tag == currentTag)
        return 0;
    for (int i = 0; i < targets.getCount(); ++i) {
        const long error = replaceTarget(targets[i], tag);
        if (error == 0)
            continue;
        CConsole::log(getFullName(), "Unable to replace '%s' by '%s'",
                      targets[i].getObjectName().convertToASCII().getASCIIPtr(), tag.convertToASCII().getASCIIPtr());
        if (currentTag.isEmpty())
            return LUMO_ERROR_PASS(error, getFullName());
        // The targets replaced so far and the failed one, unless it is still there, are made again
        // from the current tag, so that every target is of the tag the switch records.
        const CString restoreTag = currentTag;
        for (int j = 0; j <= i; ++j) {
            if (j == i && findObject(targets[j].getObjectName()) != nullptr)
                break;
            if (const long again = replaceTarget(targets[j], restoreTag)) {
                CConsole::log(getFullName(), "Unable to restore '%s' from '%s'",
                              targets[j].getObjectName().convertToASCII().getASCIIPtr(),
                              restoreTag.convertToASCII().getASCIIPtr());
                echoErrorChain(again);
                // No tag describes the tree now: the next replacement makes every target anew.
                currentTag = CString();
            }
        }
        return LUMO_ERROR_PASS(error, getFullName());
    }
    currentTag = tag;
    return 0;
}

long CStateSwitch::replaceTarget(CTarget<CObject*>& target, const CString& tag)
{
    CObject* parent = nullptr;
    CString name;
    // Looked up without the reference's reports: a missing target is made again below.
    if (CObject* object = findObject(target.getObjectName())) {
        // Releasing the switch's own branch would release the switch in the middle of its work.
        if (descendsFromOrEqual(object) || object->getParent() == nullptr)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CStateSwitch_replaceObject_OwnBranch Unable to replace '%1', which holds "
                              "the switch",
                              object->getFullName());
        parent = object->getParent();
        name = object->getName();
        object->release();
    } else {
        // A target lost to an earlier failure is made again where its name says.
        const CString fullName = buildObjectName(target.getObjectName());
        const int dot = fullName.rfindChar('.');
        parent = dot >= 0 ? findObject(fullName.substr(0, dot)) : getRoot();
        name = fullName.substr(dot + 1);
        if (parent == nullptr || name.isEmpty())
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CStateSwitch_replaceObject_NoParent Unable to find the parent of '%1'",
                              fullName);
    }
    CObject* made = nullptr;
    if (const long error = parent->createChild(made, tag, name, false, nullptr, nullptr)) {
        // A half-built object would hold the target's name and stand for it.
        if (made != nullptr)
            made->release();
        return LUMO_ERROR_PASS(error, getFullName());
    }
    target.bindRequired(this, made->getFullName(), CString(), this, CString());
    return 0;
}

} // namespace lumo
