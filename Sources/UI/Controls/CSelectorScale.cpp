/*
 * Keeps a button title and a stored scale in step without linking them directly. A pick is parsed
 * in onSelectScale and written to the shared attribute; the title changes only when the stored
 * text returns through attrScale and handleScale. Both ends are bound in initChilds, which has to
 * run before either direction has an effect.
 */
#include "CSelectorScale.h"

#include "CButton.h"
#include "CLocalSettings.h"
#include "CSharedAttribute.h"
#include "NumericHelpers.h"
#include "ViewHandlers.h"
#include "WriteErrorWindow.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CSelectorScale")

namespace lumo {

CObject* CSelectorScale::create()
{
    return new CSelectorScale;
}

void CSelectorScale::registerHandlers(CObjectHandlers& handlers)
{
    CView::registerHandlers(handlers);
    using Forward = viewhandlers::Forwarders<LUMO_SOURCE_FILE_NAME>;
    handlers.regAttribute(CString("scale"), &Forward::attr<CSelectorScale, &CSelectorScale::attrScale>);
    handlers.regEvent(CString("select-scale"), &Forward::params<CSelectorScale, &CSelectorScale::onSelectScale>);
}

CSelectorScale::~CSelectorScale()
{
    dropdownButton.reset();
    sharedAttribute.reset();
}

CString CSelectorScale::scaleTitle(double scale)
{
    // The product is formed in double first: 0.999 × 100 rounds to 100.
    return CString::itos(roundToLongLongSaturated(scale * 100.0)) + "%";
}

CString CSelectorScale::scaleText(double scale)
{
    return CString::convertIntToStringDec(roundToLongLongSaturated(scale * 10000.0), 4);
}

long CSelectorScale::initChilds()
{
    if (long error = CView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    dropdownButton.bindByAttr(this, CString("dropdown-button-path"), CString(), nullptr);
    sharedAttribute.bindByAttr(this, CString("shared-attribute"), CString(), nullptr);
    // The attribute is applied once by hand, after the binding above: handleScale returns without
    // doing anything while there is no button.
    if (long error = handleScale(CLocalSettings::usableScale(getStringAttribute(CString("scale")))))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CSelectorScale::attrScale(CAttribute& attr)
{
    // The button reads the scale the editor opens at, also for a stored text it cannot use.
    return handleScale(CLocalSettings::usableScale(attr.getString()));
}

long CSelectorScale::handleScale(double scale)
{
    CButton* button = dropdownButton.get();
    if (button == nullptr)
        return 0;
    if (long error = button->setAttribute(CString("title"), scaleTitle(scale), true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CSelectorScale::onSelectScale(CAttributeMap& params)
{
    CString entry;
    if (const CAttribute* text = valueOf(params, CString("text")))
        text->getStringConst(entry, CString());
    // For the entry "150%;1.5" at is 4, the part behind it reads as 1.5, and scaleText turns that
    // into 15000 and stores "1.5000".
    const int at = entry.findChar(';');
    if (at < 0 || entry.findChar(';', at + 1) >= 0)
        return 0;
    const double scale = entry.substr(at + 1).getDouble(0.0);
    // A missing store is logged by the reference and stores nothing.
    CSharedAttribute* shared = sharedAttribute.operator->();
    if (shared == nullptr)
        return 0;
    // A failed write is shown to the user here and not returned, so the event itself still
    // succeeds.
    showWriteError(*this, shared->setValue(scaleText(scale)));
    return 0;
}

} // namespace lumo
