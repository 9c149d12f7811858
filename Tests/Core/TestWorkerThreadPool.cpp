// The worker-thread pool: jobs on persistent threads parked between pools.
#include "CPersistentThread.h"
#include "CThread.h"
#include "CThreadList.h"
#include "CWorkerThread.h"
#include "CWorkerThreadPool.h"
#include "ErrorCodes.h"
#include "ThreadStart.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace lumo;

// Runs logged jobs on a worker-thread pool and checks who runs them, when they are deleted and
// which error comes back. A test adds jobs, each of which gets a thread of its own, then calls
// startJobs and waitJobs; destroying the pool deletes the jobs and parks the threads for later
// pools. What a job did is written to a JobLog that the test owns, because the job itself is gone
// once the pool is. The list of parked threads is shared by the pools, so the fixture empties it
// around each test. The name given here opens the position lines of errors raised in this file.
LUMO_SOURCE_FILE("Tests/Core/TestWorkerThreadPool")

namespace {

// What a job saw and did, kept outside the job, which the pool deletes.
struct JobLog {
    std::atomic<bool> ran{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> deleted{false};
    std::atomic<bool> deletedAfterFinishing{false};
    std::atomic<bool>* gate = nullptr; // the job waits for it when set
    long fails = 0;                    // error line number to fail with, 0 for success
    pthread_t thread{};
};

// The log must outlive the pool, as the destructor still writes to it. The tests therefore declare
// their logs before the pool or outside its block.
class LoggedJob : public CWorkerThread {
public:
    explicit LoggedJob(JobLog* log) : log(log) {}
    ~LoggedJob() override
    {
        // Stored before the deleted flag, so whoever sees that flag set can also rely on this
        // value.
        log->deletedAfterFinishing.store(log->finished.load());
        log->deleted.store(true);
    }

    long performWork() override
    {
        log->thread = pthread_self();
        // Set before the wait at the gate, so a test can tell that the job has begun and is being
        // held.
        log->ran.store(true);
        if (log->gate != nullptr)
            while (!log->gate->load())
                std::this_thread::yield();
        long result = 0;
        // The number takes the place of %1, so fails = 3 gives "Job 3 failed." and the text shows
        // which job an error came from.
        if (log->fails != 0)
            result = LUMO_ERROR(0, getFullName(), "@lumostr_Test_job_Failed Job %1 failed.",
                                CString(std::to_string(log->fails).c_str()));
        // Reached by failing jobs too: finished means that the work ran to its end, not that it
        // succeeded.
        log->finished.store(true);
        return result;
    }

private:
    JobLog* log;
};

// Starts each test with no parked thread, and leaves none behind.
class WorkerThreadPool : public testing::Test {
protected:
    void SetUp() override { CWorkerThreadPool::finishPersistentThreads(); }
    void TearDown() override { CWorkerThreadPool::finishPersistentThreads(); }

    // A set drops duplicates, so a size equal to the thread count proves that no thread serves two
    // jobs.
    static std::set<CPersistentThread*> threadsOf(const CWorkerThreadPool& pool)
    {
        std::set<CPersistentThread*> threads;
        for (int i = 0; i < pool.getThreadCount(); ++i)
            threads.insert(pool.getThread(i));
        return threads;
    }

