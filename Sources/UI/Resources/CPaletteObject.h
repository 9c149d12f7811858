#pragma once
// Holds one static palette, loaded from the resource or file that attrFile names. It has no type
// tag and no handlers of its own: the editor's colours come from the dynamic palette, so only
// code that wants a fixed palette makes one.
#include "CObject.h"
#include "CPalette.h"
#include "CPtrKeeper.h"

namespace lumo {

class CPaletteObject : public CObject {
public:
    ~CPaletteObject() override;

    // Loads the palette named by the attribute unless the object is read-only or the name is
    // empty; a palette that fails to load is dropped and the one held so far stays.
    virtual long attrFile(CAttribute& value);

    // Null until a palette has loaded.
    CPalette* getPalette() const { return palette.get(); }

private:
    CPtrKeeper<CPalette*> palette;
};

} // namespace lumo
