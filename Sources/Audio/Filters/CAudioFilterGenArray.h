#pragma once
// "audio:fltgen-array" maps a filter type index to a generator through its
// "audio:fltgen-array-item" children ("index", and "fltgen", the generator's path). Rows are
// filled when the children are complete; a later child with the same index wins, and indices
// no child declares stay empty.
#include "CAudioFilterGen.h"

namespace lumo {

class CAudioFilterGenArrayItem;

class CAudioFilterGenArray : public CObject {
public:
    static CObject* create();

    long initChilds() override;

    // The generator of row index; null for an index outside the rows, an empty row or a row
    // whose generator did not resolve.
    CAudioFilterGen* getFilterGenerator(int index) const;
    int getRowCount() const { return items.getCount(); }

    CInitArray<cptr<CAudioFilterGenArrayItem*>> items;
};

class CAudioFilterGenArrayItem : public CObject {
public:
    static CObject* create();

    // Checks the parent, resolves "fltgen" (the error leaves the row without a generator and
    // "index" unread), then reads "index".
    long init() override;

    CAudioFilterGen* generator = nullptr;
    int32_t index = 0;
};

} // namespace lumo
