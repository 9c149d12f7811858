#pragma once
// The base of the set objects of the shared tree ("imageset", "brushset", "fileset"): each owns
// one data set of kind Set, loaded from the embedded resource or file named by its "file"
// attribute (see SetObjectLoading.h). Derived names the concrete class, which the creator table
// makes through create().
#include "SetObjectLoading.h"

namespace lumo {

template <class Derived, class Set>
class CSetObject : public CObject {
public:
    static CObject* create() { return new Derived; }
    static void registerHandlers(CObjectHandlers& handlers)
    {
        CObject::registerHandlers(handlers);
        handlers.regAttribute("file", &_attrFile);
    }
    static long _attrFile(CObject* object, CAttribute& attr)
    {
        return setobjects::passError(static_cast<Derived*>(object)->attrFile(attr));
    }

    // Loads the set named by the attribute, unless the object is read-only or the name is empty;
    // a set that fails to load leaves the previous one in place.
    virtual long attrFile(CAttribute& attr) { return setobjects::loadFromAttribute(*this, attr, set); }

protected:
    CPtrKeeper<Set*> set; // none until a set has loaded
};

} // namespace lumo
