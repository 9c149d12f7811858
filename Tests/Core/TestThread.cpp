// Threads with a wake-up event, the thread-name list and the console kept in memory.
#include "CConsole.h"
#include "CConsoleWindow.h"
#include "CSyncKeeper.h"
#include "CThread.h"
#include "CThreadList.h"
#include "ErrorCodes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace lumo;

// Runs small CThread subclasses through starting, waking, finishing, restarting and destruction,
// and checks the thread-name list and the consoles that receive log lines. The waiting bodies loop
// on waitForUpdate, which returns true for a wake-up and false once the thread is asked to finish.
// Tests follow a body from outside through atomics and a promise, so they wait for a state instead
// of sleeping. The console tests cover the line limit, writers on several threads, and detaching
// while another thread logs.
LUMO_SOURCE_FILE("Tests/Core/TestThread")

namespace {

// A body that counts its wake-ups and reports each one.
class CountingThread : public CThread {
public:
    using CThread::CThread;
    // The thread must end here, while the members below still exist, because the body uses them
    // until it returns. By the time the base destructor runs they are gone.
    ~CountingThread() override { finishThread(); }

    long execute() override
    {
        // A promise can be set only once, so running the same object again needs a fresh one
        // first.
        started.set_value();
        while (waitForUpdate()) {
            // Counted before woken is set, so a test that sees woken also sees this wake-up in the
            // count.
            ++wakes;
            woken.store(true);
        }
        finished.store(true);
        return 0;
    }

    std::promise<void> started;
    std::atomic<int> wakes{0};
    std::atomic<bool> woken{false};
    std::atomic<bool> finished{false};
};

// Leaves ending the body to the base destructor; its body keeps only what it was given.
class PlainThread : public CThread {
public:
    PlainThread(std::atomic<bool>* started, std::atomic<bool>* exited)
        : CThread(CString("plain")), started(started), exited(exited)
    {
    }
    long execute() override
    {
        // Copied before the wait because the base destructor ends it, and by then the members of
        // this class are destroyed. It also has to come before started is set, since the test may
        // delete the object from then on.
        std::atomic<bool>* done = exited;
        started->store(true);
        while (waitForUpdate()) {
        }
        done->store(true);
        return 0;
    }
    // Both flags belong to the test and outlive the thread object, so exited can be read after the
    // delete.
    std::atomic<bool>* started;
    std::atomic<bool>* exited;
};

// A body that fails at once.
class FailingThread : public CThread {
public:
    using CThread::CThread;
    // The log shows this as "Body failed: x.": the leading key is left out and %1 takes the
    // argument.
    long execute() override { return LUMO_ERROR(0, getFullName(), "@lumostr_Test_body_Failed Body failed: %1.", "x"); }
};

// Records the log lines a console receives.
class RecordingConsole : public CConsole {
public:
    void echo(const char* line) override
    {
        // Lines may come from any thread that logs, so the list is changed under the lock.
        CSyncKeeper keeper(sync);
        lines.emplace_back(line);
    }
    CSyncObject sync;
    std::vector<std::string> lines;
};

std::string firstLine(long error)
{
    CString text;
    EXPECT_TRUE(isError(error, text, false));
    return std::string(text.getASCIIPtr());
}

} // namespace

TEST(Thread, NamedThreadIsListedWhileItRuns)
{
    CountingThread thread(CString("render-helper"));
    ASSERT_EQ(thread.runThread(false), 0);
    // Kept now because the name is looked up again by this handle after the thread has ended.
    const pthread_t handle = thread.getThreadHandle();
    EXPECT_TRUE(thread.isRunning());
    // Nothing waits for the body here, so the name must be listed by the time runThread returns.
    EXPECT_TRUE(CThreadList::getThreadName(handle) == "render-helper");

    thread.finishThread();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_TRUE(thread.finished.load());
    EXPECT_TRUE(CThreadList::getThreadName(handle).isEmpty());
}

TEST(Thread, UnnamedThreadIsNotListed)
{
    CountingThread thread;
    ASSERT_EQ(thread.runThread(false), 0);
    thread.started.get_future().wait();
    EXPECT_TRUE(CThreadList::getThreadName(thread.getThreadHandle()).isEmpty());
}

