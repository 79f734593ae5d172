// KxThread: the running() contract the converters poll, joins, restarts and
// what happens when a body throws.
#include <toolkit/KxThread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// A worker whose body waits until the test lets it go.
class GatedWorker : public KxThread {
public:
    ~GatedWorker() override
    {
        Release();
        wait();
    }
    int run() override
    {
        while (!m_go.load())
            std::this_thread::yield();
        ++m_runs;
        return 7;
    }
    void Release() { m_go.store(true); }
    int Runs() const { return m_runs; }

private:
    std::atomic<bool> m_go{false};
    int m_runs = 0;
};

TEST(KxThread, RunningFromStartUntilTheBodyReturns)
{
    GatedWorker worker;
    EXPECT_FALSE(worker.running());
    ASSERT_TRUE(worker.start(0));
    EXPECT_TRUE(worker.running()) << "a poll right after start must see the worker";
    EXPECT_FALSE(worker.start(0)) << "no second start while running";
    worker.Release();
    while (worker.running())
        std::this_thread::yield();
    EXPECT_EQ(worker.Runs(), 1);
    EXPECT_EQ(worker.exitCode(), 7);

    ASSERT_TRUE(worker.start(0)) << "a finished worker can run again";
    worker.wait();
    EXPECT_FALSE(worker.running());
    EXPECT_EQ(worker.Runs(), 2);
}

// The converters' pattern: eight workers, each writing its own results and
// a shared atomic count, polled until none runs, then read.
class CountingWorker : public KxThread {
public:
    CountingWorker(std::vector<int>& results, std::atomic<int>& count, int index)
        : m_results(results), m_count(count), m_index(index)
    {
    }
    ~CountingWorker() override { wait(); }
    int run() override
    {
        for (int i = 0; i < 1000; ++i) {
            m_results[m_index] += i;
            m_count.fetch_add(1);
        }
        return 0;
    }

private:
    std::vector<int>& m_results;
    std::atomic<int>& m_count;
    int m_index;
};

TEST(KxThread, PolledWorkersLeaveTheirResultsVisible)
{
    std::vector<int> results(8, 0);
    std::atomic<int> count{0};
    std::vector<std::unique_ptr<CountingWorker>> workers;
    for (int i = 0; i < 8; ++i) {
        workers.push_back(std::make_unique<CountingWorker>(results, count, i));
        ASSERT_TRUE(workers.back()->start(0));
    }
    for (bool anyRunning = true; anyRunning;) {
        anyRunning = false;
        for (const auto& worker : workers)
            anyRunning = anyRunning || worker->running();
        std::this_thread::yield();
    }
    EXPECT_EQ(count.load(), 8000);
    for (int value : results)
        EXPECT_EQ(value, 999 * 1000 / 2);
    workers.clear();
}

// The worker has no destructor of its own, so only KxThread's can join it; its
// body touches no member, as the object is being destroyed while it runs.
std::atomic<bool> g_slowStarted{false};
std::atomic<bool> g_slowFinished{false};

class SlowWorker : public KxThread {
public:
    int run() override
    {
        g_slowStarted.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        g_slowFinished.store(true);
        return 0;
    }
};

TEST(KxThread, DestructorJoinsARunningWorker)
{
    {
        SlowWorker worker;
        ASSERT_TRUE(worker.start());
        // Destroyed only once the body has begun, so the body is SlowWorker's.
        while (!g_slowStarted.load())
            std::this_thread::yield();
    }
    EXPECT_TRUE(g_slowFinished.load());
}

TEST(KxThread, ABodyThatThrowsEndsWithoutEndingTheProcess)
{
    class ThrowingWorker : public KxThread {
    public:
        ~ThrowingWorker() override { wait(); }
        int run() override { throw std::runtime_error("bad tile"); }
    };
    ThrowingWorker worker;
    ASSERT_TRUE(worker.start());
    worker.wait();
    EXPECT_FALSE(worker.running());
    EXPECT_EQ(worker.exitCode(), -1);
}

} // namespace
