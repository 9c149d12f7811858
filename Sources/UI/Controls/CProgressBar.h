#pragma once
// The progress window of a long task that runs on the editor thread: a caption, the bar of the
// current step, optionally an overall bar and a pause button, and a cancel button. It is made
// from the run-time template "ui:progress-bar" (no type tag makes one) by createProgressBar.
//
// Every setCurrentProgress lets the editor handle pending input, up to MaxPumpedEvents events,
// so the window repaints and its buttons work while the task goes on; while paused the call
// waits inside the pump until the pause ends or the window is cancelled. Anything may happen
// during the pump, the release of this window included, so the task keeps the window's
// released flag (getReleasedFlag) and reads it after every setCurrentProgress before it touches
// the window again:
//
//     CProgressBar::CReleasedFlag released = bar->getReleasedFlag();
//     bar->setCurrentProgress(f);
//     if (released->load() || bar->getIsCancelled()) ...stop...
//
// The flag is atomic and lock-free: the window sets it when it releases its listeners, on the
// task's own thread, which a lock held by the task across the pump would deadlock.
#include "CWinDrag.h"

#include <atomic>
#include <memory>

namespace lumo {

class CProgressBar : public CWinDrag {
public:
    static constexpr const char* TemplateTag = "ui:progress-bar";
    static constexpr const char* ChildName = "progress-bar";
    static constexpr int MaxPumpedEvents = 10;

    using CReleasedFlag = std::shared_ptr<std::atomic<bool>>;

    static CObject* create();
    // The view's handlers and the buttons' way in: "progress-cancel" and "progress-pause".
    static void registerHandlers(CObjectHandlers& handlers);

    // Opens the window under opener, at the position of the opener's window. On success bar
    // points to the window; when the template or the opener's window is missing, bar is left
    // as it was; when the template makes another class, bar is null. A failure of the window's
    // own initialisation leaves it created and bar set.
    static long createProgressBar(CView* opener, CProgressBar*& bar, const CString& caption, bool showPause,
                                  bool showOverall);

    CProgressBar();
    ~CProgressBar() override;

    long initChilds() override;
    // Sets the released flag before anything else goes.
    void releaseListeners() override;

    long setCaption(const CString& text);
    // Shows the fraction on the current bar, then pumps pending events (waiting while paused).
    long setCurrentProgress(double fraction);
    // Shows the fraction on the overall bar; handles no input.
    long setOverallProgress(double fraction);
    long close();

    virtual long onCancel();
    virtual long onPause();

    // The width text of a fraction: fraction x 100 with four decimals and "%" ("50.0000%").
    static CString widthText(double fraction);

    CReleasedFlag getReleasedFlag() const { return released; }
    bool getIsCancelled() const { return isCancelled; }
    bool getIsPaused() const { return isPaused; }

private:
    long showFraction(CTarget<CView*>& bar, double fraction);
    // One pass of the editor's event pump; false when no registered window is open any more.
    bool pumpEvents(bool wait);

    CReleasedFlag released;
    CTarget<CView*> currentBar;
    bool isCancelled = false;
    bool isPaused = false;
    CTarget<CView*> overallBar;
};

} // namespace lumo
