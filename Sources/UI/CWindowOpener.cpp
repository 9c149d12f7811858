#include "CWindowOpener.h"

#include "CIntervalTimer.h"
#include "CView.h"
#include "UIClock.h"

LUMO_SOURCE_FILE("Sources/UI/CWindowOpener")

namespace lumo {

CWindowOpener::CQueueItem::CQueueItem() = default;

CWindowOpener::CQueueItem::~CQueueItem() = default;

CObject* CWindowOpener::create()
{
    return new CWindowOpener;
}

void CWindowOpener::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regEvent(CString("update-timer"), &_onUpdateTimer);
}

long CWindowOpener::_onUpdateTimer(CObject* object)
{
    if (const long error = static_cast<CWindowOpener*>(object)->onUpdateTimer())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

// The queued requests go with the array; the polling timer, a child, goes with the children.
CWindowOpener::~CWindowOpener() = default;

CIntervalTimer* CWindowOpener::getPollingTimer() const
{
    if (pollingTimer.isEmpty())
        return nullptr;
    return dynamic_cast<CIntervalTimer*>(findObjectInternal(pollingTimer));
}

int CWindowOpener::indexOf(const CQueueItem* item) const
{
    for (int i = 0; i < queue.getCount(); ++i)
        if (&queue[i] == item)
            return i;
    return -1;
}

long CWindowOpener::openWindowDelayed(const CString& owner, const CString& windowTag, const CString& name,
                                      const CAttributeMap& attributes, const CString& waitObject, bool showErrors)
{
    CQueueItem* item = nullptr;
    for (int i = 0; i < queue.getCount() && item == nullptr; ++i)
        if (queue[i].owner == owner && queue[i].windowTag == windowTag)
            item = &queue[i];
    if (item == nullptr)
        item = &queue.add();
    item->owner = owner;
    item->windowTag = windowTag;
    item->name = name;
    item->attributes = attributes;
    item->showErrors = showErrors;
    item->waitObject = waitObject;
    item->requestTime = uiClockSeconds();
    item->timeOut = getDoubleAttribute(CString("wait-timeout"));
    ++item->fillCount;
    if (const long error = onUpdateTimer())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowOpener::onUpdateTimer()
{
    const double now = uiClockSeconds();
    long pollError = 0;
    for (int i = 0; i < queue.getCount();) {
        CQueueItem* item = &queue[i];
        // The clock does not move between a request and the poll inside it: a time-out of 0 (or
        // none) means no waiting at all. A time-out that is no number never waits either.
        const bool expired = item->timeOut <= 0.0 || !(now - item->requestTime <= item->timeOut);
        if (item->isOpening) {
            ++i;
            continue;
        }
        if (!item->waitObject.isEmpty() && findObjectInternal(item->waitObject) != nullptr) {
            if (expired)
                queue.erase(i);
            else
                ++i;
            continue;
        }
        // The owner's handlers run from here and may queue, refill or poll: the item keeps its
        // address (each request has its own block), not its index.
        const unsigned fill = item->fillCount;
        item->isOpening = true;
        bool created = false;
        const long error = doOpenWindow(*item, created);
        item->isOpening = false;
        const bool refilled = item->fillCount != fill;
        const int at = indexOf(item);
        // A failed creation is tried again at later polls, but not past the request's time-out:
        // one that always fails would otherwise fail on every tick for ever.
        if (!refilled && (error == 0 || created || expired))
            queue.erase(at);
        if (error != 0) {
            pollError = error;
            break;
        }
        i = refilled ? at + 1 : at;
    }
    // Also after a failure: a request left queued must have a timer to poll it again.
    const long timerError = checkTimerObject();
    if (pollError != 0) {
        if (timerError != 0)
            echoErrorChain(LUMO_ERROR_PASS(timerError, getFullName()));
        return LUMO_ERROR_PASS(pollError, getFullName());
    }
    if (timerError != 0)
        return LUMO_ERROR_PASS(timerError, getFullName());
    return 0;
}

long CWindowOpener::checkTimerObject()
{
    CIntervalTimer* timer = getPollingTimer();
    if (!queue.isEmpty() && timer == nullptr) {
        if (!pollingTimer.isEmpty()) {
            unlistenObject(pollingTimer, CString("tick"));
            pollingTimer = CString();
        }
        CAttributeMap createAttrs;
        createAttrs[CString("interval")] = getIntAttribute(CString("update-interval"));
        CIntervalTimer* made = nullptr;
        if (const long error = createChild(made, getStringAttribute(CString("interval-timer-tag")),
                                           CString("update-timer"), false, &createAttrs, nullptr)) {
            if (made != nullptr)
                made->release();
            return LUMO_ERROR_PASS(error, getFullName());
        }
        pollingTimer = made->getFullName();
        listenObject(pollingTimer, CString("tick"), CString("update-timer"));
    } else if (queue.isEmpty() && timer != nullptr) {
        unlistenObject(pollingTimer, CString("tick"));
        pollingTimer = CString();
        // The poll that empties the queue usually runs inside this timer's own tick, which
        // still uses the timer after we return: it goes at a later pass of the loop.
        timer->releaseBridged();
    }
    return 0;
}

long CWindowOpener::doOpenWindow(const CQueueItem& item, bool& created)
{
    created = false;
    // The handlers run below may refill the request: work from copies.
    const CString ownerName = item.owner;
    const CString windowTag = item.windowTag;
    const CAttributeMap attributes = item.attributes;
    const bool showErrors = item.showErrors;
    auto* owner = dynamic_cast<CView*>(findObjectInternal(ownerName));
    if (owner == nullptr)
        return 0;

    CObject* made = nullptr;
    if (const long error = owner->createChild(made, windowTag, item.name, false, &attributes, nullptr)) {
        // A window that failed half-way must not stay open behind its error.
        if (made != nullptr)
            made->release();
        if (showErrors) {
            owner->showError(error, CString(), true);
            return 0;
        }
        return LUMO_ERROR_PASS(error, getFullName());
    }
    created = true;
    const CString madeName = made->getFullName();
    const CString window = made->getStringAttribute(CString("window"));
    const bool isLocalPopup = made->getBoolAttribute(CString("is-local-popup"));
    const bool isPopupWindow = made->getBoolAttribute(CString("is-popup-window"));

    if (isPopupWindow) {
        const CView* root = owner->getRootView();
        CObject* renderer = root != nullptr ? findObjectInternal(root->getStringAttribute(CString("window"))) : nullptr;
        if (renderer != nullptr) {
            CAttributeMap params;
            params[CString("opener")] = ownerName;
            params[CString("popup")] = madeName;
            if (const long error = renderer->runEvent(CString("popup-changed"), params))
                return LUMO_ERROR_PASS(error, getFullName());
        }
        // Whatever the window ran may have let the owner go.
        owner = dynamic_cast<CView*>(findObjectInternal(ownerName));
        if (owner == nullptr)
            return 0;
    }

    CAttributeMap params;
    params[CString("is-local-popup")] = isLocalPopup || isPopupWindow ? 1 : 0;
    params[CString("window")] = window;
    params[CString("window-tag")] = windowTag;
    if (const long error = owner->runEvent(CString("popup-created"), params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
