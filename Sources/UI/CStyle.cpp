/*
 * Turns four boolean switches into the derived attributes that give windows their look. A change
 * of a switch arrives at a static handler registered under the attribute's name, which calls the
 * matching virtual method on the object. All four methods end in updateStyle, which works out the
 * whole look again, so the order in which switches change does not matter. A new switch needs its
 * handler registered and its effect added there.
 */
#include "CStyle.h"

#include "CView.h"
#include "CWindowSharedData.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/UI/CStyle")

namespace lumo {

CObject* CStyle::create()
{
    return new CStyle;
}

// The base class registers first. None of the attributes updateStyle writes is registered here, so
// its writes do not come back through these handlers.
void CStyle::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regAttribute(CString("ui-flat-panels"), &_attrUIFlatPanels);
    handlers.regAttribute(CString("ui-shadows"), &_attrUIShadows);
    handlers.regAttribute(CString("ui-spotlight"), &_attrUISpotlight);
    handlers.regAttribute(CString("ui-textures"), &_attrUITextures);
}

// The cast holds because the handler is registered by this class for its own objects. The name
// passed with the error is empty, since the method called has already passed it on with the
// object's full name.
long CStyle::_attrUIFlatPanels(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CStyle*>(object)->attrUIFlatPanels(attr))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CStyle::_attrUIShadows(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CStyle*>(object)->attrUIShadows(attr))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CStyle::_attrUISpotlight(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CStyle*>(object)->attrUISpotlight(attr))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CStyle::_attrUITextures(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CStyle*>(object)->attrUITextures(attr))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

CStyle::~CStyle()
{
    // Let go while this object is still whole, as the binding was made with it as owner.
    windowManager.reset();
}

long CStyle::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    windowManager.bindRequired(this, CString("ui.window-shared-data"), CString(), this, CString());
    return 0;
}

long CStyle::attrUIFlatPanels(CAttribute&)
{
    if (const long error = updateStyle())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CStyle::attrUIShadows(CAttribute&)
{
    if (const long error = updateStyle())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CStyle::attrUISpotlight(CAttribute&)
{
    if (const long error = updateStyle())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CStyle::attrUITextures(CAttribute&)
{
    if (const long error = updateStyle())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CStyle::updateStyle()
{
    // All four are read before the first write, so the derived values describe one state of the
    // switches even if a follower reacts to a write.
    const bool flat = getBoolAttribute(CString("ui-flat-panels"));
    const bool shadows = getBoolAttribute(CString("ui-shadows"));
    const bool spotlight = getBoolAttribute(CString("ui-spotlight"));
    const bool textures = getBoolAttribute(CString("ui-textures"));

    // The two "hidden" attributes are the inverse of their switches: spotlight on writes 0.
    if (const long error = setAttribute(CString("is-global-light-hidden"), spotlight ? 0 : 1, true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = setAttribute(CString("is-shadow-hidden"), shadows ? 0 : 1, true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = setAttribute(CString("title-frame-spread"), CString(flat ? "1" : "0"), true))
        return LUMO_ERROR_PASS(error, getFullName());
    // Flat panels win: the product is 0 with or without the spotlight. Otherwise it is 0.66 with
    // the spotlight and 1 without.
    if (const long error =
            setAttribute(CString("overlay-gradient-opacity"), (flat ? 0.0 : 1.0) * (spotlight ? 0.66 : 1.0), true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = setAttribute(CString("scroller-shadow-opacity"), shadows ? 0.33 : 0.0, true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (textures) {
        if (const long error = setAttribute(CString("overlay-texture-opacity"), flat ? 0.75 : 1.0, true))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = setAttribute(CString("panel-color"), CString("Panel"), true))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = setAttribute(CString("panel-gradient-color"), CString("PanelGradient"), true))
            return LUMO_ERROR_PASS(error, getFullName());
    } else {
        // Without textures a panel that is not flat still keeps a faint one at 0.33; only flat
        // panels lose it altogether.
        if (const long error = setAttribute(CString("overlay-texture-opacity"), flat ? 0.0 : 0.33, true))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = setAttribute(CString("panel-color"), CString(flat ? "Panel" : "RealisticPanel"), true))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = setAttribute(CString("panel-gradient-color"), CString("RealisticPanelGradient"), true))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    // Comes last, so that no window is asked to repaint while only part of the values is written.
    redrawWindows();
    return 0;
}

void CStyle::redrawWindows()
{
    CWindowSharedData* manager = windowManager.get();
    if (manager == nullptr)
        return;
    // Copied: a redraw must not see the list change under it.
    const CStructArray<CString, 8> names = manager->getWindowNames();
    for (int i = 0; i < names.getCount(); ++i) {
        // A listed name may no longer resolve; such a window is passed over and the others are
        // still redrawn.
        CObject* renderer = findObject(names[i]);
        if (renderer == nullptr)
            continue;
        // The list names renderers, but the view to redraw is the parent. The cast gives null for
        // a missing parent or one of another type.
        if (auto* view = dynamic_cast<CView*>(renderer->getParent()))
            view->redrawAll();
    }
}

} // namespace lumo
