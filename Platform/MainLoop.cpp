#include "MainLoop.h"

#include "Fatal.h"
#include "LoopClock.h"
#include "MonotonicClock.h"

#include <cerrno>
#include <cmath>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace lumo {

namespace {

thread_local MainLoop* tCurrentLoop = nullptr;
std::atomic<MainLoop*> sMainLoop{nullptr};

// The longest delay or interval taken, about 31 years: keeps due times far from overflow.
constexpr uint64_t kMaxDurationNs = 1000000000ull * 1000000000ull;

bool secondsToNs(double seconds, uint64_t& ns)
{
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds > 1e9)
        return false;
    ns = static_cast<uint64_t>(std::llround(seconds * 1e9));
    return true;
}

class FunctionTask final : public LoopTask {
public:
    explicit FunctionTask(std::function<void()> work) : work_(std::move(work)) {}
    void run() override { work_(); }

private:
    std::function<void()> work_;
};

} // namespace

struct MainLoop::Timer {
    TimerId id;
    uint64_t dueNs;
    uint64_t intervalNs; // 0: one-shot
    std::function<void()> callback;
};

struct MainLoop::TimerTable {
    mutable std::mutex mutex;
    // Few timers live at once; a linear scan keeps the order rules plain.
    std::vector<std::shared_ptr<Timer>> timers;
    TimerId nextId = 1;
};

MainLoop::MainLoop(const LoopClock* clock) : clock_(clock), timers_(std::make_unique<TimerTable>())
{
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0)
        fatalError("cannot create the wake-up descriptor of a main loop");
}

MainLoop::~MainLoop()
{
    MainLoop* self = this;
    sMainLoop.compare_exchange_strong(self, nullptr);
    if (hasOwner_ && pthread_equal(owner_, pthread_self()) && tCurrentLoop == this)
        tCurrentLoop = nullptr;

    // Work that never ran: the loop's own nodes are freed, the callers' are handed back.
    takePosted();
    while (LoopTask* task = localHead_) {
        localHead_ = task->next_;
        task->next_ = nullptr;
        const bool owned = task->ownedByLoop_;
        task->queued_.store(false, std::memory_order_release);
        if (owned)
            delete task;
        else
            task->dropped();
    }
    close(wakeFd_);
}

void MainLoop::bindToCurrentThread()
{
    owner_ = pthread_self();
    hasOwner_ = true;
    tCurrentLoop = this;
}

MainLoop* MainLoop::current()
{
    return tCurrentLoop;
}

void MainLoop::makeMain()
{
    sMainLoop.store(this, std::memory_order_release);
}

MainLoop* MainLoop::mainLoop()
{
    return sMainLoop.load(std::memory_order_acquire);
}

uint64_t MainLoop::nowNs() const
{
    return clock_ != nullptr ? clock_->nowNs() : MonotonicClock::now();
}

// Posting ---------------------------------------------------------------------------------

bool MainLoop::post(LoopTask& task)
{
    if (task.queued_.exchange(true, std::memory_order_acq_rel))
        return false;
    LoopTask* head = posted_.load(std::memory_order_relaxed);
    do {
        task.next_ = head;
    } while (!posted_.compare_exchange_weak(head, &task, std::memory_order_release, std::memory_order_relaxed));
    // A list that was not empty has a wake-up pending already: the owner drains the descriptor
    // before it takes the list, so any post after that take finds the list empty and signals.
    if (head == nullptr)
        notify();
    return true;
}

void MainLoop::post(std::function<void()> work)
{
    if (!work)
        return;
    auto* task = new FunctionTask(std::move(work));
    task->ownedByLoop_ = true;
    post(*task);
}

