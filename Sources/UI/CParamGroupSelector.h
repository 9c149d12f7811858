#pragma once
// The channel-group selector ("ui:param-group-selector"): the channel group the editor shows and
// edits, as a 0-based index, announced to its listeners with "group-change" {"index"}. Declared
// here with what the editor-side parameters use of it.
#include "CObject.h"
#include "CUIParamUpdateHandler.h"

namespace lumo {

class CParamGroupSelector : public CObject, public CUIParamUpdateHandler {
public:
    // The group currently selected.
    int getGroupIndex() const { return groupIndex; }

protected:
    int32_t groupIndex = 0;
};

} // namespace lumo
