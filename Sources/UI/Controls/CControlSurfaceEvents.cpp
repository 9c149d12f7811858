#include "CControlSurfaceEvents.h"

#include "ViewHandlers.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CControlSurfaceEvents")

namespace lumo {

void CControlSurfaceEvents::registerHandlers(CObjectHandlers& handlers)
{
    using Forward = viewhandlers::Forwarders<LUMO_SOURCE_FILE_NAME>;
    using C = CControlSurfaceEvents;
    CView::registerHandlers(handlers);
    handlers.regAttribute(CString("colorized-bands-enable"), &Forward::attr<C, &C::attrColorizedBandsEnable>);
    handlers.regAttribute(CString("is-band-hiding-enabled"), &Forward::attr<C, &C::attrIsBandHidingEnabled>);
    handlers.regAttribute(CString("is-crosshair-shown"), &Forward::attr<C, &C::attrIsCrosshairShown>);
    handlers.regAttribute(CString("is-glued-mode"), &Forward::attr<C, &C::attrIsGluedMode>);
    handlers.regAttribute(CString("is-slider-mode"), &Forward::attr<C, &C::attrIsSliderMode>);
    handlers.regAttribute(CString("ui-style-shadow-hidden"), &Forward::attr<C, &C::attrUIStyleShadowHidden>);
    handlers.regAttribute(CString("update-fps"), &Forward::attr<C, &C::attrUpdateFPS>);
    handlers.regEvent(CString("auto-scroll-timer"), &Forward::plain<C, &C::onAutoScrollTimer>);
    handlers.regEvent(CString("min-max-update"), &Forward::plain<C, &C::onMinMaxUpdate>);
    handlers.regEvent(CString("perform-csv-load"), &Forward::plain<C, &C::onPerformCSVLoad>);
    handlers.regEvent(CString("perform-csv-save"), &Forward::plain<C, &C::onPerformCSVSave>);
    handlers.regEvent(CString("unhold-timer"), &Forward::plain<C, &C::onUnholdTimer>);
}

CControlSurfaceEvents::CControlSurfaceEvents() = default;
CControlSurfaceEvents::~CControlSurfaceEvents() = default;

long CControlSurfaceEvents::attrColorizedBandsEnable(CAttribute& attr)
{
    const bool on = attr.getBool(false);
    if (on == isColorizedBandsEnable)
        return 0;
    setIsColorizedBandsEnable(on);
    redrawAll();
    if (getInitState() != 0)
        if (long error = sendEvent(CString("colorized-bands-enable-changed"), false))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlSurfaceEvents::attrIsBandHidingEnabled(CAttribute& attr)
{
    setIsBandHidingEnabled(attr.getBool(false));
    redrawAll();
    return 0;
}

long CControlSurfaceEvents::attrIsCrosshairShown(CAttribute& attr)
{
    setIsCrosshairShown(attr.getBool(false));
    return 0;
}

long CControlSurfaceEvents::attrIsGluedMode(CAttribute& attr)
{
    setIsGluedMode(attr.getBool(false));
    return 0;
}

long CControlSurfaceEvents::attrIsSliderMode(CAttribute& attr)
{
    setIsSliderMode(attr.getBool(false));
    return 0;
}

long CControlSurfaceEvents::attrUIStyleShadowHidden(CAttribute& attr)
{
    isUIStyleShadowHidden = attr.getBool(true);
    redrawAll();
    return 0;
}

long CControlSurfaceEvents::attrUpdateFPS(CAttribute&)
{
    // The update timer that sends the gestures' values belongs to the editing gestures.
    return 0;
}

// Scrolling, zoom and CSV files belong to the editing gestures; until they land the events are
// answered and change nothing.
long CControlSurfaceEvents::onAutoScrollTimer()
{
    return 0;
}

// A range changed: every layer's points are read again through the new mapping.
long CControlSurfaceEvents::onMinMaxUpdate()
{
    for (int l = 0; l < getLayerCount(); ++l)
        updateLayerPointsFromParams(l);
    return 0;
}

long CControlSurfaceEvents::onPerformCSVLoad()
{
    return 0;
}

long CControlSurfaceEvents::onPerformCSVSave()
{
    return 0;
}

long CControlSurfaceEvents::onUnholdTimer()
{
    if (long error = doUnholdEditableLayers())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
