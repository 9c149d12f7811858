#pragma once
// The version history ("ui:dynlist-whats-new"), read from the shared tree's "whatsnew*" children:
// per version a bold header "Version v, date" and one marked item per change line, versions
// parted by the separator line. Every list id gives the same list; no records are written.
#include "CDynListObject.h"

namespace lumo {

class CDynListWhatsNew : public CDynListObject {
public:
    static constexpr const char* Tag = "ui:dynlist-whats-new";
    // The mark before each change line.
    static constexpr const char* ItemMarker = "[IMG=is.button#DynListCircle:ListItemMarker] ";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    void generateList(int listId, Strings& items) override;

    // The history of the version objects under sharedRoot (null: nothing).
    static void generateFrom(const CObject* sharedRoot, Strings& items);
};

} // namespace lumo
