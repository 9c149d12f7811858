#pragma once
// An ordered list of strings for the views that show or choose among them ("ui:value-list-manual").
// Each item has a full value and a display form. Consumers read getValues and listen to
// "values-changed".
//
// This holds what the colour theme and the editor use so far: the two arrays, setValues and the
// event; the items written under the list in the description and the separator rule come with
// the list update.
#include "CObject.h"
#include "CStructArray.h"

namespace lumo {

class CValueList : public CObject {
public:
    using Strings = CStructArray<CString, 32>;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    ~CValueList() override;

    // The full values, or the display forms; read in place.
    const Strings& getValues(bool full) const { return full ? fullValues : displayValues; }
    // Both arrays become copies of the strings as they are, and "values-changed" is sent even when
    // nothing changed; a listener's error is returned wrapped.
    long setValues(const Strings& values);

private:
    Strings displayValues;
    Strings fullValues;
};

} // namespace lumo