void MainLoop::notify()
{
    const uint64_t one = 1;
    // EAGAIN means the counter is already non-zero, which wakes the owner just as well.
    while (write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void MainLoop::drainNotifications()
{
    uint64_t count;
    while (read(wakeFd_, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

void MainLoop::takePosted()
{
    drainNotifications();
    LoopTask* list = posted_.exchange(nullptr, std::memory_order_acquire);
    // The list is newest first: reverse it and append it to the local queue.
    LoopTask* oldestFirst = nullptr;
    LoopTask* last = list;
    size_t count = 0;
    while (list != nullptr) {
        LoopTask* next = list->next_;
        list->next_ = oldestFirst;
        oldestFirst = list;
        list = next;
        ++count;
    }
    if (oldestFirst == nullptr)
        return;
    if (localTail_ != nullptr)
        localTail_->next_ = oldestFirst;
    else
        localHead_ = oldestFirst;
    localTail_ = last;
    localCount_ += count;
}

bool MainLoop::runOneLocal()
{
    LoopTask* task = localHead_;
    if (task == nullptr)
        return false;
    localHead_ = task->next_;
    if (localHead_ == nullptr)
        localTail_ = nullptr;
    --localCount_;
    task->next_ = nullptr;
    const bool owned = task->ownedByLoop_;
    // Cleared before the run, so that the task may post itself again.
    task->queued_.store(false, std::memory_order_release);
    task->run();
    if (owned)
        delete task;
    return true;
}

// Timers ----------------------------------------------------------------------------------

int MainLoop::installTimer(double firstDelaySec, double intervalSec, std::function<void()> callback, TimerId& id)
{
    uint64_t delayNs = 0;
    uint64_t intervalNs = 0;
    if (!secondsToNs(firstDelaySec, delayNs) || !secondsToNs(intervalSec, intervalNs)) {
        id = 0;
        return InvalidTime;
    }
    return installTimerNs(delayNs, intervalNs, std::move(callback), id);
}

int MainLoop::installTimerNs(uint64_t firstDelayNs, uint64_t intervalNs, std::function<void()> callback, TimerId& id)
{
    id = 0;
    if (firstDelayNs > kMaxDurationNs || intervalNs > kMaxDurationNs)
        return InvalidTime;
    if (!callback)
        return NoCallback;
    auto timer = std::make_shared<Timer>();
    timer->dueNs = nowNs() + firstDelayNs;
    timer->intervalNs = intervalNs;
    timer->callback = std::move(callback);
    {
        std::lock_guard<std::mutex> lock(timers_->mutex);
        timer->id = timers_->nextId++;
        timers_->timers.push_back(timer);
    }
    id = timer->id;
    // A loop asleep until a later timer must see the new deadline.
    notify();
    return Ok;
}

bool MainLoop::removeTimer(TimerId id)
{
    std::shared_ptr<Timer> removed; // released after the lock: its callback may own anything
    {
        std::lock_guard<std::mutex> lock(timers_->mutex);
        auto& timers = timers_->timers;
        for (auto it = timers.begin(); it != timers.end(); ++it) {
            if ((*it)->id == id) {
                removed = std::move(*it);
                timers.erase(it);
                break;
            }
        }
    }
    return removed != nullptr;
}

bool MainLoop::hasTimer(TimerId id) const
{
    std::lock_guard<std::mutex> lock(timers_->mutex);
    for (const auto& timer : timers_->timers) {
        if (timer->id == id)
            return true;
    }
    return false;
}

size_t MainLoop::timerCount() const
{
    std::lock_guard<std::mutex> lock(timers_->mutex);
    return timers_->timers.size();
}

bool MainLoop::fireOneDueTimer(uint64_t now)
{
    std::shared_ptr<Timer> chosen; // keeps the callback alive if the timer is removed while it runs
    {
        std::lock_guard<std::mutex> lock(timers_->mutex);
        auto& timers = timers_->timers;
        size_t chosenIndex = 0;
        for (size_t i = 0; i < timers.size(); ++i) {
            const Timer& t = *timers[i];
            if (t.dueNs > now)
                continue;
            if (!chosen || t.dueNs < chosen->dueNs || (t.dueNs == chosen->dueNs && t.id < chosen->id)) {
                chosen = timers[i];
                chosenIndex = i;
            }
        }
        if (!chosen)
            return false;
        if (chosen->intervalNs == 0) {
            timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(chosenIndex));
        } else {
            // Next point of the timer's grid after now: missed ticks are skipped.
            const uint64_t missed = (now - chosen->dueNs) / chosen->intervalNs;
            chosen->dueNs += (missed + 1) * chosen->intervalNs;
        }
    }
    chosen->callback();
    return true;
}

bool MainLoop::nextDue(uint64_t& due) const
{
    std::lock_guard<std::mutex> lock(timers_->mutex);
    bool found = false;
    for (const auto& timer : timers_->timers) {
        if (!found || timer->dueNs < due) {
            due = timer->dueNs;
            found = true;
        }
    }
    return found;
}

// Running ---------------------------------------------------------------------------------

int MainLoop::pump()
{
    const uint64_t now = nowNs();
    int ran = 0;
    takePosted();
    // Only the work present now: work posted meanwhile waits for the next pass, so a task that
    // posts itself again cannot hold the loop.
    size_t present = localCount_;
    while (present-- > 0 && runOneLocal())
        ++ran;
    while (fireOneDueTimer(now))
        ++ran;
    return ran;
}

bool MainLoop::runOneAvailable()
{
    takePosted();
    if (runOneLocal())
        return true;
    return fireOneDueTimer(nowNs());
}

bool MainLoop::dispatchOne(bool wait)
{
    for (;;) {
        if (runOneAvailable())
            return true;
        if (!wait)
            return false;
        if (interrupted_.exchange(false, std::memory_order_acq_rel))
            return false;
        sleepUntilWoken();
    }
}

void MainLoop::run()
{
    for (;;) {
        pump();
        if (stopRequested_.exchange(false, std::memory_order_acq_rel))
            return;
        sleepUntilWoken();
    }
}

void MainLoop::stop()
{
    stopRequested_.store(true, std::memory_order_release);
    notify();
}

void MainLoop::wake()
{
    interrupted_.store(true, std::memory_order_release);
    notify();
}

void MainLoop::sleepUntilWoken()
{
    // The descriptor is drained and the list taken before the flags are read: a post, stop or
    // wake that lands after this point writes the descriptor and ends the poll below.
    takePosted();
    if (localHead_ != nullptr || stopRequested_.load(std::memory_order_acquire)
        || interrupted_.load(std::memory_order_acquire))
        return;

    timespec timeout{};
    timespec* timeoutPtr = nullptr;
    uint64_t due = 0;
    if (nextDue(due)) {
        const uint64_t now = nowNs();
        if (due <= now)
            return;
        const uint64_t waitNs = due - now;
        timeout.tv_sec = static_cast<time_t>(waitNs / 1000000000u);
        timeout.tv_nsec = static_cast<long>(waitNs % 1000000000u);
        timeoutPtr = &timeout;
    }
    pollfd fd{wakeFd_, POLLIN, 0};
    ppoll(&fd, 1, timeoutPtr, nullptr);
}

} // namespace lumo
