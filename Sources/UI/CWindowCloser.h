#pragma once
// The window closer ("ui:window-closer"), the window manager's child "window-closer": runs the
// agreement of the windows inside a closing window before it closes. Each close queue names the
// object that performs the close and the root views that must agree; each is asked with
// "pre-close-window" {"queue-id", "window-closer"} and answers, at once or later, with
// "confirm-close-window" or "deny-close-window" {"queue-id", "window"}. When every window has
// confirmed, the queue ends and its target gets "perform-close-window".
//
// One denial cancels the queue at once, whoever else has still to answer: nothing closes, and
// later answers for that queue find nothing. A "pre-close-window" handler that fails refuses
// too, and its error is logged. Queue ids start at 1 and are never reused. UI thread only.
#include "CArray.h"
#include "CMap.h"
#include "CObject.h"
#include "CStructArray.h"

namespace lumo {

class CWindowCloser : public CObject {
public:
    static constexpr const char* Tag = "ui:window-closer";

    class CQueue {
    public:
        CQueue();
        ~CQueue();

        // Full names of the views that must agree, in the order they are asked.
        CStructArray<CString, 8> windows;
        CArray<bool, 8> answered;
        CArray<bool, 8> accepted;
        // The object that receives "perform-close-window".
        CString target;
    };

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _onConfirmCloseWindow(CObject* object, CAttributeMap& params);
    static long _onDenyCloseWindow(CObject* object, CAttributeMap& params);

    // Open queues go without a word to anyone.
    ~CWindowCloser() override;

    // A new queue without windows; returns its id.
    int startNewQueue(const CString& target);
    // Appends a window, unanswered; an unknown id gets a queue with an empty target.
    void addWindow(int queueId, const CString& window);
    // Asks every window of the queue, then finishes it if all have confirmed.
    long runQueue(int queueId);

    virtual long onConfirmCloseWindow(CAttributeMap& params);
    virtual long onDenyCloseWindow(CAttributeMap& params);

    // Records a window's latest answer; an unknown queue or window changes nothing.
    void acceptReaction(int queueId, const CString& window, bool accepted);
    // Whether some window of the queue has denied.
    bool hasNegativeReaction(int queueId);
    // Ends the queue and sends "perform-close-window" once every window has confirmed.
    long checkAllPositiveReactions(int queueId);

    const CMap<int, CQueue>& getQueues() const { return queues; }
    int getNextQueueId() const { return nextQueueId; }

private:
    int32_t nextQueueId = 1;
    CMap<int, CQueue> queues;
};

} // namespace lumo
