#pragma once
// The "file" attribute shared by the set objects of the shared tree (image sets, brush sets,
// file sets): the set is loaded from the embedded resource of that name, else the file of that
// path, and replaces the object's set only when it loaded completely.
#include "CDataSet.h"
#include "CObject.h"
#include "CPtrKeeper.h"

namespace lumo::setobjects {

// Whether the attribute asks for a load: never once the object is read-only (the shared tree
// stands, and its sets no longer change), and not for an empty name (the current set stays).
bool wantsLoad(const CObject& owner, CAttribute& file);
// Loads the set named by the attribute; an error gets a position line naming the owner.
long loadNamed(const CObject& owner, CAttribute& file, CDataSet& set);
// The error of an attribute handler with the handler's position line added; 0 stays 0.
long passError(long error);

// The whole step for an object that keeps its set in keeper: on failure the keeper keeps the
// previous set and the new one is deleted.
template <class T>
long loadFromAttribute(const CObject& owner, CAttribute& file, CPtrKeeper<T*>& keeper)
{
    if (!wantsLoad(owner, file))
        return 0;
    CPtrKeeper<T*> fresh(new T);
    if (const long error = loadNamed(owner, file, *fresh))
        return error;
    keeper = fresh.detach();
    return 0;
}

} // namespace lumo::setobjects
