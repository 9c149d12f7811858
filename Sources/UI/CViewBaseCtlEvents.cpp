/*
 * Connects named input events to a view's methods and supplies their basic behaviour. Registration
 * maps each event name to a method; the mouse move, press, release and cancel methods then run the
 * view's command of the same name, while enter and exit also switch the "hover" state. The
 * remaining control events are accepted without effect. Errors travel back to the caller, with the
 * view's full name added at each step. The behaviour flags are read from attributes in init, after
 * the base has been initialised.
 */
#include "CViewBaseCtlEvents.h"

#include "ViewHandlers.h"

LUMO_SOURCE_FILE("Sources/UI/CViewBaseCtlEvents")

namespace {
// The state events are the state base's, whose position lines name its header.
constexpr char StateHeader[] = "Sources/UI/CViewBaseState";
} // namespace

namespace lumo {

void CViewBaseCtlEvents::registerHandlers(CObjectHandlers& handlers)
{
    // The base's handlers go into the table first, then this layer adds its own to the same table.
    CViewBaseState::registerHandlers(handlers);
    using View = CViewBaseCtlEvents;
    using State = CViewBaseState;
    using Forward = viewhandlers::Forwarders<LUMO_SOURCE_FILE_NAME>;
    using StateForward = viewhandlers::Forwarders<StateHeader>;
    // The forwarder has to fit the method's signature: params for one that takes the attribute
    // map, plain for one without arguments. onSetState takes the map, onTimer does not.
    handlers.regEvent(CString("set-state"), &StateForward::params<State, &State::onSetState>);
    handlers.regEvent(CString("timer"), &StateForward::plain<State, &State::onTimer>);
    handlers.regEvent(CString("unset-state"), &StateForward::params<State, &State::onUnsetState>);
    // The one flag with an attribute handler in this layer; the other four are set here only by
    // init.
    handlers.regAttribute(CString("is-click-through"), &Forward::attr<View, &View::attrIsClickThrough>);
    handlers.regEvent(CString("blur"), &Forward::plain<View, &View::onBlur>);
    handlers.regEvent(CString("focus"), &Forward::params<View, &View::onFocus>);
    handlers.regEvent(CString("key-press"), &Forward::params<View, &View::onKeyPress>);
    handlers.regEvent(CString("key-release"), &Forward::params<View, &View::onKeyRelease>);
    handlers.regEvent(CString("mouse-cancel"), &Forward::plain<View, &View::onMouseCancel>);
    handlers.regEvent(CString("mouse-cancel-r"), &Forward::plain<View, &View::onMouseCancelR>);
    handlers.regEvent(CString("mouse-enter"), &Forward::plain<View, &View::onMouseEnter>);
    handlers.regEvent(CString("mouse-enter-top"), &Forward::plain<View, &View::onMouseEnterTop>);
    handlers.regEvent(CString("mouse-exit"), &Forward::plain<View, &View::onMouseExit>);
    handlers.regEvent(CString("mouse-exit-top"), &Forward::plain<View, &View::onMouseExitTop>);
    // Distinct from "mouse-exit-top" above: the two names lead to two different methods, so the
    // word order matters.
    handlers.regEvent(CString("mouse-top-exit"), &Forward::plain<View, &View::onMouseTopExit>);
    handlers.regEvent(CString("mouse-move"), &Forward::params<View, &View::onMouseMove>);
    handlers.regEvent(CString("mouse-press"), &Forward::params<View, &View::onMousePress>);
    handlers.regEvent(CString("mouse-press-r"), &Forward::params<View, &View::onMousePressR>);
    handlers.regEvent(CString("mouse-release"), &Forward::params<View, &View::onMouseRelease>);
    handlers.regEvent(CString("mouse-release-r"), &Forward::params<View, &View::onMouseReleaseR>);
    handlers.regEvent(CString("mouse-wheel"), &Forward::params<View, &View::onMouseWheel>);
    handlers.regEvent(CString("mouse-xbutton-press"), &Forward::params<View, &View::onMouseXButtonPress>);
    handlers.regEvent(CString("mouse-xbutton-release"), &Forward::params<View, &View::onMouseXButtonRelease>);
}

CViewBaseCtlEvents::CViewBaseCtlEvents() = default;
CViewBaseCtlEvents::~CViewBaseCtlEvents() = default;

long CViewBaseCtlEvents::init()
{
    // If the base fails, the flags below are not read and keep their earlier values.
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
    // Overwrites the value init stored, so the field follows the attribute without another init.
    isClickThrough = attr.getBool(false);
    return 0;
}

long CViewBaseCtlEvents::onMouseEnter()
{
    // The command runs before the state changes. If it fails, the method returns here and "hover"
    // is not set.
    if (long error = runCommand(CString("mouse-enter"), nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = setState(CString("hover"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CViewBaseCtlEvents::onMouseExit()
{
    // Same order as on entering: a failing command returns before "hover" is removed.
    if (long error = runCommand(CString("mouse-exit"), nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = unsetState(CString("hover"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

namespace {

// Shared by the seven handlers below that only run a command. params may be null for events that
// carry none; event must be the name the command is stored under.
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
    // Cancel events are registered as plain, so there is no map to hand on.
    return runNamed(*this, "mouse-cancel", nullptr);
}

long CViewBaseCtlEvents::onMouseCancelR()
{
    return runNamed(*this, "mouse-cancel-r", nullptr);
}

// This handler and the nine after it report success without running a command, so these events end
// here quietly.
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

// Sends "focus-lost" to the object named by the root view's "window" attribute, looked up from
// this view. A missing root view or an unknown name counts as success; only a failure of the event
// itself is returned.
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
