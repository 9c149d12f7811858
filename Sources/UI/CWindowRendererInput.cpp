/*
 * Takes the pointer, button, wheel and key events of one window and passes them on to views as
 * events of their own. Pointer handlers first refresh the shared device state and the window's
 * origin, then pick a target from the view under the pointer, the intercepting view and the open
 * popup. Pressed button, clicked view, interception, focus and hover live in the window manager,
 * so a press and its release must pass through the same manager. Keys go to an open modal window
 * first, else they are translated and given to the focused view. Without a manager, handlers do
 * nothing and report success.
 */
#include "CWindowRenderer.h"

#include "CHIDInfoUpdateHandler.h"
#include "CTextView.h"
#include "CView.h"
#include "CWindowSharedData.h"
#include "EventParams.h"
#include "ModalWindowKeys.h"
#include "NativeWindow.h"
#include "WindowSystem.h"

LUMO_SOURCE_FILE("Sources/UI/CWindowRendererInput")

namespace lumo {

// ---- Input dispatch ----

namespace {

// Null, or an interface whose object is no CView, gives null, so the results of manager lookups
// can be passed in unchecked.
CView* asView(CViewInterface* view)
{
    return dynamic_cast<CView*>(view);
}

CView* asView(CObject* object)
{
    return dynamic_cast<CView*>(object);
}

// Writes a plain 1 or 0, so the receiving view finds the flag in its parameters whether it is set
// or not.
void copyFlag(CObject::CAttributeMap& from, CObject::CAttributeMap& to, const char* name)
{
    to[CString(name)] = paramBool(from, name) ? 1 : 0;
}

// Moves up to the nearest view that takes the pointer (or presses); none when no view does.
CView* walkUpDecorative(CView* view)
{
    while (view != nullptr && view->getIsDecorative())
        view = view->getParentViewTyped();
    return view;
}

// The counterpart of walkUpDecorative for presses and auto-clicks: the nearest view, starting with
// the given one, that is not click-through, or null when the whole chain is.
CView* walkUpClickThrough(CView* view)
{
    while (view != nullptr && view->getIsClickThrough())
        view = view->getParentViewTyped();
    return view;
}

// A view counts as within itself. Null on either side gives false, so callers may pass a missing
// opener or popup view.
bool isWithin(const CObject* view, const CObject* ancestor)
{
    return view != nullptr && ancestor != nullptr && view->descendsFromOrEqual(ancestor);
}

// The renderer a view's root view names in "window".
CWindowRenderer* windowOf(const CView* view)
{
    return view != nullptr ? view->getWindowRenderer() : nullptr;
}

// Whether the root views of both name the same window.
bool sameWindow(const CView* a, const CView* b)
{
    // A view without a root view is taken to be the root itself. Both arguments must be non-null;
    // the names are compared, not renderer pointers.
    const CView* rootA = a->getRootView() != nullptr ? a->getRootView() : a;
    const CView* rootB = b->getRootView() != nullptr ? b->getRootView() : b;
    return rootA->getStringAttribute(CString("window")) == rootB->getStringAttribute(CString("window"));
}

} // namespace

// Subtracts the window's screen origin and the view's layout position from the global point: with
// the origin at 300 and the view at 40, a global x of 350 becomes 10. The origin is that of the
// view's own window, which may differ from the one that got the event. The view must not be null.
void CWindowRenderer::viewCoordinates(CView* view, double x, double y, CAttributeMap& params)
{
    CWindowRenderer* window = windowOf(view);
    const CPoint origin = window != nullptr ? window->getWindowActualOrigin() : CPoint();
    params[CString("x")] = x - origin.x - view->getLayoutRect().x;
    params[CString("y")] = y - origin.y - view->getLayoutRect().y;
}

long CWindowRenderer::onMouseMove(CAttributeMap& params)
{
    hasMouseInput = true;
    CWindowSharedData* manager = windowManager.get();
    if (manager == nullptr)
        return 0;
    CHIDInfo& hid = manager->getHIDInfo();
    hid.updateFromMouseEvent(params);
    // The origin is read back before any view is looked up, because the window may have moved
    // since the last event and the local coordinates are taken relative to it.
    if (const long error = updateWindowOrigin(false))
        return LUMO_ERROR_PASS(error, getFullName());
    const double x = paramDouble(params, "x");
    const double y = paramDouble(params, "y");

    CView* intercepting = asView(manager->getInterceptingView());
    CView* under = asView(manager->getViewAt(x, y, false));
    CViewInterface* hint = manager->getViewAt(x, y, true);
    CView* hover = nullptr;
    CView* target = under;
    bool noView = false;
    // An intercepting view takes the move even when the pointer is over another view. If it allows
    // its children, a view inside it keeps the move, and a pointer over no view counts as an exit.
    // If it lets others hover, the view under the pointer is kept in hover and hears of the move
    // as well.
    if (intercepting != nullptr) {
        if (intercepting->getIsInterceptingHoverOther())
            hover = walkUpDecorative(under);
        if (intercepting->getIsInterceptingAllowChilds() && under == nullptr)
            noView = true;
        else if (!(intercepting->getIsInterceptingAllowChilds() && isWithin(under, intercepting))) {
            target = intercepting;
            if (hid.cursorHidden)
                hint = intercepting;
        }
    } else if (under == nullptr)
        noView = true;
    if (noView) {
        // While a view intercepts, onMouseExit returns early, so in that case hover and hint stay
        // as they are; otherwise both are cleared.
        if (const long error = onMouseExit())
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    target = walkUpDecorative(target);
    if (target == nullptr)
        return 0;

    CWindowRenderer* window = windowOf(target);
    // A blocked window gets neither the event nor a change of hover or hint.
    if (window != nullptr && window->getIsBlocked())
        return 0;
    CWindowRenderer* popup = manager->getPopupWindow();
    CObject* opener = manager->getPopupOpener();
    // With a popup open and the pointer over neither the popup's window nor its opener, hover and
    // hint are updated before the view hears of the move, and also for a target that has no
    // window.
    if (popup != nullptr && window != popup && !isWithin(target, opener)) {
        if (const long error = manager->setHoverView(hover != nullptr ? hover : target))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = manager->setHintView(hint, nullptr))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    if (window == nullptr)
        return 0;
    // Set on the target's window, which need not be this one. onMouseExit does nothing for a
    // window until this flag is set.
    window->isMouseInside = true;

    // A disabled target gets no event but still becomes the hovered view below.
    if (!target->getIsDisabled()) {
        CAttributeMap event;
        event[CString("button")] = manager->getPressedButton();
        for (const char* flag : {"is-button-l", "is-button-r", "is-alt", "is-ctrl", "is-shift"})
            copyFlag(params, event, flag);
        viewCoordinates(target, x, y, event);
        // Wheel and move share this path and differ by "delta": zero means a move. Other values
        // are reduced to their sign, so -3 arrives as -1 and 5 as 1. A wheel turn goes to the
        // target alone, not to the separate hover view.
        const int delta = paramInt(params, "delta");
        if (delta != 0) {
            event[CString("delta")] = delta < 0 ? -1 : 1;
            if (const long error = target->runEvent(CString("mouse-wheel"), event))
                return LUMO_ERROR_PASS(error, getFullName());
        } else {
            if (const long error = target->runEvent(CString("mouse-move"), event))
                return LUMO_ERROR_PASS(error, getFullName());
            if (hover != nullptr && hover != target)
                if (const long error = hover->runEvent(CString("mouse-move"), event))
                    return LUMO_ERROR_PASS(error, getFullName());
        }
    }
    if (const long error = manager->setHoverView(hover != nullptr ? hover : target))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = manager->setHintView(hint, nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onMouseWheel(CAttributeMap& params)
{
    // Everything is done by the move handler, which sends "mouse-wheel" instead of "mouse-move"
    // when "delta" is not zero.
    if (const long error = onMouseMove(params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onMouseExit()
{
    if (!isMouseInside)
        return 0;
    CWindowSharedData* manager = windowManager.get();
    // These returns leave isMouseInside set, so a later exit, once the block or the interception
    // is over, can still clear hover and hint.
    if (getIsBlocked() || manager == nullptr || manager->getInterceptingView() != nullptr)
        return 0;
    isMouseInside = false;
    if (const long error = manager->setHoverView(nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = manager->setHintView(nullptr, this))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onMouseXButton(CAttributeMap& params)
{
    if (const long error = onMouseButton(params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onMouseButton(CAttributeMap& params)
{
    // The gesture starts before the press is dispatched, and so also for a press that
    // dispatchMouseButton then ignores.
    if (CWindowSharedData* manager = windowManager.get(); manager != nullptr && paramBool(params, "is-button-down"))
        manager->startGesture();
    if (const long error = dispatchMouseButton(params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::dispatchMouseButton(CAttributeMap& params)
{
    constexpr int Left = 76;
    constexpr int Right = 82;
    constexpr int None = CWindowSharedData::NoButton;
    CWindowSharedData* manager = windowManager.get();
    if (manager == nullptr)
        return 0;
    CHIDInfo& hid = manager->getHIDInfo();
    hid.updateFromMouseEvent(params);
    int button = paramInt(params, "button");
    const bool down = paramBool(params, "is-button-down");
    // The flag is remembered from the press because the release may name another button: a
    // simulated right click that is pressed as Right and released as Left has its release read as
    // Right, so it matches the pressed button below.
    if (down)
        manager->setIsRightClickSimulated(paramBool(params, "is-right-click-simulated"));
    else if (button == Left && manager->getIsRightClickSimulated())
        button = Right;
    if (const long error = updateWindowOrigin(false))
        return LUMO_ERROR_PASS(error, getFullName());
    const double x = paramDouble(params, "x");
    const double y = paramDouble(params, "y");

    // One button at a time: the others are ignored until it is released.
    if (down) {
        // A second press of the button already recorded means its release never arrived: the
        // record is dropped and the press counts as new. With Left held, a press of Right is
        // ignored, and so is its release, since it differs from the recorded Left.
        if (button == manager->getPressedButton())
            manager->setPressedButton(None);
        if (manager->getPressedButton() != None)
            return 0;
        manager->setPressedButton(button);
    } else if (button == manager->getPressedButton())
        manager->setPressedButton(None);
    else if (manager->getPressedButton() != None)
        return 0;
    else {
        // A release with no button recorded reaches no view, but it still ends an interception,
        // which would otherwise keep drawing later moves to that view.
        manager->setInterceptingView(nullptr);
        return 0;
    }

    CView* target = asView(manager->getViewAt(x, y, false));
    CView* intercepting = asView(manager->getInterceptingView());
    // The clicked view is kept by name and looked up again at each event; an empty name means no
    // view is clicked.
    const CString clickedName = manager->getClickedViewName();
    CView* clicked = clickedName.isEmpty() ? nullptr : asView(findObjectInternal(clickedName));
    CObject* opener = manager->getPopupOpener();
    CView* popupView = asView(manager->getPopupView());

    if (intercepting != nullptr) {
        // With children allowed, a target inside the intercepting view keeps the event, and a null
        // target stays null and is dropped further down. Interception lasts until the release,
        // which still goes by the view that held it.
        if (!intercepting->getIsInterceptingAllowChilds() || (target != nullptr && !isWithin(target, intercepting)))
            target = intercepting;
        if (!down)
            manager->setInterceptingView(nullptr);
    } else {
        // Only without interception are click-through views skipped. A press that then hits no
        // view closes an open popup.
        target = walkUpClickThrough(target);
        if (down && target == nullptr && popupView != nullptr)
            if (const long error = popupView->runEvent(CString("close-window")))
                return LUMO_ERROR_PASS(error, getFullName());
    }

    if (!down) {
        // A release on a view inside the clicked one, in its window, is the clicked view's own
        // release: it gets that alone, without a cancel first.
        const bool insideClicked = popupView == nullptr && clicked != nullptr && target != nullptr &&
            target != clicked && target->descendsFrom(clicked) && sameWindow(target, clicked);
        if (clicked != nullptr) {
            // A press on the opener dragged into its popup is one continuous gesture, so the
            // opener is not cancelled. In the other cases where the release lands elsewhere, an
            // enabled clicked view gets the cancel, so that it can leave its pressed state.
            const bool openerToPopup = opener != nullptr && opener == clicked && isWithin(target, popupView);
            if (clicked != target && !openerToPopup && !insideClicked && !clicked->getIsDisabled())
                if (const long error = clicked->runEvent(CString(button == Left ? "mouse-cancel" : "mouse-cancel-r")))
                    return LUMO_ERROR_PASS(error, getFullName());
            manager->setClickedView(nullptr);
        }
        // With a popup open, a release on its opener ends here, after the clicked view has been
        // cleared, unless the opener switches this drop-down behaviour off.
        if (popupView != nullptr && opener != nullptr && target == opener &&
            !opener->getBoolAttribute(CString("is-drop-down-behavior-disabled")))
            return 0;
        if (target == nullptr)
            return 0;
        if (insideClicked)
            target = clicked;
        // Normally a release is delivered only to the view that was pressed. The exception is a
        // press within the opener released within the popup, which lets one drag open a popup and
        // choose from it.
        const bool inPopup = popupView != nullptr && opener != nullptr && clicked != nullptr &&
            isWithin(clicked, opener) && isWithin(target, popupView);
        if (target != clicked && !inPopup)
            return 0;
    } else {
        if (target == nullptr)
            return 0;
        // A press outside the open popup asks it to close and then carries on to its own target,
        // so one click does both.
        if (popupView != nullptr && opener != nullptr && !isWithin(target, popupView))
            if (const long error = popupView->runEvent(CString("close-window")))
                return LUMO_ERROR_PASS(error, getFullName());
    }

    CWindowRenderer* window = windowOf(target);
    if (window == nullptr || window->getIsBlocked())
        return 0;
    CAttributeMap event;
    viewCoordinates(target, x, y, event);
    for (const char* flag : {"is-alt", "is-ctrl", "is-shift"})
        copyFlag(params, event, flag);
    if (down) {
        manager->setClickedView(target);
        // A right press on a text view leaves the focus where it is, and so does any button other
        // than Left and Right.
        if (button == Left || (button == Right && dynamic_cast<CTextView*>(target) == nullptr)) {
            // A helper window (an on-screen keyboard) types into the view that has the focus.
            if (!isHelperWindow)
                if (const long error = manager->setFocusedView(this, target, false))
                    return LUMO_ERROR_PASS(error, getFullName());
            manager->setRealFocusedWindow(this);
        }
        // From here until the release, moves and buttons go to this view first.
        if (target->getIsIntercepting())
            manager->setInterceptingView(target);
        copyFlag(params, event, "is-double-click");
    }
    const char* name = button == Left ? (down ? "mouse-press" : "mouse-release")
                                      : (down ? "mouse-press-r" : "mouse-release-r");
    // An extra button replaces the event name chosen above, so the Left or Right naming does not
    // matter for it.
    if (const int xbutton = paramInt(params, "xbutton"); xbutton > 0) {
        event[CString("xbutton")] = xbutton;
        copyFlag(params, event, "is-xbutton1");
        copyFlag(params, event, "is-xbutton2");
        name = down ? "mouse-xbutton-press" : "mouse-xbutton-release";
    }
    // Tested only now: a disabled view has already been recorded as clicked, and may have received
    // the focus, but hears nothing of the button.
    if (target->getIsDisabled())
        return 0;
    if (const long error = target->runEvent(CString(name), event))
        return LUMO_ERROR_PASS(error, getFullName());
    // Layout changes the handler made must be in place before hover and hint are found again.
    if (const long error = target->updateDelayedOperations())
        return LUMO_ERROR_PASS(error, getFullName());
    // Uses the device state rather than x and y, since onMoveMouseCursor may have changed it while
    // the handler ran.
    CViewInterface* now = manager->getViewAt(hid.x, hid.y, false);
    if (now != static_cast<CViewInterface*>(target))
        if (const long error = manager->setHoverView(now))
            return LUMO_ERROR_PASS(error, getFullName());
    CViewInterface* hint = manager->getViewAt(hid.x, hid.y, true);
    if (hint != static_cast<CViewInterface*>(target)) {
        if (const long error = manager->setHintView(hint, nullptr))
            return LUMO_ERROR_PASS(error, getFullName());
        // The hint now belongs to something other than the target, so the window counts as left:
        // until the next move sets the flag again, an exit changes nothing.
        window->isMouseInside = false;
    }
    return 0;
}

long CWindowRenderer::onKeyPress(CAttributeMap& params)
{
    if (const long error = onKey(params, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onKeyRelease(CAttributeMap& params)
{
    if (const long error = onKey(params, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onKey(CAttributeMap& params, bool press)
{
    CWindowSharedData* manager = windowManager.get();
    if (manager != nullptr) {
        // Done before the modal and blocked checks, so the modifier state stays current even when
        // the key itself is dropped.
        manager->getHIDInfo().updateFromKeyEvent(params);
        if (press)
            manager->startGesture();
    }
    // While a message or question is open it holds the keyboard: nothing typed reaches a
    // window it blocks, nor the host.
    if (CWindowRenderer* modal = manager != nullptr ? manager->getModalWindowFor(this) : nullptr) {
        // Only presses can answer a modal window; a release is swallowed, so it cannot reach the
        // view that had the focus.
        if (!press)
            return 0;
        if (const long error = modal->answerModalKey(params))
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    // A blocked window drops its keys.
    if (getIsBlocked())
        return 0;
    return translateKey(params, press);
}

// Asks the manager the same question onKey does, so a caller can know beforehand that keys will
// not reach this window's focus.
bool CWindowRenderer::getIsKeyboardHeldByModal()
{
    CWindowSharedData* manager = windowManager.get();
    return manager != nullptr && manager->getModalWindowFor(this) != nullptr;
}

long CWindowRenderer::answerModalKey(CAttributeMap& params)
{
    // Keys typed before the window shows were meant for what the user saw then: they are taken,
    // never an answer to a question not yet read. One answer closes the window; keys after it
    // wait for it to go.
    if (isModalKeyAnswered || !isWindowCreated || !ownWindow || !ownWindow->isVisible())
        return 0;
    const modalkeys::EAnswer answer =
        modalkeys::answerOf(paramInt(params, "keycode"), CTextView::isTypedCharacter(params),
                            paramBool(params, "is-ctrl"), paramBool(params, "is-alt"));
    CObject* root = getRootViewObject();
    if (answer == modalkeys::EAnswer::None || root == nullptr)
        return 0;
    // The list of button paths ends with null and is tried in order: the first button that exists,
    // is visible through all its parents and is enabled gets the answer. If none qualifies, the
    // key is still taken and the window stays open to another one.
    for (const char* const* path = modalkeys::buttonsFor(answer); *path != nullptr; ++path) {
        CView* button = asView(root->findObject(CString(*path)));
        if (button == nullptr || !button->getIsCumulativeVisible() || button->getIsDisabled())
            continue;
        // Set before the command runs, so a key that arrives while the button's handler is at work
        // cannot press a button a second time. It stays set if the command fails.
        isModalKeyAnswered = true;
        // What a click on the button runs at its release.
        CAttributeMap release;
        if (const long error = button->runCommand(CString("mouse-release"), &release))
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    return 0;
}

// Press and release are translated separately, each with the modifiers it carries: C pressed with
// Ctrl becomes KeyCopy, but if Ctrl is let go first, the release of C arrives as the plain letter.
long CWindowRenderer::translateKey(CAttributeMap& params, bool press)
{
    const bool alt = paramBool(params, "is-alt");
    const bool ctrl = paramBool(params, "is-ctrl");
    const bool shift = paramBool(params, "is-shift");
    int key = paramInt(params, "keycode");
    // What the native layer typed stays a character after this; a sender that does not say is
    // read by the code.
    const bool typedIn = CTextView::isTypedCharacter(params);
    bool typed = typedIn;
    bool mapped = false;
    // With Ctrl held nothing counts as typed text, and a key without an editing command becomes 0
    // and is dropped below.
    if (ctrl) {
        typed = false;
        switch (key) {
        case 'A':
        case 'a': key = KeySelectAll; break;
        case 'X':
        case 'x': key = KeyCut; break;
        case 'C':
        case 'c': key = KeyCopy; break;
        // A typed character may have the same code as the Insert key, so only an untyped one means
        // copy.
        case KeyInsert: key = typedIn ? 0 : KeyCopy; break;
        case 'V':
        case 'v': key = KeyPaste; break;
        case 'Y':
        case 'y': key = KeyRedo; break;
        case 'Z':
        case 'z':
            key = shift ? KeyRedo : KeyUndo;
            mapped = true;
            break;
        default: key = 0; break;
        }
    }
    // Reached without Ctrl for Shift + Insert, which pastes, and for a sender that delivers
    // KeyUndo itself, which Shift turns into redo. Typed characters are left alone even when their
    // code equals one of these.
    if (!mapped && shift && !typed) {
        if (key == KeyInsert) {
            key = KeyPaste;
            mapped = true;
        } else if (key == KeyUndo) {
            key = KeyRedo;
            mapped = true;
        }
    }
    // These two codes are dropped as keys but let through as typed characters; a code of 0 is
    // dropped either way.
    if (!mapped && (key == 0 || (!typed && (key == 0x7F0F || key == 0x7F10))))
        return 0;
    CWindowSharedData* manager = windowManager.get();
    CView* focused = manager != nullptr ? asView(manager->getFocusedView()) : nullptr;
    if (focused == nullptr)
        return 0;
    CAttributeMap event;
    event[CString("is-alt")] = alt ? 1 : 0;
    event[CString("is-ctrl")] = ctrl ? 1 : 0;
    event[CString("is-shift")] = shift ? 1 : 0;
    event[CString("is-character")] = typed ? 1 : 0;
    event[CString("keycode")] = key;
    if (focused->getIsDisabled())
        return 0;
    if (const long error = focused->runEvent(CString(press ? "key-press" : "key-release"), event))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onChangeKeyFocus(CAttributeMap& params)
{
    CWindowSharedData* manager = windowManager.get();
    if (manager == nullptr)
        return 0;
    CAttribute* path = valueOf(params, CString("key-focus-view"));
    // A missing or empty path gives a null view, which is passed on to the manager as no focus in
    // this window.
    const CString where = path != nullptr ? path->getString() : CString();
    CView* view = where.isEmpty() ? nullptr : asView(findObjectInternal(where));
    if (const long error = manager->setFocusedView(this, view, paramBool(params, "is-tab")))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onFocusLost()
{
    CWindowSharedData* manager = windowManager.get();
    // The loss counts only once the time has passed focusTime: with focusTime at 12.5, a loss at
    // 12.5 is ignored and one at 12.6 clears the focus.
    if (manager == nullptr || !(manager->getElapsedTime() > focusTime))
        return 0;
    if (const long error = manager->setFocusedView(nullptr, nullptr, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

double CWindowRenderer::getAutoClickTimeout() const
{
    return rootView != nullptr ? rootView->getDoubleAttribute(CString("auto-click-timeout")) : 0.0;
}

long CWindowRenderer::onResetAutoClick()
{
    CWindowSharedData* manager = windowManager.get();
    const double now = manager != nullptr ? manager->getElapsedTime() : 0.0;
    // Moves the next auto-click a full timeout away from now: at time 20 with a timeout of 0.8, it
    // is due at 20.8.
    autoClickTime = now + getAutoClickTimeout();
    return 0;
}

long CWindowRenderer::onAutoClickTimer()
{
    CWindowSharedData* manager = windowManager.get();
    if (manager == nullptr)
        return 0;
    const double now = manager->getElapsedTime();
    const double timeout = getAutoClickTimeout();
    // A time below 1 stands for not armed yet, the initial 0 included: the first tick only sets
    // the due time and clicks nothing.
    if (autoClickTime < 1.0) {
        autoClickTime = now + timeout;
        return 0;
    }
    if (autoClickTime > now)
        return 0;
    // Armed again before the view is looked at, so a tick that finds no suitable view also waits a
    // full timeout before the next try.
    autoClickTime = now + timeout;
    const CHIDInfo& hid = manager->getHIDInfo();
    CView* view = walkUpClickThrough(asView(manager->getViewAt(hid.x, hid.y, false)));
    // Only an enabled text view of this very window is clicked. The cast fails for null too, so
    // the tests after it can use the view.
    if (dynamic_cast<CTextView*>(view) == nullptr || view->getIsDisabled() || windowOf(view) != this || getIsBlocked())
        return 0;
    CAttributeMap event;
    viewCoordinates(view, hid.x, hid.y, event);
    if (const long error = view->runEvent(CString("auto-click"), event))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onMoveMouseCursor(CAttributeMap& params)
{
    CWindowSharedData* manager = windowManager.get();
    if (manager == nullptr)
        return 0;
    CHIDInfo& hid = manager->getHIDInfo();
    // The last position is set along with the current one, so the jump does not show up as a
    // distance the user moved.
    hid.x = hid.lastX = paramDouble(params, "x");
    hid.y = hid.lastY = paramDouble(params, "y");
    // A listener may leave the list while it hears of the move: each is told from a copy.
    const CArray<CHIDInfoUpdateHandler*, 4> handlers(manager->getHIDInfoUpdateHandlers());
    // A handler removed by an earlier one is skipped, as its pointer may no longer be valid; one
    // added meanwhile is not told of this move.
    for (int i = 0; i < handlers.getCount(); ++i)
        if (manager->getHIDInfoUpdateHandlers().find(handlers[i]) >= 0)
            handlers[i]->handleMouseMove();
    if (WindowSystem* system = getWindowSystem()) {
        // Following is switched off only around the warp and must be switched on again after it,
        // so nothing that can return early belongs between these calls.
        system->pointer().setFollowsMouse(false);
        system->pointer().warp(NativePoint{hid.x, hid.y});
        system->pointer().setFollowsMouse(true);
    }
    return 0;
}

long CWindowRenderer::onWrapAroundMouseCursor()
{
    CWindowSharedData* manager = windowManager.get();
    if (manager == nullptr)
        return 0;
    const CHIDInfo& hid = manager->getHIDInfo();
    CPoint p(hid.x, hid.y);
    CRectangle desktop;
    if (!getDesktopRectAt(p, desktop))
        return 0;
    bool moved = false;
    // On a desktop from 0 to 1920 the right edge zone starts at 1850 and the jump is 1920 - 140 =
    // 1780, so 1900 becomes 120. That lies outside the left zone, which ends at 70, so the next
    // test does not send it back. Both axes are handled, so a corner moves x and y together.
    if (p.x > desktop.x + desktop.width - WrapMargin) {
        p.x -= desktop.width - 2.0 * WrapMargin;
        moved = true;
    }
    if (p.x < desktop.x + WrapMargin) {
        p.x += desktop.width - 2.0 * WrapMargin;
        moved = true;
    }
    if (p.y > desktop.y + desktop.height - WrapMargin) {
        p.y -= desktop.height - 2.0 * WrapMargin;
        moved = true;
    }
    if (p.y < desktop.y + WrapMargin) {
        p.y += desktop.height - 2.0 * WrapMargin;
        moved = true;
    }
    if (!moved)
        return 0;
    CAttributeMap event;
    event[CString("x")] = p.x;
    event[CString("y")] = p.y;
    if (const long error = runEvent(CString("move-mouse-cursor"), event))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

bool CWindowRenderer::handleMouseWheel(bool up)
{
    CWindowSharedData* manager = windowManager.get();
    if (manager == nullptr)
        return true;
    CHIDInfo& hid = manager->getHIDInfo();
    // The caller passes only the direction, so position, buttons and modifiers are read from the
    // device before the event is built.
    hid.updateFromCurrentState(getWindowSystem(), false, false);
    CAttributeMap event;
    // Turning up is -1 and down is 1, the same signs onMouseMove hands to the view.
    event[CString("delta")] = up ? -1 : 1;
    event[CString("x")] = hid.x;
    event[CString("y")] = hid.y;
    event[CString("is-button-l")] = hid.isButtonL ? 1 : 0;
    event[CString("is-button-r")] = hid.isButtonR ? 1 : 0;
    event[CString("is-alt")] = hid.isAlt ? 1 : 0;
    event[CString("is-ctrl")] = hid.isCtrl ? 1 : 0;
    event[CString("is-shift")] = hid.isShift ? 1 : 0;
    // The result is a bool with no room for an error code, so the error chain is logged and ends
    // here.
    if (const long error = runEvent(CString("mouse-wheel"), event))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    return true;
}

} // namespace lumo
