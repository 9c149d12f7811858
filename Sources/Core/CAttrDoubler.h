#pragma once
// The attribute doubler ("core:attr-doubler"): copies every value of its own attribute "value"
// into the attribute named by "attr" of each object that "target" names (blank-separated paths
// from the doubler). With a live link on "value" it forwards an attribute to objects that a link
// cannot write into. "target" and "attr" are read once, by init.
#include "CInitArray.h"
#include "CObject.h"
#include "cptr.h"

namespace lumo {

class CAttrDoubler : public CObject {
public:
    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _attrValue(CObject* object, CAttribute& attr);

    ~CAttrDoubler() override;

    // Finds the targets and takes the attribute name; the targets found before a missing one stay.
    long init() override;
    // Writes "value", as text, into every target in order; the first error stops it.
    virtual long attrValue(CAttribute& attr);

    const CInitArray<cptr<CObject*>, 32>& getTargets() const { return targets; }
    const CString& getTargetAttribute() const { return attrName; }

private:
    CInitArray<cptr<CObject*>, 32> targets;
    CString attrName;
    // Set while a copy runs: a value that comes back to this doubler through its own targets
    // would otherwise copy without end.
    bool copying = false;
};

} // namespace lumo
