#include "CViewBaseCtlEvents.h"

LUMO_SOURCE_FILE("Sources/UI/CViewBaseCtlEvents")

namespace lumo {

namespace {

using View = CViewBaseCtlEvents;

// The class-wide handlers: the member, with this level's position line added to its error.
template <long (View::*Member)()>
long plainHandler(CObject* object)
{
    if (long error = (static_cast<View*>(object)->*Member)())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

template <long (View::*Member)(CObject::CAttributeMap&)>
long paramsHandler(CObject* object, CObject::CAttributeMap& params)
{
    if (long error = (static_cast<View*>(object)->*Member)(params))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

template <long (View::*Member)(CAttribute&)>
long attrHandler(CObject* object, CAttribute& attr)
{
    if (long error = (static_cast<View*>(object)->*Member)(attr))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

// The state events of the layer below, registered here as every view class has them.
template <long (CViewBaseState::*Member)(CObject::CAttributeMap&)>
long stateParamsHandler(CObject* object, CObject::CAttributeMap& params)
{
    if (long error = (static_cast<CViewBaseState*>(object)->*Member)(params))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long timerHandler(CObject* object)
{
    if (long error = static_cast<CViewBaseState*>(object)->onTimer())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

} // namespace

void CViewBaseCtlEvents::registerHandlers(CObjectHandlers& handlers)
{
    CViewBaseState::registerHandlers(handlers);
    handlers.regEvent(CString("set-state"), &stateParamsHandler<&CViewBaseState::onSetState>);
    handlers.regEvent(CString("timer"), &timerHandler);
    handlers.regEvent(CString("unset-state"), &stateParamsHandler<&CViewBaseState::onUnsetState>);
    handlers.regAttribute(CString("is-click-through"), &attrHandler<&View::attrIsClickThrough>);
    handlers.regEvent(CString("blur"), &plainHandler<&View::onBlur>);
    handlers.regEvent(CString("focus"), &paramsHandler<&View::onFocus>);
    handlers.regEvent(CString("key-press"), &paramsHandler<&View::onKeyPress>);
    handlers.regEvent(CString("key-release"), &paramsHandler<&View::onKeyRelease>);
    handlers.regEvent(CString("mouse-cancel"), &plainHandler<&View::onMouseCancel>);
    handlers.regEvent(CString("mouse-cancel-r"), &plainHandler<&View::onMouseCancelR>);
    handlers.regEvent(CString("mouse-enter"), &plainHandler<&View::onMouseEnter>);
    handlers.regEvent(CString("mouse-enter-top"), &plainHandler<&View::onMouseEnterTop>);
    handlers.regEvent(CString("mouse-exit"), &plainHandler<&View::onMouseExit>);
    handlers.regEvent(CString("mouse-exit-top"), &plainHandler<&View::onMouseExitTop>);
    handlers.regEvent(CString("mouse-top-exit"), &plainHandler<&View::onMouseTopExit>);
    handlers.regEvent(CString("mouse-move"), &paramsHandler<&View::onMouseMove>);
    handlers.regEvent(CString("mouse-press"), &paramsHandler<&View::onMousePress>);
    handlers.regEvent(CString("mouse-press-r"), &paramsHandler<&View::onMousePressR>);
    handlers.regEvent(CString("mouse-release"), &paramsHandler<&View::onMouseRelease>);
    handlers.regEvent(CString("mouse-release-r"), &paramsHandler<&View::onMouseReleaseR>);
    handlers.regEvent(CString("mouse-wheel"), &paramsHandler<&View::onMouseWheel>);
    handlers.regEvent(CString("mouse-xbutton-press"), &paramsHandler<&View::onMouseXButtonPress>);
    handlers.regEvent(CString("mouse-xbutton-release"), &paramsHandler<&View::onMouseXButtonRelease>);
}

CViewBaseCtlEvents::CViewBaseCtlEvents() = default;
CViewBaseCtlEvents::~CViewBaseCtlEvents() = default;

long CViewBaseCtlEvents::init()
{
    if (long error = CViewBaseState::init())
        return LUMO_ERROR_PASS(error, getFullName());
    isClickThrough = getBoolAttribute(CString("is-click-through"));
    isFocusable = getBoolAttribute(CString("is-focusable"));
    isIntercepting = getBoolAttribute(CString("is-intercepting"));
    isInterceptingAllowChilds = getBoolAttribute(CString("is-intercepting-allow-childs"));
    isInterceptingHoverOther = getBoolAttribute(CString("is-intercepting-hover-other"));
    return 0;
}

long CViewBaseCtlEvents::attrIsClickThrough(CAttribute& attr)
{
    isClickThrough = attr.getBool(false);
    return 0;
}

long CViewBaseCtlEvents::onMouseEnter()
{
    if (long error = runCommand(CString("mouse-enter"), nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = setState(CString("hover"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CViewBaseCtlEvents::onMouseExit()
{
    if (long error = runCommand(CString("mouse-exit"), nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = unsetState(CString("hover"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

namespace {

long runNamed(CViewBaseCtlEvents& view, const char* event, CObject::CAttributeMap* params)
{
    if (long error = view.runCommand(CString(event), params))
        return LUMO_ERROR_PASS(error, view.getFullName());
    return 0;
}

} // namespace

long CViewBaseCtlEvents::onMouseMove(CAttributeMap& params)
{
    return runNamed(*this, "mouse-move", &params);
}

long CViewBaseCtlEvents::onMousePress(CAttributeMap& params)
{
    return runNamed(*this, "mouse-press", &params);
}

long CViewBaseCtlEvents::onMousePressR(CAttributeMap& params)
{
    return runNamed(*this, "mouse-press-r", &params);
}

long CViewBaseCtlEvents::onMouseRelease(CAttributeMap& params)
{
    return runNamed(*this, "mouse-release", &params);
}

long CViewBaseCtlEvents::onMouseReleaseR(CAttributeMap& params)
{
    return runNamed(*this, "mouse-release-r", &params);
}

long CViewBaseCtlEvents::onMouseCancel()
{
    return runNamed(*this, "mouse-cancel", nullptr);
}

long CViewBaseCtlEvents::onMouseCancelR()
{
    return runNamed(*this, "mouse-cancel-r", nullptr);
}

long CViewBaseCtlEvents::onBlur()
{
    return 0;
}

long CViewBaseCtlEvents::onFocus(CAttributeMap&)
{
    return 0;
}

long CViewBaseCtlEvents::onKeyPress(CAttributeMap&)
{
    return 0;
}

long CViewBaseCtlEvents::onKeyRelease(CAttributeMap&)
{
    return 0;
}

long CViewBaseCtlEvents::onMouseEnterTop()
{
    return 0;
}

long CViewBaseCtlEvents::onMouseExitTop()
{
    return 0;
}

long CViewBaseCtlEvents::onMouseTopExit()
{
    return 0;
}

long CViewBaseCtlEvents::onMouseWheel(CAttributeMap&)
{
    return 0;
}

long CViewBaseCtlEvents::onMouseXButtonPress(CAttributeMap&)
{
    return 0;
}

long CViewBaseCtlEvents::onMouseXButtonRelease(CAttributeMap&)
{
    return 0;
}

long CViewBaseCtlEvents::resetFocus()
{
    if (rootView == nullptr)
        return 0;
    CObject* renderer = findObjectInternal(rootView->getStringAttribute(CString("window")));
    if (renderer == nullptr)
        return 0;
    if (long error = renderer->runEvent(CString("focus-lost")))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
