/*
 * Asks a group of windows whether they may close and closes a target once all have agreed. A
 * caller starts a queue, adds its windows and runs it; runQueue sends them "pre-close-window" with
 * the queue id and this object's name, and the answers return as confirm or deny events, at once
 * or later. A refusal discards the queue, while the last missing consent runs
 * "perform-close-window" on the target. The queues map is the shared state: once an id is gone,
 * late answers to it do nothing.
 */
#include "CWindowCloser.h"

#include "CView.h"
#include "EventParams.h"

LUMO_SOURCE_FILE("Sources/UI/CWindowCloser")

namespace lumo {

CWindowCloser::CQueue::CQueue() = default;

CWindowCloser::CQueue::~CQueue() = default;

CObject* CWindowCloser::create()
{
    return new CWindowCloser;
}

void CWindowCloser::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regEvent(CString("confirm-close-window"), &_onConfirmCloseWindow);
    handlers.regEvent(CString("deny-close-window"), &_onDenyCloseWindow);
}

long CWindowCloser::_onConfirmCloseWindow(CObject* object, CAttributeMap& params)
{
    if (const long error = static_cast<CWindowCloser*>(object)->onConfirmCloseWindow(params))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CWindowCloser::_onDenyCloseWindow(CObject* object, CAttributeMap& params)
{
    if (const long error = static_cast<CWindowCloser*>(object)->onDenyCloseWindow(params))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

CWindowCloser::~CWindowCloser() = default;

int CWindowCloser::startNewQueue(const CString& target)
{
    const int id = nextQueueId++;
    queues[id].target = target;
    return id;
}

// The three arrays run in parallel by index, so a window and its two flags must be added together.
// All windows belong in the queue before runQueue, as an answer during the run could otherwise
// complete a shorter queue.
void CWindowCloser::addWindow(int queueId, const CString& window)
{
    CQueue& queue = queues[queueId];
    queue.windows.add(window);
    queue.answered.add(false);
    queue.accepted.add(false);
}

long CWindowCloser::runQueue(int queueId)
{
    // Each handler may answer at once and so end the queue, or open others: the queue is looked
    // up afresh after every question.
    for (int i = 0;; ++i) {
        CQueue* queue = valueOf(queues, queueId);
        if (queue == nullptr)
            return 0;
        if (i >= queue->windows.getCount())
            break;
        // A copy, since the handler may erase the queue and the name is still needed for the log.
        const CString window = queue->windows[i];
        cptr<CView*> view;
        if (const long error = findObjectChecked(view, window))
            return LUMO_ERROR_PASS(error, getFullName());
        CAttributeMap params;
        params[CString("queue-id")] = queueId;
        params[CString("window-closer")] = getFullName();
        if (const long error = view->runEvent(CString("pre-close-window"), params)) {
            // A window that cannot answer refuses; why is worth a line in the log.
            echoErrorChain(LUMO_ERROR(error, getFullName(), "Closing refused by '%1'", window));
            // Refusing is a normal outcome, so the caller gets 0; without its queue the target is
            // not closed.
            queues.erase(queueId);
            return 0;
        }
    }
    // Reached with answers still missing, which changes nothing, or with a queue without windows,
    // whose target is closed here because no answer will come.
    if (const long error = checkAllPositiveReactions(queueId))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowCloser::onConfirmCloseWindow(CAttributeMap& params)
{
    const int queueId = paramInt(params, "queue-id");
    acceptReaction(queueId, paramString(params, "window"), true);
    if (const long error = checkAllPositiveReactions(queueId))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowCloser::onDenyCloseWindow(CAttributeMap& params)
{
    const int queueId = paramInt(params, "queue-id");
    acceptReaction(queueId, paramString(params, "window"), false);
    // A denial naming a window outside the queue marks nothing and so does not end it.
    if (hasNegativeReaction(queueId)) {
        queues.erase(queueId);
        return 0;
    }
    if (const long error = checkAllPositiveReactions(queueId))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Marks the first entry with that name, so a window should be added to a queue once. A second
// answer while the queue still waits replaces the first.
void CWindowCloser::acceptReaction(int queueId, const CString& window, bool accepted)
{
    CQueue* queue = valueOf(queues, queueId);
    if (queue == nullptr)
        return;
    for (int i = 0; i < queue->windows.getCount(); ++i)
        if (queue->windows[i] == window) {
            queue->answered[i] = true;
            queue->accepted[i] = accepted;
            return;
        }
}

bool CWindowCloser::hasNegativeReaction(int queueId)
{
    // Any denial counts, also behind windows that have not answered yet: waiting for them would
    // keep a queue that can no longer finish, for ever when one of them never answers.
    CQueue* queue = valueOf(queues, queueId);
    if (queue == nullptr)
        return false;
    for (int i = 0; i < queue->windows.getCount(); ++i)
        if (queue->answered[i] && !queue->accepted[i])
            return true;
    return false;
}

long CWindowCloser::checkAllPositiveReactions(int queueId)
{
    CQueue* queue = valueOf(queues, queueId);
    if (queue == nullptr)
        return 0;
    for (int i = 0; i < queue->windows.getCount(); ++i)
        if (!queue->answered[i] || !queue->accepted[i])
            return 0;
    // The target is resolved while the queue still exists, because its name is stored there and
    // goes with it.
    cptr<CObject*> target;
    if (const long error = findObjectChecked(target, queue->target))
        return LUMO_ERROR_PASS(error, getFullName());
    // Gone before the close runs, so that an answer arriving from inside it finds nothing.
    queues.erase(queueId);
    if (const long error = target->runEvent(CString("perform-close-window")))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
