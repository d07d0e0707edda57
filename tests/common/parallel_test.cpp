/*
 * Tests helpers that spread work over threads: a pool for indexed tasks, a lane for tasks that
 * follow one another, a pipeline that produces, works on and hands over pieces in order, and
 * readers that each serve one part. Most checks count runs or compare indices, so a lost, doubled
 * or misplaced task shows up. The pipeline tests repeat the same run with and without threads and
 * expect the same pieces and the same final status. Results are read after the call that waits for
 * the work.
 */
#include "common/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using orva::common::Lane;
using orva::common::OrderedPipeline;
using orva::common::PipelinePlan;
using orva::common::ReaderSet;
using orva::common::WorkerPool;

TEST(WorkerPool, RunsEveryIndexOnceBatchAfterBatch) {
    for (int threads : {1, 2, 5}) {
        WorkerPool pool(threads);
        EXPECT_EQ(pool.Threads(), threads);
        for (int64_t count : {0, 1, 7, 1000}) {
            std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
            EXPECT_TRUE(pool.Run(count, [&](int64_t i) { runs[size_t(i)]++; }));
            // Exactly one run is asked for, which catches a skipped index as well as one given to
            // two threads.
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
        if (i == 17) throw std::runtime_error("no");
        done++;
    }));
    // Of 50 tasks only index 17 throws, which leaves 49; the next run on the same pool adds 4 and
    // makes 53.
    EXPECT_EQ(done.load(), 49);
    EXPECT_TRUE(pool.Run(4, [&](int64_t) { done++; }));
    EXPECT_EQ(done.load(), 53);
}

// No two tasks of one worker overlap, so per-worker state needs no lock; a nested Run on a
// taken pool still does its work (on the caller) and a nested RunOnWorkers refuses.
TEST(WorkerPool, WorkersOwnTheirStateAndNestedRunsDoNotDeadlock) {
    WorkerPool pool(4);
    std::vector<std::atomic<int>> inside(4);
    std::atomic<bool> overlap{false};
    std::atomic<int> nested{0}, refused{0};
    EXPECT_TRUE(pool.RunOnWorkers(200, [&](int64_t i, int worker) {
        ASSERT_GE(worker, 0);
        ASSERT_LT(worker, 4);
        // The increment returns the old count, so anything but zero means that another task of
        // this worker has not left yet.
        if (inside[size_t(worker)]++ != 0) overlap = true;
        // True for 0, 50, 100 and 150: four nested runs of three tasks give 12, and four nested
        // RunOnWorkers calls are refused.
        if (i % 50 == 0) {
            EXPECT_TRUE(pool.Run(3, [&](int64_t) { nested++; }));
            if (!pool.RunOnWorkers(1, [](int64_t, int) {})) refused++;
        }
        inside[size_t(worker)]--;
    }));
    EXPECT_FALSE(overlap);
    EXPECT_EQ(nested.load(), 12);
    EXPECT_EQ(refused.load(), 4);
}

TEST(Lane, RunsEachTaskBesideItsOwnerOneAfterAnotherAndGivesItsResult) {
    Lane<> lane;
    std::vector<int> order;
    // The vector has no lock. That holds because the tasks run one after another and Wait comes
    // before the test reads it.
    for (int i = 0; i < 20; ++i) lane.Start([&order, i] { order.push_back(i); });
    lane.Wait();
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[size_t(i)], i);

    Lane<std::unique_ptr<std::string>> made;
    const auto caller = std::this_thread::get_id();
    made.Start([caller] {
        return std::make_unique<std::string>(std::this_thread::get_id() == caller ? "here"
                                                                                 : "beside");
    });
    EXPECT_TRUE(made.Pending());
    // The lane may have no thread of its own, in which case the task runs on the caller; Threaded
    // tells which answer to expect. Taking the result ends the pending state.
    EXPECT_EQ(*made.Wait(), made.Threaded() ? "beside" : "here");
    EXPECT_FALSE(made.Pending());

    Lane<int> failing;
    failing.Start([]() -> int { throw std::runtime_error("read error"); });
    // The exception is kept until Wait and thrown there, on the caller's thread.
    EXPECT_THROW(failing.Wait(), std::runtime_error);
    failing.Start([] { return 7; });  // the lane goes on
    EXPECT_EQ(failing.Wait(), 7);
}