TEST(Thread, SecondRunIsRefusedAndTheFirstGoesOn)
{
    CountingThread thread(CString("twice"));
    ASSERT_EQ(thread.runThread(false), 0);
    const long error = thread.runThread(false);
    ASSERT_NE(error, 0);
    CString text;
    ASSERT_TRUE(isError(error, text, true));
    const std::string lines(text.getASCIIPtr());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the message comes first, then the position.
    EXPECT_EQ(lines.rfind("Thread is already running.\nSources/Core/CThread( ", 0), 0u) << lines;
    EXPECT_EQ(lines.substr(lines.size() - 3), " )\n");
    EXPECT_TRUE(thread.isRunning());

    // The refused second run must leave the first body able to receive wake-ups.
    thread.wakeUp();
    while (!thread.woken.load())
        std::this_thread::yield();
    EXPECT_EQ(thread.wakes.load(), 1);
}

TEST(Thread, FinishingAThreadThatNeverRanDoesNothing)
{
    CountingThread thread(CString("idle"));
    thread.finishThread();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_FALSE(thread.finished.load());
}

TEST(Thread, DestroyingARunningThreadJoinsIt)
{
    std::atomic<bool> started{false}, exited{false};
    auto* thread = new PlainThread(&started, &exited);
    ASSERT_EQ(thread->runThread(false), 0);
    // The body must be inside execute before the delete; otherwise the derived part could be gone
    // before the thread makes its virtual call.
    while (!started.load())
        std::this_thread::yield();
    EXPECT_FALSE(exited.load());
    delete thread;
    EXPECT_TRUE(exited.load());
}

TEST(Thread, WakeUpGivenBeforeTheWaitIsKept)
{
    CountingThread thread(CString("early"));
    thread.wakeUp(); // before the body exists
    ASSERT_EQ(thread.runThread(false), 0);
    while (!thread.woken.load())
        std::this_thread::yield();
    thread.finishThread();
    // The request to finish ends the wait without counting as a wake-up, so the early one stays
    // the only one.
    EXPECT_EQ(thread.wakes.load(), 1);
    EXPECT_TRUE(thread.finished.load());
}

TEST(Thread, ThreadRunsAgainAfterFinishing)
{
    CountingThread thread(CString("again"));
    ASSERT_EQ(thread.runThread(false), 0);
    thread.finishThread();
    thread.finished.store(false);
    // Replaced between the two runs, when no body is using it; setting the old promise again would
    // throw.
    thread.started = std::promise<void>();
    ASSERT_EQ(thread.runThread(false), 0);
    thread.started.get_future().wait();
    EXPECT_FALSE(thread.finished.load()); // no stale finish request
    thread.wakeUp();
    while (!thread.woken.load())
        std::this_thread::yield();
    thread.finishThread();
    EXPECT_TRUE(thread.finished.load());
}

// Whether real-time scheduling is allowed depends on the system, so both outcomes are accepted. A
// refused start must leave neither a running state nor a listed name.
TEST(Thread, RealTimeThreadRunsOrReportsWhyNot)
{
    CountingThread thread(CString("rt"));
    const long error = thread.runThread(true);
    if (error == 0) {
        EXPECT_TRUE(thread.isRunning());
        thread.finishThread();
        GTEST_SKIP() << "real-time scheduling is allowed here";
    }
    EXPECT_EQ(firstLine(error), "Error creating thread.\n");
    EXPECT_FALSE(thread.isRunning());
    EXPECT_TRUE(CThreadList::getThreadName(thread.getThreadHandle()).isEmpty());
}

TEST(Thread, BodyErrorGoesToTheLog)
{
    RecordingConsole console;
    CConsole::attachConsole(&console);
    {
        FailingThread thread(CString("failing"));
        // Starting succeeds even though the body fails, because the error arises later on the new
        // thread.
        ASSERT_EQ(thread.runThread(false), 0);
        // Waits for the body to end, so its error is logged before the console is detached.
        thread.finishThread();
    }
    CConsole::attachConsole(nullptr);
    // One error makes two log lines, the message and then its position.
    ASSERT_EQ(console.lines.size(), 2u);
    EXPECT_EQ(console.lines[0], "Body failed: x.");
    EXPECT_EQ(console.lines[1].rfind("Tests/Core/TestThread( ", 0), 0u);
}