    // Splits the text of an error at its newlines. The message comes first, followed by the source
    // positions the error passed through.
    static std::vector<std::string> linesOf(long error)
    {
        CString text;
        EXPECT_TRUE(isError(error, text, true));
        std::vector<std::string> lines;
        std::string all(text.getASCIIPtr());
        for (size_t at = 0; at < all.size();) {
            const size_t end = all.find('\n', at);
            lines.push_back(all.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }
};

} // namespace

TEST_F(WorkerThreadPool, JobsRunOnNamedWorkerThreads)
{
    JobLog logs[5];
    {
        CWorkerThreadPool pool;
        for (JobLog& log : logs)
            ASSERT_EQ(pool.add(new LoggedJob(&log)), 0);
        ASSERT_EQ(pool.getThreadCount(), 5);
        EXPECT_EQ(threadsOf(pool).size(), 5u);
        // The names are checked before startJobs, so a thread must carry its name as soon as its
        // job has been added.
        for (int i = 0; i < pool.getThreadCount(); ++i)
            EXPECT_TRUE(CThreadList::getThreadName(pool.getThread(i)->getThreadHandle()) == "worker-thread");

        pool.startJobs();
        EXPECT_EQ(pool.waitJobs(), 0);
        for (JobLog& log : logs) {
            EXPECT_TRUE(log.finished.load());
            EXPECT_FALSE(pthread_equal(log.thread, pthread_self()));
            EXPECT_FALSE(log.deleted.load()); // jobs live as long as the pool
        }
    }
    for (JobLog& log : logs)
        EXPECT_TRUE(log.deleted.load());
    // The threads outlive their pool: all five now wait in the free list.
    EXPECT_EQ(CWorkerThreadPool::getParkedThreadCount(), 5);
}

TEST_F(WorkerThreadPool, SecondPoolReusesTheParkedThreads)
{
    std::set<CPersistentThread*> first;
    JobLog a[3];
    {
        CWorkerThreadPool pool;
        for (JobLog& log : a)
            ASSERT_EQ(pool.add(new LoggedJob(&log)), 0);
        // Kept to compare identities after the first pool has gone.
        first = threadsOf(pool);
        pool.startJobs();
        ASSERT_EQ(pool.waitJobs(), 0);
    }
    EXPECT_EQ(CWorkerThreadPool::getParkedThreadCount(), 3);

    JobLog b[4];
    CWorkerThreadPool pool;
    for (JobLog& log : b)
        ASSERT_EQ(pool.add(new LoggedJob(&log)), 0);
    const std::set<CPersistentThread*> second = threadsOf(pool);
    EXPECT_EQ(CWorkerThreadPool::getParkedThreadCount(), 0);
    // Three threads come back from the free list; the fourth is new.
    int reused = 0;
    for (CPersistentThread* t : second)
        reused += first.count(t) != 0 ? 1 : 0;
    EXPECT_EQ(reused, 3);
    // The fourth job's thread. The first three adds emptied the free list, so only this one needed
    // a new thread.
    CPersistentThread* fresh = pool.getThread(3);
    EXPECT_EQ(first.count(fresh), 0u);
    EXPECT_TRUE(CThreadList::getThreadName(fresh->getThreadHandle()) == "worker-thread");

    pool.startJobs();
    EXPECT_EQ(pool.waitJobs(), 0);
    for (JobLog& log : b)
        EXPECT_TRUE(log.finished.load());
}

TEST_F(WorkerThreadPool, FirstFailedJobComesBackWithThePoolPosition)
{
    JobLog logs[4];
    logs[1].fails = 1;
    logs[3].fails = 3;
    CWorkerThreadPool pool;
    for (JobLog& log : logs)
        ASSERT_EQ(pool.add(new LoggedJob(&log)), 0);
    pool.startJobs();
    const long error = pool.waitJobs();
    ASSERT_NE(error, 0);
    // One failure does not stop the rest: all four jobs finish, and of the errors of jobs 1 and 3
    // the wait returns that of job 1.
    for (JobLog& log : logs)
        EXPECT_TRUE(log.finished.load());
    const std::vector<std::string> lines = linesOf(error);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Job 1 failed.");
    // rfind with position 0 tests for a prefix, so the line number after the bracket is left open
    // and may change.
    EXPECT_EQ(lines[1].rfind("Tests/Core/TestWorkerThreadPool( ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("Sources/Core/CWorkerThreadPool( ", 0), 0u);
    EXPECT_EQ(lines[2].back(), ')');
}

// Puts a failing thread start in place for its lifetime.
class FailingThreadStarts {
public:
    // Swaps the routine for the whole process and keeps the former one for the destructor. Copying
    // is barred because a second object would put it back too early.
    FailingThreadStarts() : previous(replaceThreadStart(&refuse)) {}
    ~FailingThreadStarts() { replaceThreadStart(previous); }
    FailingThreadStarts(const FailingThreadStarts&) = delete;
    FailingThreadStarts& operator=(const FailingThreadStarts&) = delete;

private:
    // EAGAIN is what pthread_create returns when the system lacks the resources for another
    // thread.
    static int refuse(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }
    ThreadStartRoutine previous;
};

// With no parked thread and no new thread to be had, the job is dropped and the start's error
// comes back; the pool keeps the jobs it had and runs them.
TEST_F(WorkerThreadPool, AThreadThatCannotStartDropsItsJobAndReportsWhy)
{
    JobLog kept, dropped;
    CWorkerThreadPool pool;
    // Added while threads can still be started, so this job has its thread before the failures
    // begin. SetUp emptied the free list, which leaves the next add nothing to fall back on.
    ASSERT_EQ(pool.add(new LoggedJob(&kept)), 0);
    {
        FailingThreadStarts failing;
        const std::vector<std::string> lines = linesOf(pool.add(new LoggedJob(&dropped)));
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "Error creating thread.");
        EXPECT_EQ(lines[1].rfind("Sources/Core/CThread( ", 0), 0u);
        EXPECT_EQ(lines[2].rfind("Sources/Core/CWorkerThreadPool( ", 0), 0u);
    }
    // Checked while the pool still lives, so it was the failed add that deleted the job and not
    // the pool's end.
    EXPECT_TRUE(dropped.deleted.load());
    EXPECT_FALSE(dropped.ran.load());
    ASSERT_EQ(pool.getThreadCount(), 1);
    pool.startJobs();
    EXPECT_EQ(pool.waitJobs(), 0);
    EXPECT_TRUE(kept.finished.load());
}

TEST_F(WorkerThreadPool, AThreadStartThatFailsLeavesTheThreadNotRunning)
{
    struct Idle : CThread {
        long execute() override { return 0; }
    } thread;
    {
        FailingThreadStarts failing;
        const std::vector<std::string> lines = linesOf(thread.runThread(false));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "Error creating thread.");
    }
    EXPECT_FALSE(thread.isRunning());
    // Nothing to join; a later start works.
    thread.finishThread();
    ASSERT_EQ(thread.runThread(false), 0);
    EXPECT_TRUE(thread.isRunning());
    thread.finishThread();
}

TEST_F(WorkerThreadPool, PoolCanRunItsJobsAgain)
{
    JobLog logs[2];
    logs[0].fails = 7;
    CWorkerThreadPool pool;
    for (JobLog& log : logs)
        ASSERT_EQ(pool.add(new LoggedJob(&log)), 0);
    for (int round = 0; round < 3; ++round) {
        // Cleared in each round, so that finding it set again proves a fresh run and not a
        // leftover from the round before.
        logs[1].finished.store(false);
        pool.startJobs();
        const long error = pool.waitJobs();
        EXPECT_TRUE(logs[1].finished.load());
        ASSERT_NE(error, 0);
        EXPECT_EQ(linesOf(error)[0], "Job 7 failed.");
    }
}

// A job fails at once while another is still held; the wait must outlast the held one.
TEST_F(WorkerThreadPool, WaitNeverReturnsWhileAJobRuns)
{
    std::atomic<bool> waiting{false}, release{false};
    JobLog fast, slow;
    fast.fails = 1;
    // The fast job is held until just before waitJobs is called, so its failure falls close to the
    // start of the wait.
    fast.gate = &waiting;
    slow.gate = &release;
    CWorkerThreadPool pool;
    ASSERT_EQ(pool.add(new LoggedJob(&fast)), 0);
    ASSERT_EQ(pool.add(new LoggedJob(&slow)), 0);
    CPersistentThread* fastThread = pool.getThread(0);
    pool.startJobs();

    // Holds the slow job well past the moment the fast one has failed and gone idle.
    std::thread releaser([&] {
        while (fastThread->isBusy())
            std::this_thread::yield();
        // Gives a wait that ends too early the time to return while the slow job is still held.
        for (int i = 0; i < 2000; ++i)
            std::this_thread::yield();
        release.store(true);
    });
    waiting.store(true);
    const long error = pool.waitJobs();
    // Checked before the join, which by itself would give the slow job time to finish and hide an
    // early return.
    EXPECT_TRUE(slow.finished.load());
    releaser.join();
    ASSERT_NE(error, 0);
    EXPECT_EQ(linesOf(error)[0], "Job 1 failed.");
}

TEST_F(WorkerThreadPool, DestroyingThePoolNeverDeletesARunningJob)
{
    std::atomic<bool> release{false};
    JobLog log;
    log.gate = &release;
    // Outside the block because the pool's destructor has to wait for the job, and the job waits
    // for this thread to release it. It can be joined only afterwards.
    std::thread releaser;
    {
        CWorkerThreadPool pool;
        ASSERT_EQ(pool.add(new LoggedJob(&log)), 0);
        pool.startJobs();
        releaser = std::thread([&] {
            // Waits until the job has begun, so that it is released from a running state and not
            // before its start.
            while (!log.ran.load())
                std::this_thread::yield();
            for (int i = 0; i < 2000; ++i)
                std::this_thread::yield();
            release.store(true);
        });
        // No wait: the pool goes while its job may still be held.
    }
    releaser.join();
    EXPECT_TRUE(log.deleted.load());
    EXPECT_TRUE(log.deletedAfterFinishing.load());
    // The thread is parked even though nobody called waitJobs.
    EXPECT_EQ(CWorkerThreadPool::getParkedThreadCount(), 1);
}

TEST_F(WorkerThreadPool, UnstartedJobsAreDeletedWithThePool)
{
    JobLog log;
    {
        CWorkerThreadPool pool;
        ASSERT_EQ(pool.add(new LoggedJob(&log)), 0);
        EXPECT_EQ(pool.waitJobs(), 0); // nothing started, nothing to wait for
    }
    EXPECT_FALSE(log.ran.load());
    EXPECT_TRUE(log.deleted.load());
}

TEST_F(WorkerThreadPool, FinishingParkedThreadsEndsThemAndUnlistsTheirNames)
{
    std::vector<pthread_t> handles;
    {
        JobLog logs[2];
        CWorkerThreadPool pool;
        for (JobLog& log : logs)
            ASSERT_EQ(pool.add(new LoggedJob(&log)), 0);
        // The handles are copied out now, since the pool is gone when the names are looked up.
        for (int i = 0; i < pool.getThreadCount(); ++i)
            handles.push_back(pool.getThread(i)->getThreadHandle());
    }
    EXPECT_EQ(CWorkerThreadPool::getParkedThreadCount(), 2);
    CWorkerThreadPool::finishPersistentThreads();
    EXPECT_EQ(CWorkerThreadPool::getParkedThreadCount(), 0);
    for (pthread_t handle : handles)
        EXPECT_TRUE(CThreadList::getThreadName(handle).isEmpty());
}

// Several pools at once on different threads share the free list.
TEST_F(WorkerThreadPool, ConcurrentPoolsShareTheFreeList)
{
    // Each round builds and destroys a pool of three, so both threads keep taking from the free
    // list and giving back to it.
    auto user = [] {
        for (int round = 0; round < 30; ++round) {
            JobLog logs[3];
            CWorkerThreadPool pool;
            for (JobLog& log : logs)
                ASSERT_EQ(pool.add(new LoggedJob(&log)), 0);
            pool.startJobs();
            ASSERT_EQ(pool.waitJobs(), 0);
            for (JobLog& log : logs)
                ASSERT_TRUE(log.finished.load());
        }
    };
    std::thread a(user), b(user);
    a.join();
    b.join();
    const int parked = CWorkerThreadPool::getParkedThreadCount();
    // One pool needs three threads at once, so at least three exist. Two pools that overlap need
    // at most 3 + 3 = 6, as parked threads are taken before new ones are made.
    EXPECT_GE(parked, 3);
    EXPECT_LE(parked, 6);
}
