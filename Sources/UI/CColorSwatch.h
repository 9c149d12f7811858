#pragma once
// An invisible map from small integer indexes to palette colour names ("ui:color-swatch"): knobs,
// spectrum curves and the equalizer surface pick per-index colours through it. It is read once,
// in initChilds, from the children in order: each child whose "is-color" is true stores its
// "color" (empty when absent) under its "index" (0 when absent or unread); a later child of the
// same index replaces the earlier name. Other children are ignored.
//
// UI thread only; nothing is locked.
#include "CMap.h"
#include "CObject.h"

namespace lumo {

class CColorSwatch : public CObject {
public:
    static constexpr const char* Tag = "ui:color-swatch";

    static CObject* create();

    long initChilds() override;

    // The colour name held for index; the empty string when it holds none.
    const CString& getColor(int index) const;
    int getColorCount() const { return colors.getCount(); }

    // The colour-slot name a view takes for index: "/" and the swatch's colour name, an absolute
    // palette name. Without a swatch (its reference did not resolve), or without a colour for the
    // index, the empty name: the view's own colour, where a bare "/" would name no colour at all.
    static CString getSlotColorName(const CColorSwatch* swatch, int index);

private:
    CMap<int, CString> colors;
};

} // namespace lumo
