#pragma once
// Makes parameter names of a node stand for other parameters ("audio:param-remap"): the pair
// from "orig"/"new", then the pairs written in the element's text. Read by the node creator.
#include "CObject.h"
#include "CPair.h"
#include "CStructArray.h"

namespace lumo {

class CAudioParamRemapDef : public CObject {
public:
    using CRemap = CPair<CString, CString>;

    static CObject* create();

    // The text form is "name=target" pieces, split at ";" when the text holds one, else at
    // spaces. Fails at the first piece that is not exactly two names; the pairs before it stay.
    long initChilds() override;

    // (the name as the node sees it, the parameter it stands for), in the order found.
    CStructArray<CRemap, 8> remaps;

private:
    long parseRemaps(const CString& text);
};

} // namespace lumo
