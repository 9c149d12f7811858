#pragma once
// The colour marks of channel groups for text views: list 0 holds the items written under the
// object in the description (colour mark texts), every other list is empty. The product defines
// no group colours, so its routing labels never ask for one.
#include "CDynListObject.h"

namespace lumo {

class CDynListColorSwatch : public CDynListObject {
public:
    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    void generateList(int listId, Strings& items) override;
};

} // namespace lumo
