#include "CSelectorFPS.h"

#include "CSharedAttribute.h"
#include "WriteErrorWindow.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CSelectorFPS")

namespace lumo {

CObject* CSelectorFPS::create()
{
    return new CSelectorFPS;
}

void CSelectorFPS::registerHandlers(CObjectHandlers& handlers)
{
    CView::registerHandlers(handlers);
    registerSelectorHandlers<LUMO_SOURCE_FILE_NAME>(handlers);
    using Forward = viewhandlers::Forwarders<LUMO_SOURCE_FILE_NAME>;
    handlers.regAttribute(CString("value"), &Forward::attr<CSelectorFPS, &CSelectorFPS::attrValue>);
}

CSelectorFPS::~CSelectorFPS()
{
    sharedAttribute.reset();
}

long CSelectorFPS::initChilds()
{
    if (long error = CSelector::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    sharedAttribute.bindByAttr(this, CString("shared-attribute"), CString(), nullptr);
    if (long error = setActiveButtonFromFPS())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CSelectorFPS::setActiveButton(int index, bool notify)
{
    const int previous = activeIndex;
    if (long error = CSelector::setActiveButton(index, notify))
        return LUMO_ERROR_PASS(error, getFullName());
    // Only the user's choice is stored: a rate that came from the store is not written back.
    if (activeIndex == previous || !notify)
        return 0;
    CSharedAttribute* shared = sharedAttribute.get();
    if (shared == nullptr || index < 0 || index >= buttons.getCount())
        return 0;
    if (const long error = shared->setValue(buttons[index]->getStringAttribute(CString("title")))) {
        showWriteError(*this, error);
        // The stored rate lights its button again.
        return setActiveButtonFromFPS();
    }
    return 0;
}

long CSelectorFPS::attrValue(CAttribute&)
{
    return setActiveButtonFromFPS();
}

long CSelectorFPS::setActiveButtonFromFPS()
{
    // Read as a number, as the timers read it: a stored "40.0" runs at 40 and lights "40".
    const double rate = getStringAttribute(CString("value")).getDouble(0.0);
    int found = -1;
    for (int i = 0; i < buttons.getCount() && found < 0; ++i) {
        // A title that is no number counts as 0.
        if (buttons[i]->getStringAttribute(CString("title")).getInt(0) == rate)
            found = i;
    }
    if (long error = setAttribute(CString("active-button"), found, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
