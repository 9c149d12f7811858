#pragma once
// The frame-rate selector ("ui:selector-fps"): a button row of frame rates bound to the shared
// attribute named by "shared-attribute". A click stores the button's title there; every change
// of the stored rate comes back through a live link as "value" and makes the button of that
// rate active (none when no title parses to it) without writing it back.
//
// Without the shared attribute the row works as a plain selector that stores nothing. Editor
// thread only.
#include "CSelector.h"

namespace lumo {

class CSharedAttribute;

class CSelectorFPS : public CSelector {
public:
    static constexpr const char* Tag = "ui:selector-fps";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    ~CSelectorFPS() override;

    long initChilds() override;
    long setActiveButton(int index, bool notify) override;

    virtual long attrValue(CAttribute& attr);
    // Makes the button whose title is the "value" attribute's integer active, or none.
    long setActiveButtonFromFPS();

private:
    CTarget<CSharedAttribute*> sharedAttribute;
};

} // namespace lumo
