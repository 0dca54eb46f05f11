#include "state/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

namespace polyknit {
namespace {

// Every task has a thread of its own at once: tasks that wait for each other (a barrier of all
// of them, as the shaded rasterizer's bands do) never wait for a thread, however many groups
// ran before, side by side, or inside a task.
TEST(WorkerThreads, EveryTaskRunsAtOnceOnAThreadOfItsOwn) {
    for (int round = 0; round < 20; ++round) {
        const int tasks = 2 + round % 7;
        std::barrier<> all(tasks + 1);  // the tasks and this thread
        std::atomic<int> finished{0};
        ThreadGroup group;
        for (int t = 0; t < tasks; ++t) {
            group.Start([&] {
                all.arrive_and_wait();
                finished.fetch_add(1);
            });
        }
        all.arrive_and_wait();
        group.Wait();
        EXPECT_EQ(finished.load(), tasks);
    }

    // Two callers at once, each running steps inside steps.
    std::atomic<long> sum{0};
    const auto caller = [&] {
        for (int round = 0; round < 10; ++round) {
            RunOnThreads(4, [&](int t) {
                std::barrier<> inner(3);
                RunOnThreads(3, [&](int u) {
                    inner.arrive_and_wait();
                    sum.fetch_add(t * 3 + u + 1);
                });
            });
        }
    };
    std::thread other(caller);
    caller();
    other.join();
    EXPECT_EQ(sum.load(), 2 * 10 * (12 * 13 / 2));
}

// Wait returns only when every task has returned, and a group can be used again.
TEST(WorkerThreads, WaitWaitsForEveryTask) {
    ThreadGroup group;
    for (int round = 0; round < 3; ++round) {
        std::vector<int> done(16, 0);
        for (int t = 0; t < 16; ++t)
            group.Start([&done, t] { done[static_cast<std::size_t>(t)] = t + 1; });
        group.Wait();
        for (int t = 0; t < 16; ++t) EXPECT_EQ(done[static_cast<std::size_t>(t)], t + 1);
    }
}

}  // namespace
}  // namespace polyknit
