/*
 * Checks that a pool runs each index of a batch exactly once and stays usable after a task throws,
 * and that a lane runs its tasks in starting order.
 */
#include "common/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

using orva::common::WorkerPool;

TEST(WorkerPool, RunsEveryIndexOnceBatchAfterBatch) {
    for (int threads : {1, 2, 5}) {
        WorkerPool pool(threads);
        EXPECT_EQ(pool.Threads(), threads);
        for (int64_t count : {0, 1, 7, 1000}) {
            // The counters are atomic because tasks run on several threads; a batch of 0 must
            // succeed too.
            std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
            EXPECT_TRUE(pool.Run(count, [&](int64_t i) { runs[size_t(i)]++; }));
            for (int64_t i = 0; i < count; ++i) ASSERT_EQ(runs[size_t(i)].load(), 1) << threads << " " << i;
        }
    }
    EXPECT_GE(orva::common::AvailableCores(), 1);
    EXPECT_GE(orva::common::UsefulThreads(), 1);
    EXPECT_LE(orva::common::UsefulThreads(), orva::common::AvailableCores());
}

TEST(WorkerPool, AThrowingTaskFailsTheRunButNotTheOthers) {
    WorkerPool pool(3);
    std::atomic<int> done{0};
    EXPECT_FALSE(pool.Run(50, [&](int64_t i) {
        // Throws before the increment, so 50 tasks count 49, and the next batch of 4 makes 53.
        if (i == 17) throw std::runtime_error("no");
        done++;
    }));
    EXPECT_EQ(done.load(), 49);
    EXPECT_TRUE(pool.Run(4, [&](int64_t) { done++; }));
    EXPECT_EQ(done.load(), 53);
}

TEST(WorkerLane, RunsEachTaskBesideItsOwnerOneAfterAnother) {
    orva::common::WorkerLane lane;
    std::vector<int> order;
    for (int i = 0; i < 20; ++i) lane.Start([&order, i] { order.push_back(i); });
    // order may be read only after this, when no task can still append.
    lane.Wait();
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[size_t(i)], i);
}
