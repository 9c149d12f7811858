#pragma once
// The scale selector ("ui:selector-scale"): a drop-down button, named by "dropdown-button-path",
// titled with the stored editor scale as a whole percentage, and the store of a scale chosen
// from its list. A pick ("select-scale") carries an entry "<text>;<scale>"; the scale is written
// with four decimals into the shared attribute named by "shared-attribute", which comes back
// through a live link as "scale" and retitles the button. The selector rescales nothing itself.
//
// An entry without exactly one ";" is ignored; a missing button or shared attribute silently
// disables the title or the storing. Editor thread only.
#include "CTarget.h"
#include "CView.h"

namespace lumo {

class CButton;
class CSharedAttribute;

class CSelectorScale : public CView {
public:
    static constexpr const char* Tag = "ui:selector-scale";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    ~CSelectorScale() override;

    long initChilds() override;

    virtual long attrScale(CAttribute& attr);
    virtual long onSelectScale(CAttributeMap& params);
    long handleScale(double scale);

    // The button title of a scale: round(scale × 100) and "%".
    static CString scaleTitle(double scale);
    // The stored text of a scale: round(scale × 10000) with four decimals.
    static CString scaleText(double scale);

private:
    CTarget<CButton*> dropdownButton;
    CTarget<CSharedAttribute*> sharedAttribute;
};

} // namespace lumo
