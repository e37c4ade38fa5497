/*
 * Checks an executor that runs jobs one after another on a single worker thread and hands back a
 * QFuture for each. Results and exceptions travel through the future, so the tests wait on it
 * before they read anything a job wrote. The last test uses the same worker to show that lowering
 * a thread's priority leaves the thread that made it alone.
 */
#include "Foundation/SerialExecutor.h"
#include "Foundation/ThreadPriority.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace zoduze;

namespace {

// A type of its own with a code, so that a test can tell it from a plain std::runtime_error and
// see that its contents survived the trip between threads.
struct TypedFailure : std::runtime_error {
    explicit TypedFailure(int code)
        : std::runtime_error("typed failure")
        , code(code)
    {
    }
    int code;
};

}  // namespace

TEST(SerialExecutor, ReturnsResultsAndRunsVoidJobs)
{
    SerialExecutor executor(QStringLiteral("Executor test"));
    EXPECT_EQ(executor.run([] { return 41 + 1; }).result(), 42);
    EXPECT_EQ(executor.run([] { return QStringLiteral("text"); }).result(), QStringLiteral("text"));

    bool ran = false;
    auto done = executor.run([&ran] { ran = true; });
    // The wait has to come before ran is read, because the worker writes it.
    done.waitForFinished();
    EXPECT_TRUE(ran);
}

TEST(SerialExecutor, KeepsTheExactExceptionType)
{
    SerialExecutor executor;
    // The return type is spelled out because a lambda that only throws would deduce void, and
    // result() would have no value to return.
    auto failing = executor.run([]() -> int { throw TypedFailure(7); });
    try {
        (void)failing.result();
        FAIL() << "no exception";
    } catch (const TypedFailure& failure) {
        EXPECT_EQ(failure.code, 7);
    }

    auto failingVoid = executor.run([] { throw TypedFailure(8); });
    // A void future has no result to fetch, so waiting is what rethrows the exception.
    EXPECT_THROW(failingVoid.waitForFinished(), TypedFailure);

    // A failed job does not stop the worker.
    EXPECT_EQ(executor.run([] { return 1; }).result(), 1);
}

TEST(SerialExecutor, RunsJobsOneAtATimeInOrderOnOneThreadThatIsNotTheCaller)
{
    SerialExecutor executor;
    std::vector<int> order;  // touched only by the worker, so unguarded on purpose
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    // Sized in advance, so each job writes its own slot and the vector never grows.
    std::vector<std::thread::id> threads(50);
    QList<QFuture<void>> futures;
    for (int i = 0; i < 50; ++i) {
        futures.append(executor.run([&, i] {
            // fetch_add returns the count before the addition, so anything but 0 means that
            // another job was still inside.
            if (running.fetch_add(1) != 0) overlapped = true;
            threads[i] = std::this_thread::get_id();
            EXPECT_TRUE(executor.isCurrentThread());
            order.push_back(i);
            // Gives a second worker, if there were one, a chance to overlap with this job.
            std::this_thread::yield();
            running.fetch_sub(1);
        }));
    }
    for (auto& future : futures) future.waitForFinished();

    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    for (const auto& id : threads) EXPECT_EQ(id, threads.front());
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    EXPECT_FALSE(executor.isCurrentThread());
}

TEST(SerialExecutor, AcceptsMoveOnlyJobsAndFinishesQueuedWorkWhenDestroyed)
{
    auto counter = std::make_shared<std::atomic<int>>(0);
    QList<QFuture<int>> futures;
    {
        SerialExecutor executor;
        for (int i = 0; i < 20; ++i) {
            // Capturing a unique_ptr makes the job impossible to copy, so run has to move it all
            // the way to the worker.
            auto owned = std::make_unique<int>(i);
            futures.append(executor.run([owned = std::move(owned), counter] {
                counter->fetch_add(1);
                return *owned;
            }));
        }
    }
    // The executor was destroyed at the end of the block, possibly with jobs still queued; all 20
    // must have run by then.
    EXPECT_EQ(counter->load(), 20);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(futures[i].result(), i);
}

// A thread that gives way to the window's is lowered alone: an actor's worker below the thread that made it, the
// caller as it was.
TEST(SerialExecutor, AWorkerThatGivesWayRunsBelowItsMakerAlone)
{
    const int caller = ThreadPriority::niceness();
    SerialExecutor worker(QStringLiteral("gives way"));
    const int lowered = worker
                            .run([] {
                                ThreadPriority::giveWayToWindow();
                                return ThreadPriority::niceness();
                            })
                            .result();
    // Ten steps are added, up to the highest niceness of 19: a caller at 0 gives 10, and a caller
    // at 15 gives 19 instead of 25.
    EXPECT_EQ(lowered, std::min(19, caller + 10));
    EXPECT_EQ(ThreadPriority::niceness(), caller);
    SerialExecutor other(QStringLiteral("other"));
    // A worker made afterwards starts at the caller's niceness, so the lowering did not spread to
    // later threads either.
    EXPECT_EQ(other.run([] { return ThreadPriority::niceness(); }).result(), caller);
}