TEST(ThreadList, NamesAreSetReplacedAndRemoved)
{
    // The test's own thread serves as the handle, so none has to be started. The name is removed
    // again because the list is shared with other tests.
    const pthread_t handle = pthread_self();
    EXPECT_TRUE(CThreadList::getThreadName(handle).isEmpty());
    CThreadList::registerThreadName(handle, CString("main"));
    CThreadList::registerThreadName(handle, CString("ui"));
    EXPECT_TRUE(CThreadList::getThreadName(handle) == "ui");
    CThreadList::unregisterThreadName(handle);
    EXPECT_TRUE(CThreadList::getThreadName(handle).isEmpty());
    CThreadList::unregisterThreadName(handle); // unknown: nothing happens
}

TEST(ConsoleWindow, KeepsTheLatestLinesFromAnyThread)
{
    CConsoleWindow console(7);
    EXPECT_EQ(console.getOptions(), 7);
    ASSERT_EQ(console.runThread(false), 0);
    EXPECT_TRUE(CThreadList::getThreadName(console.getThreadHandle()) == "console");

    // Two writers send 150 lines each, and the count after these 300 must stand at the limit.
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&console, w] {
            for (int i = 0; i < 150; ++i)
                console.echo(("w" + std::to_string(w) + "-" + std::to_string(i)).c_str());
        });
    for (auto& t : writers)
        t.join();
    EXPECT_EQ(console.getLineCount(), CConsoleWindow::MaxLines);

    console.echo("last");
    EXPECT_EQ(console.getLineCount(), CConsoleWindow::MaxLines);
    EXPECT_TRUE(console.getLine(CConsoleWindow::MaxLines - 1) == "last");
    console.finishThread();
    EXPECT_FALSE(console.isRunning());
}

// The window's thread is never started, so echo must store lines without it. The numbers 0 to
// MaxLines + 2 are sent, three too many, so 0, 1 and 2 drop out and "3" comes first.
TEST(ConsoleWindow, DropsTheOldestLineFirst)
{
    CConsoleWindow console(0);
    for (int i = 0; i < CConsoleWindow::MaxLines + 3; ++i)
        console.echo(std::to_string(i).c_str());
    EXPECT_TRUE(console.getLine(0) == "3");
    EXPECT_TRUE(console.getLine(CConsoleWindow::MaxLines - 1) == std::to_string(CConsoleWindow::MaxLines + 2).c_str());
}

TEST(ConsoleWindow, ReceivesTheLogWhenAttached)
{
    auto* console = new CConsoleWindow(0);
    CConsole::attachConsole(console);
    CConsole::writeToLog("hello log");
    CConsole::attachConsole(nullptr);
    ASSERT_EQ(console->getLineCount(), 1);
    EXPECT_TRUE(console->getLine(0) == "hello log");
    delete console;
}

// A console detached on one thread while another logs: once the detach has returned, the
// console is never called again, so its owner may delete it at once.
TEST(ConsoleAttach, ADetachedConsoleIsNeverCalledAgain)
{
    class Marked : public CConsole {
    public:
        void echo(const char*) override
        {
            // The flag is set only after the detach has returned, so a call that sees it set came
            // too late.
            if (detached.load())
                callsAfterDetach.fetch_add(1);
        }
        std::atomic<bool> detached{ false };
        std::atomic<int> callsAfterDetach{ 0 };
    };
    constexpr int Rounds = 2000;
    // All consoles live until the end, so a late call is counted on a living object instead of
    // touching freed memory.
    std::vector<std::unique_ptr<Marked>> consoles;
    for (int i = 0; i < Rounds; ++i)
        consoles.push_back(std::make_unique<Marked>());
    std::atomic<bool> stop{ false };
    // Logs to the file, not to the test's standard error.
    ASSERT_TRUE(CConsole::setLogFileName("/dev/null"));
    // Logs without pause so that detaches coincide with calls. From here on the checks are
    // EXPECTs: an early return would destroy a thread not yet joined, which ends the program.
    std::thread writer([&stop] {
        while (!stop.load())
            CConsole::writeToLog("line");
    });
    for (auto& console : consoles) {
        CConsole::attachConsole(console.get());
        std::this_thread::yield();
        // Attaching returns the console that was attached before, here the one from this round.
        EXPECT_EQ(CConsole::attachConsole(nullptr), console.get());
        console->detached.store(true);
    }
    stop.store(true);
    // Joined before the counts are added up, so no call can still arrive.
    writer.join();
    CConsole::setLogFileName(nullptr);
    int late = 0;
    for (auto& console : consoles)
        late += console->callsAfterDetach.load();
    EXPECT_EQ(late, 0);
}
