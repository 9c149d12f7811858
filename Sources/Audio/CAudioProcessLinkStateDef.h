#pragma once
// Binds a parameter whose rounded value chooses which state group of a container's links is in
// force. It has no type tag: the product's graphs use only the always-active group -1, and a
// description that wants one registers a tag for it.
#include "CObject.h"

namespace lumo {

class CAudioProcessLinkStateDef : public CObject {
public:
    static CObject* create();

    // Reads "param", which must not be empty.
    long init() override;

    // Used as written: not expanded relative to the node.
    CString paramName;
};

} // namespace lumo