namespace {

struct Piece {
    int64_t made = -1;  // the index produce saw
    int64_t value = 0;  // produce's value, squared by work
};

// The plans the pipeline runs under: every stage on the caller, a pool of one, of many.
struct Plans {
    // The plans hold plain pointers to these pools, so a Plans object must outlive the pipelines
    // that run under them.
    WorkerPool one{1}, many{6};
    std::vector<PipelinePlan> all() {
        // The last number is the depth, the limit on pieces in existence; 0 leaves it to the
        // pipeline, and 1 allows a single piece even with six threads.
        return {PipelinePlan{nullptr, false, 0}, PipelinePlan{nullptr, true, 0},
                PipelinePlan{&one, true, 0}, PipelinePlan{&many, true, 0},
                PipelinePlan{&many, true, 1}};
    }
};

std::string Describe(const PipelinePlan& p) {
    return std::string(p.threads ? "threads" : "alone") + " pool " +
           std::to_string(p.pool ? p.pool->Threads() : 0) + " depth " + std::to_string(p.depth);
}

using Status = OrderedPipeline<Piece>::Status;

// Runs `count` pieces; produce fails at failProduce, work at failWork (by returning false, or
// by throwing when `throws`), consume stops after stopAfter pieces. The indices consumed.
std::vector<int64_t> RunPieces(const PipelinePlan& plan, int64_t count, Status& status,
                               int64_t failProduce = -1, int64_t failWork = -1,
                               int64_t stopAfter = -1, bool throws = false) {
    // alive counts pieces produced and not yet consumed, and most keeps its peak for the check
    // against the depth.
    std::atomic<int> alive{0}, most{0};
    OrderedPipeline<Piece> pipeline(
        count,
        [&](int64_t i, Piece& p) {
            if (i == failProduce) {
                if (throws) throw std::runtime_error("produce");
                return false;
            }
            p.made = i;
            p.value = i + 1;
            most = std::max(most.load(), ++alive);
            return true;
        },
        [&](int64_t i, Piece& p, int) {
            if (i == failWork) {
                if (throws) throw std::bad_alloc();
                return false;
            }
            // Later pieces finish first now and then: order is the pipeline's business.
            if (i % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
            p.value *= p.value;
            return true;
        },
        plan);
    std::vector<int64_t> seen;
    status = pipeline.Run([&](int64_t i, Piece& p) {
        EXPECT_EQ(p.made, i);
        // Produce stores i + 1 and work squares it: piece 4 holds 5, then 25. A skipped work stage
        // would leave 5, and a second pass would give 625.
        EXPECT_EQ(p.value, (i + 1) * (i + 1));
        seen.push_back(i);
        --alive;
        // The size is never -1, so the default runs to the end; with 25 the result is false at the
        // twenty-fifth piece.
        return int64_t(seen.size()) != stopAfter;
    });
    // The pieces in existence never exceed the depth, whatever the threads do.
    const int depth = plan.depth > 0 ? plan.depth : (plan.pool ? plan.pool->Threads() : 1) + 2;
    // A depth of 0 stands for the pool's threads plus two: 8 for the pool of six, 3 without a
    // pool. With no threads a piece is consumed before the next is made.
    EXPECT_LE(most.load(), plan.threads ? depth : 1);
    return seen;
}

std::vector<int64_t> Range(int64_t n) {
    std::vector<int64_t> v;
    for (int64_t i = 0; i < n; ++i) v.push_back(i);
    return v;
}

}  // namespace

TEST(OrderedPipeline, HandsEveryPieceOverInOrder) {
    Plans plans;
    for (const PipelinePlan& plan : plans.all())
        for (int64_t count : {0, 1, 2, 500}) {
            Status status;
            EXPECT_EQ(RunPieces(plan, count, status), Range(count)) << Describe(plan);
            EXPECT_EQ(status, Status::kDone) << Describe(plan) << " " << count;
        }
}

TEST(OrderedPipeline, AFailingStageEndsItAfterThePiecesBeforeIt) {
    Plans plans;
    for (const PipelinePlan& plan : plans.all())
        for (bool throws : {false, true}) {
            const std::string what = Describe(plan) + (throws ? " throwing" : "");
            Status status;
            // Produce fails at 137, so pieces 0 to 136 must still be handed over before the run
            // reports the failure.
            EXPECT_EQ(RunPieces(plan, 300, status, 137, -1, -1, throws), Range(137)) << what;
            EXPECT_EQ(status, Status::kFailed) << what;
            // Pieces after 41 may already be worked on when it fails, but none of them may reach
            // consume.
            EXPECT_EQ(RunPieces(plan, 300, status, -1, 41, -1, throws), Range(41)) << what;
            EXPECT_EQ(status, Status::kFailed) << what;
            // A failure at the first piece hands over nothing, so only the status tells it from an
            // empty run.
            EXPECT_EQ(RunPieces(plan, 300, status, -1, 0, -1, throws), Range(0)) << what;
            EXPECT_EQ(status, Status::kFailed) << what;
        }
}

TEST(OrderedPipeline, ACancelMidWayStopsEveryStage) {
    Plans plans;
    for (const PipelinePlan& plan : plans.all()) {
        Status status;
        EXPECT_EQ(RunPieces(plan, 10000, status, -1, -1, 25), Range(25)) << Describe(plan);
        EXPECT_EQ(status, Status::kStopped) << Describe(plan);
    }
    // Stopped while the stages are at work, and destroyed without being run to the end.
    WorkerPool pool(4);
    std::atomic<int64_t> produced{0};
    {
        // The count is so large that the run cannot finish by itself; it ends through Stop.
        OrderedPipeline<Piece> pipeline(
            1 << 30,
            [&](int64_t, Piece&) {
                ++produced;
                return true;
            },
            [](int64_t, Piece&, int) { return true; }, PipelinePlan{&pool, true, 0});
        ASSERT_NE(pipeline.Next(), nullptr);
        EXPECT_EQ(pipeline.Stop(), Status::kStopped);
        EXPECT_EQ(pipeline.Next(), nullptr);
    }
    // Only one piece was taken before Stop, so no more than the depth of 4 + 2 = 6 can have been
    // produced.
    EXPECT_LE(produced.load(), int64_t(pool.Threads() + 2));
    // The pool is free again.
    std::atomic<int> n{0};
    // RunOnWorkers refuses a taken pool, whereas Run would fall back on the caller, so only this
    // call proves that the pool was let go.
    EXPECT_TRUE(pool.RunOnWorkers(10, [&](int64_t, int) { n++; }));
    EXPECT_EQ(n.load(), 10);
}

TEST(OrderedPipeline, RunsWithEitherStageEmpty) {
    WorkerPool pool(3);
    for (PipelinePlan plan : {PipelinePlan{nullptr, true, 0}, PipelinePlan{&pool, true, 0},
                              PipelinePlan{&pool, false, 0}}) {
        // An empty work function passes each piece on as produced; further down, an empty produce
        // leaves it to work to fill the piece from its index.
        OrderedPipeline<int64_t> produceOnly(
            100,
            [](int64_t i, int64_t& p) {
                p = i * 2;
                return true;
            },
            {}, plan);
        int64_t expect = 0;
        EXPECT_EQ(produceOnly.Run([&](int64_t i, int64_t& p) {
            EXPECT_EQ(p, i * 2);
            // A piece out of order returns false, which stops the run, so the status would not be
            // kDone.
            return i == expect++;
        }),
                  Status::kDone);
        EXPECT_EQ(expect, 100);
        OrderedPipeline<int64_t> workOnly(
            100, {},
            [](int64_t i, int64_t& p, int) {
                p = i * 3;
                return true;
            },
            plan);
        expect = 0;
        EXPECT_EQ(workOnly.Run([&](int64_t i, int64_t& p) { return p == i * 3 && i == expect++; }),
                  Status::kDone);
        EXPECT_EQ(expect, 100);
    }
}

// Quiet runs its function while the producer is between pieces and holds it meanwhile.
TEST(OrderedPipeline, QuietKeepsTheProducerWaiting) {
    WorkerPool pool(3);
    // Each side sets its own flag first and then looks at the other's. With the sequentially
    // consistent order of these atomics, at least one side notices an overlap, whichever came
    // first.
    std::atomic<bool> producing{false}, quiet{false}, met{false};
    OrderedPipeline<int> pipeline(
        400,
        [&](int64_t, int&) {
            producing = true;
            if (quiet) met = true;
            // The pauses here and in the quiet function widen the time in which an overlap could
            // be seen.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            producing = false;
            return true;
        },
        [](int64_t, int&, int) { return true; }, PipelinePlan{&pool, true, 0});
    while (pipeline.Next()) {
        pipeline.Quiet([&] {
            quiet = true;
            if (producing) met = true;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            quiet = false;
        });
    }
    EXPECT_EQ(pipeline.status(), Status::kDone);
    EXPECT_FALSE(met);
}

namespace {

// A reader with a position of its own over a shared text.
struct FakeReader {
    const std::vector<int>* lines = nullptr;
    size_t position = 0;
};

}  // namespace

TEST(ReaderSet, EachPartReadsThroughAReaderOfItsOwn) {
    // 10001 does not divide by four, so the parts cannot all be the same size.
    std::vector<int> lines(10001);
    for (size_t i = 0; i < lines.size(); ++i) lines[i] = int(i) * 7;
    WorkerPool pool(4);
    ReaderSet<FakeReader> readers;
    readers.Open(4, [&] {
        auto r = std::make_unique<FakeReader>();
        r->lines = &lines;
        return r;
    });
    ASSERT_EQ(readers.size(), 4);
    std::vector<int64_t> sums(4, 0);
    EXPECT_TRUE(readers.RunParts(pool, [&](int k, FakeReader& r) {
        const int64_t n = int64_t(lines.size());
        // Part k runs from its own start up to the start of part k + 1, so neighbours neither
        // overlap nor leave a gap; the start of part 4 is therefore the line count itself.
        for (int64_t i = orva::common::PartStart(n, 4, k); i < orva::common::PartStart(n, 4, k + 1);
             ++i) {
            r.position = size_t(i);
            // Each part adds to its own element, so the sums need no lock and are joined after the
            // run.
            sums[size_t(k)] += (*r.lines)[r.position];
        }
    }));
    int64_t total = 0;
    for (int64_t s : sums) total += s;
    // Line i holds 7 * i, and 0 to 10000 add up to 50005000, which makes 350035000.
    EXPECT_EQ(total, int64_t(7) * 10000 * 10001 / 2);
    EXPECT_EQ(orva::common::PartStart(10001, 4, 4), 10001);

    // One reader that cannot be opened, or one alone, leaves none: the caller reads itself.
    int made = 0;
    readers.Open(4, [&]() -> std::unique_ptr<FakeReader> {
        // The third call gives null, and the readers already opened must be dropped with it rather
        // than leave a smaller set.
        return ++made == 3 ? nullptr : std::make_unique<FakeReader>();
    });
    EXPECT_TRUE(readers.empty());
    readers.Open(1, [] { return std::make_unique<FakeReader>(); });
    EXPECT_TRUE(readers.empty());
}
