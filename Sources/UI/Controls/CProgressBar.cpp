/*
 * Opens a progress window below a given view, turns fractions into width texts for its bar fills,
 * and runs the event pump from inside the task's own progress calls. Pausing and cancelling are
 * plain flags: handlers dispatched by the pump set them, and setCurrentProgress acts on them or
 * leaves them for the task to read. Because a dispatched event can also release the window, a flag
 * shared with the task is checked after each pump, before any member is used.
 */
#include "CProgressBar.h"

#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "ErrorCodes.h"
#include "NumericHelpers.h"
#include "ViewHandlers.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CProgressBar")

namespace lumo {

CObject* CProgressBar::create()
{
    return new CProgressBar;
}

void CProgressBar::registerHandlers(CObjectHandlers& handlers)
{
    CWinDrag::registerHandlers(handlers);
    using Forward = viewhandlers::Forwarders<LUMO_SOURCE_FILE_NAME>;
    handlers.regEvent(CString("progress-cancel"), &Forward::plain<CProgressBar, &CProgressBar::onCancel>);
    handlers.regEvent(CString("progress-pause"), &Forward::plain<CProgressBar, &CProgressBar::onPause>);
}

// The flag lives on the heap under shared ownership, so a copy held by the task or by
// setCurrentProgress stays readable after the window is gone.
CProgressBar::CProgressBar() : released(std::make_shared<std::atomic<bool>>(false)) {}

CProgressBar::~CProgressBar()
{
    currentBar.reset();
    overallBar.reset();
}

long CProgressBar::createProgressBar(CView* opener, CProgressBar*& bar, const CString& caption, bool showPause,
                                     bool showOverall)
{
    CAttributeMap attrs;
    attrs[CString("title")].assignOptimal(caption);
    attrs[CString("opener")] = opener->getFullName();
    CView* root = opener->getRootView();
    cptr<CWindowRenderer*> renderer;
    if (root == nullptr)
        return LUMO_ERROR(0, opener->getFullName(),
                          "@lumostr_CObject_findObjectByAttr_AttrEmpty Object name attribute '%1' cannot be empty.",
                          CString("window"));
    if (const long error = root->findObjectByAttr(renderer, CString("window"), true))
        return LUMO_ERROR_PASS(error, opener->getFullName());
    attrs[CString("window-x")] = renderer->getDoubleAttribute(CString("actual-x"));
    attrs[CString("window-y")] = renderer->getDoubleAttribute(CString("actual-y"));
    attrs[CString("do-show-overall-progress")] = showOverall ? 1 : 0;
    attrs[CString("do-show-pause-button")] = showPause ? 1 : 0;
    // Checked before createChild is reached, so a missing template leaves the caller's bar
    // untouched.
    if (!opener->isTemplateAvailable(CString(TemplateTag)))
        return LUMO_ERROR(0, opener->getFullName(),
                          "@lumostr_CObject_createChild_NoTemplate Run-time template '%1' does not exist.",
                          CString(TemplateTag));
    // The window stays created, and bar set, when its own initialisation fails.
    if (const long error = opener->createChild(bar, CString(TemplateTag), CString(ChildName), false, &attrs, nullptr))
        return LUMO_ERROR_PASS(error, opener->getFullName());
    return 0;
}

long CProgressBar::initChilds()
{
    if (const long error = CWinDrag::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    isCancelled = false;
    isPaused = false;
    // The attributes "path-current-bar-fill" and "path-overall-bar-fill" say which views are
    // resized as the fills.
    currentBar.bindRequired(this, CString(), CString(), this, CString("path-current-bar-fill"));
    overallBar.bindRequired(this, CString(), CString(), this, CString("path-overall-bar-fill"));
    return 0;
}

void CProgressBar::releaseListeners()
{
    released->store(true);
    CWinDrag::releaseListeners();
}

long CProgressBar::setCaption(const CString& text)
{
    if (const long error = setAttribute(CString("current-caption"), text, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

CString CProgressBar::widthText(double fraction)
{
    // The value is scaled to ten-thousandths of a percent and printed with four decimals: 0.125
    // becomes 125000, then "12.5000%". Nothing is clamped to the bar here, so 1.5 gives
    // "150.0000%".
    return CString::convertIntToStringDec(roundToLongLongSaturated(fraction * 100.0 * 10000.0), 4) + "%";
}

long CProgressBar::showFraction(CTarget<CView*>& bar, double fraction)
{
    CView* fill = bar.operator->();
    // A fill that is not there counts as success, so a task can report progress without it.
    if (fill == nullptr)
        return 0;
    if (const long error = fill->setAttribute(CString("width"), widthText(fraction), true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

bool CProgressBar::pumpEvents(bool wait)
{
    CWindowSharedData* manager = getWindowManager();
    // Having no window manager counts as still open, so it does not cancel the task.
    return manager == nullptr || manager->processApplicationEvents(wait, MaxPumpedEvents);
}

long CProgressBar::setCurrentProgress(double fraction)
{
    // The width is set before the pump runs, so a repaint handled there already shows the new
    // fraction.
    if (const long error = showFraction(currentBar, fraction))
        return LUMO_ERROR_PASS(error, getFullName());
    // The pump may release this window: only the shared flag is read after it.
    const CReleasedFlag flag = released;
    CWindowSharedData* manager = getWindowManager();
    // A report made from inside an event the pump dispatched cannot wait there: the pump would
    // return at once, forever.
    const bool nested = manager != nullptr && manager->getIsPumpingEvents();
    // onPause or onCancel, dispatched by the waiting pump, clears isPaused and ends the loop. The
    // shared flag is tested right after each pass, because even the loop condition reads a member.
    while (isPaused && !nested) {
        const bool open = pumpEvents(true);
        if (flag->load())
            return 0;
        // With no window left open, no button could end the pause, so this counts as a cancel. The
        // result is still 0: the task learns of it from getIsCancelled, not from an error.
        if (!open) {
            isCancelled = true;
            isPaused = false;
            return 0;
        }
    }
    // Runs once even when nothing was paused. A pause clicked during this pass takes hold at the
    // next call, in the loop above.
    const bool open = pumpEvents(false);
    if (flag->load())
        return 0;
    if (!open) {
        isCancelled = true;
        isPaused = false;
    }
    return 0;
}

long CProgressBar::setOverallProgress(double fraction)
{
    if (const long error = showFraction(overallBar, fraction))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CProgressBar::close()
{
    if (const long error = runEvent(CString("close-window")))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CProgressBar::onCancel()
{
    // Clearing the pause as well lets a waiting setCurrentProgress leave its loop and return to
    // the task.
    isCancelled = true;
    isPaused = false;
    return 0;
}

long CProgressBar::onPause()
{
    // One event both pauses and resumes. The handler only flips the flag and returns; the waiting
    // is done in setCurrentProgress.
    isPaused = !isPaused;
    return 0;
}

} // namespace lumo
