#pragma once
// The definition of one audio parameter in the shared tree ("audio:param"): its init fills the
// description it owns from the XML attributes. The process definition above it makes the
// parameters; this object only describes them. Built and read on the main thread while the
// shared tree is built; read-only afterwards.
#include "CAudioParamInfo.h"
#include "CObject.h"

namespace lumo {

class CAudioParamDef : public CObject {
public:
    static CObject* create();

    // Reads, in order: the shape ("element-size", "data-type", "is-single-group",
    // "is-single-element"), the flags (persistent means not storable; storable or persistent
    // means global), the names, the converters ("converter", "converter2" ... up to the element
    // size), the bounds, the state names and the default values, which must hold a group.
    long init() override;

    // Appends state names and their short names (at most 7 characters) from a "state-names"
    // text: "Name|Short;Name2" with every piece trimmed, or "@key" / "@/key" for the first bank
    // of a shared preset list ("alst") in this product's / all products' application data, one
    // state per preset named "id:Name;Short".
    long parseStateNames(const CString& text);

    // The data type of a "data-type" text: 1 for "string", "str" or "1", 2 for "raw", else 0
    // (case counts).
    static int parseDataType(const CString& text);

    CAudioParamInfo info;

private:
    long readStateList(const CString& text);
    // One state from a visible name "Name;Short".
    void addListState(const CString& visibleName);
    // Appends a state, its short name cut to the short-name length.
    void addState(const CString& name, const CString& shortName);
};

} // namespace lumo
