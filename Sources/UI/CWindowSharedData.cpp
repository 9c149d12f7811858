#include "CWindowSharedData.h"

#include "CConsole.h"
#include "CLocalSettings.h"
#include "CSectorMap.h"
#include "CUpdateTimer.h"
#include "CUpdateTimerGroup.h"
#include "CViewInterface.h"
#include "CWindowRenderer.h"
#include "MainLoop.h"
#include "UIClock.h"
#include "WindowSystem.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CWindowSharedData")

namespace lumo {

CObject* CWindowSharedData::create()
{
    return new CWindowSharedData;
}

long CWindowSharedData::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    double scale = 0.0;
    if (const CObject* treeRoot = getRoot())
        scale = treeRoot->getDoubleAttribute(CString("VisualScale"));
    if (scale == 0.0)
        scale = CLocalSettings().getScale();
    // Views divide and multiply by it: a scale that is no positive number would spread NaN or
    // infinities through every layout.
    if (!std::isfinite(scale) || scale <= 0.0)
        scale = 1.0;
    visualScale = scale;
    return 0;
}

long CWindowSharedData::initChilds()
{
    if (const long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    windowCloser.bindRequired(this, CString(".window-closer"), CString(), this, CString());
    windowOpener.bindRequired(this, CString(".window-opener"), CString(), this, CString());
    return 0;
}

void CWindowSharedData::releaseListeners()
{
    // The groups, made while the editor ran, go before the described children whose timers
    // may still be in them: once detached, a timer leaving finds no group to reach.
    for (auto it = timerGroups.begin(); it != timerGroups.end(); ++it)
        it.value()->detachTimers();
    timerGroups.clear();
    CObject::releaseListeners();
}

// ---- Names ----

CString CWindowSharedData::nameOf(const CObject* object)
{
    return object != nullptr ? object->getFullName() : CString();
}

CWindowRenderer* CWindowSharedData::resolveWindow(const CString& fullName) const
{
    if (fullName.isEmpty())
        return nullptr;
    return dynamic_cast<CWindowRenderer*>(findObjectInternal(fullName));
}

CViewInterface* CWindowSharedData::resolveView(const CString& fullName) const
{
    if (fullName.isEmpty())
        return nullptr;
    return dynamic_cast<CViewInterface*>(findObjectInternal(fullName));
}

// ---- Window registry ----

long CWindowSharedData::registerWindow(CWindowRenderer* window)
{
    windowList.add(nameOf(window));
    if (const long error = updateModalWindowBlocking())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowSharedData::unregisterWindow(CWindowRenderer* window)
{
    const CString name = nameOf(window);
    windowList.remove(name);
    isPlaceCursorAfterDrag = false;
    if (const long error = updateModalWindowBlocking())
        return LUMO_ERROR_PASS(error, getFullName());
    if (window != nullptr && resolveWindow(mainAppWindow) == window) {
        mainAppWindow = CString();
        if (!window->getIsEmbedded()) {
            if (WindowSystem* system = WindowSystem::current())
                system->requestTermination();
        }
    }
    return 0;
}

CWindowRenderer* CWindowSharedData::findWindow(const CString& name)
{
    for (int i = 0; i < windowList.getCount(); ++i) {
        CWindowRenderer* window = resolveWindow(windowList[i]);
        if (window != nullptr && window->getUniqueName() == name)
            return window;
    }
    return nullptr;
}

void CWindowSharedData::setMainAppWindow(CWindowRenderer* window)
{
    mainAppWindow = nameOf(window);
}

CWindowRenderer* CWindowSharedData::getMainAppWindow()
{
    return resolveWindow(mainAppWindow);
}

void CWindowSharedData::setPopupWindow(CObject* opener, CWindowRenderer* window)
{
    popupOpener = nameOf(opener);
    popupWindow = nameOf(window);
}

CWindowRenderer* CWindowSharedData::getPopupWindow()
{
    return resolveWindow(popupWindow);
}

CViewInterface* CWindowSharedData::getPopupView()
{
    CWindowRenderer* window = getPopupWindow();
    return window != nullptr ? window->getRootView() : nullptr;
}

void CWindowSharedData::setRealFocusedWindow(CWindowRenderer* window)
{
    realFocusedWindow = nameOf(window);
}

CWindowRenderer* CWindowSharedData::getRealFocusedWindow()
{
    return resolveWindow(realFocusedWindow);
}

long CWindowSharedData::updateModalWindowBlocking()
{
    // A name that no longer resolves belongs to a window gone without unregistering: left in
    // the list it would fail every later registration, so it is dropped.
    CInitArray<cptr<CWindowRenderer*>, 8> windows;
    for (int i = 0; i < windowList.getCount();) {
        CWindowRenderer* window = resolveWindow(windowList[i]);
        if (window == nullptr) {
            windowList.erase(i);
            continue;
        }
        windows.add(cptr<CWindowRenderer*>(window));
        ++i;
    }
    CObject* modalRoot = nullptr;
    for (int i = windows.getCount() - 1; i >= 0 && modalRoot == nullptr; --i) {
        CObject* root = windows[i]->getRootViewObject();
        if (root != nullptr && root->getBoolAttribute(CString("is-modal-window")))
            modalRoot = root;
    }
    for (int i = 0; i < windows.getCount(); ++i) {
        CObject* root = windows[i]->getRootViewObject();
        if (root == nullptr)
            continue;
        const bool blocked = modalRoot != nullptr && root != modalRoot && !root->descendsFrom(modalRoot);
        if (const long error = root->setAttribute(CString("is-blocked"), blocked ? 1 : 0, true))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    if (modalRoot == nullptr)
        return 0;
    if (const long error = setHintView(nullptr, nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = setHoverView(nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Hit test across windows ----

namespace {

bool isFinitePoint(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y);
}

} // namespace

CViewInterface* CWindowSharedData::getViewAt(double x, double y, bool hintLookup)
{
    if (windowList.isEmpty() || !isFinitePoint(x, y))
        return nullptr;
    CWindowRenderer* candidate = nullptr;
    double width = 0.0, height = 0.0;
    // Entries may go while a window refreshes its origin: walk a copy.
    const CStructArray<CString, 8> names(windowList);
    for (int i = 0; i < names.getCount(); ++i) {
        CWindowRenderer* window = resolveWindow(names[i]);
        if (window == nullptr || window->getIsBlocked())
            continue;
        if (const long error = window->updateWindowOrigin(true))
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
        double w = 0.0, h = 0.0;
        window->getWindowSize(w, h);
        const double ox = window->getActualX(), oy = window->getActualY();
        if (!(ox <= x && x < ox + w && oy <= y && y < oy + h))
            continue;
        if (candidate == nullptr || candidate->isBelowWindow(window)) {
            candidate = window;
            width = w;
            height = h;
        }
    }
    if (candidate == nullptr)
        return nullptr;
    const CViewInterface* root = candidate->getRootView();
    CSectorMap* map = candidate->getSectorMap();
    if (root == nullptr || map == nullptr)
        return nullptr;
    const double dx = x - candidate->getActualX();
    const double dy = y - candidate->getActualY();
    double bottom = 0.0, left = 0.0, right = 0.0, top = 0.0;
    root->getInnerBorders(bottom, left, right, top);
    if (dx < left + 1.0 || dy < top + 1.0 || dx > width - right - 1.0 || dy > height - bottom - 1.0)
        return nullptr;
    return map->getViewAt(dx, dy, hintLookup);
}

// ---- Nested event pump ----

bool CWindowSharedData::processApplicationEvents(bool waitForFirst, int maxEvents)
{
    if (isPumpingEvents)
        return true;
    MainLoop* loop = MainLoop::current();
    for (int i = 0; loop != nullptr && i < maxEvents; ++i) {
        const bool wait = waitForFirst && i == 0;
        isPumpingEvents = true;
        const bool dispatched = loop->dispatchOne(wait);
        isPumpingEvents = false;
        if (!dispatched) {
            if (wait)
                return false;
            break;
        }
    }
    for (int i = 0; i < windowList.getCount(); ++i) {
        const CWindowRenderer* window = resolveWindow(windowList[i]);
        if (window != nullptr && !window->getIsClosePending())
            return true;
    }
    return false;
}

// ---- Views of later work: until then they change nothing ----

long CWindowSharedData::setHoverView(CViewInterface*)
{
    return 0;
}

long CWindowSharedData::setFocusedView(CWindowRenderer*, CViewInterface*, bool)
{
    return 0;
}

long CWindowSharedData::setHintView(CViewInterface*, CWindowRenderer*)
{
    return 0;
}

long CWindowSharedData::updateWinStatus()
{
    return 0;
}

void CWindowSharedData::setClickedView(CViewInterface*) {}

void CWindowSharedData::setInterceptingView(CViewInterface*) {}

CViewInterface* CWindowSharedData::getInterceptingView()
{
    return nullptr;
}

long CWindowSharedData::openWindowDelayed(const CString&, const CString&, const CString&, CAttributeMap&,
                                          const CString&, bool)
{
    return 0;
}

long CWindowSharedData::prepareCloseWindow(CWindowRenderer*)
{
    return 0;
}

// ---- Input state ----

void CWindowSharedData::addHIDInfoUpdateHandler(CHIDInfoUpdateHandler* handler)
{
    hidHandlers.addUnique(handler);
}

void CWindowSharedData::removeHIDInfoUpdateHandler(CHIDInfoUpdateHandler* handler)
{
    hidHandlers.remove(handler);
}

// ---- Clock ----

long CWindowSharedData::updateTime()
{
    const double now = uiClockSeconds();
    if (!isOriginTaken) {
        timeOrigin = now;
        isOriginTaken = true;
    }
    elapsedTime = now - timeOrigin;
    return 0;
}

// ---- Update-timer groups ----

CUpdateTimerGroup* CWindowSharedData::findGroup(int interval) const
{
    CUpdateTimerGroup* const* group = valueOf(timerGroups, interval);
    return group != nullptr ? *group : nullptr;
}

long CWindowSharedData::addUpdateTimer(CUpdateTimer* timer)
{
    const int interval = timer->getInterval();
    CUpdateTimerGroup* group = findGroup(interval);
    if (group == nullptr) {
        CAttributeMap attrs;
        attrs[CString("interval")] = interval;
        if (const long error = createChild(group, CString(CUpdateTimerGroup::Tag), CString("group-timer"), false,
                                           &attrs, nullptr)) {
            // A half-made group must not stay among the children with no map entry.
            if (group != nullptr)
                group->release();
            return LUMO_ERROR_PASS(error, getFullName());
        }
        timerGroups[interval] = group;
    }
    if (const long error = group->addUpdateTimer(timer))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CWindowSharedData::removeUpdateTimer(CUpdateTimer* timer)
{
    CUpdateTimerGroup* group = findGroup(timer->getInterval());
    if (group == nullptr)
        return;
    group->removeUpdateTimer(timer);
    if (group->getTimerCount() == 0) {
        timerGroups.erase(timer->getInterval());
        group->release();
    }
}

void CWindowSharedData::forgetGroup(CUpdateTimerGroup* group)
{
    for (auto it = timerGroups.begin(); it != timerGroups.end(); ++it) {
        if (it.value() == group) {
            timerGroups.erase(it);
            return;
        }
    }
}

} // namespace lumo
