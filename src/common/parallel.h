#pragma once
// The one way ORVA runs work in parallel:
//  - WorkerPool: threads that, with the caller, run task(i) for every i of a range, as many
//    threads as there are idle cores;
//  - Lane<T>: one lasting thread beside its owner that runs a task at a time and gives back
//    its result, like a small future;
//  - OrderedPipeline<Piece>: pieces made in order on a thread of their own, worked on by the
//    pool, handed to the caller in order; a failing stage or a stop ends every stage and joins
//    every thread;
//  - ReaderSet<Reader>: readers of one store, one a worker, each with a position of its own,
//    so that the pieces of a text file's lines are read on several threads at once.
// Callers keep their results independent of the number of threads by giving each index or
// piece its own output and consuming in order.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace orva::common {

// The cores this process may run on (its affinity), at least 1.
int AvailableCores();
// The threads worth starting now: the cores this process may run on less those that other
// work keeps busy at this moment (on a machine already loaded, more threads than idle cores
// only wait for each other), at least a quarter of them and at least 1.
int UsefulThreads();

class WorkerPool {
public:
    // threads counts the calling thread: 1 makes no thread and runs everything in Run.
    explicit WorkerPool(int threads = UsefulThreads());
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The threads that work in Run, the caller included.
    int Threads() const { return int(workers_.size()) + 1; }

    // Calls task(i) for i = 0 .. count-1 and waits for all. A task that throws fails the run
    // (false; the others still run). While the pool runs for another caller (a task of its
    // own calling Run, or another thread), the tasks run on the calling thread one by one.
    bool Run(int64_t count, const std::function<void(int64_t)>& task);
    // The same with the worker that runs each task, 0 .. Threads()-1 (0: the caller), so that
    // state kept per worker (a reader of its own) is never used by two tasks at once. False at
    // once, running nothing, while the pool runs for another caller.
    bool RunOnWorkers(int64_t count, const std::function<void(int64_t, int)>& task);

private:
    enum class Outcome { kOk, kFailed, kBusy };
    Outcome Start(int64_t count, const std::function<void(int64_t, int)>& task);
    void Work(int worker);
    void Drain(int worker);

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable start_, done_;
    const std::function<void(int64_t, int)>* task_ = nullptr;
    int64_t count_ = 0, next_ = 0, finished_ = 0;
    uint64_t generation_ = 0;
    int busy_ = 0;
    bool running_ = false, failed_ = false, stop_ = false;
};

// The thread of a Lane: runs one task at a time beside its owner. Without a thread (none could
// be made) Start runs the task itself.
class LaneThread {
public:
    LaneThread();
    ~LaneThread();
    LaneThread(const LaneThread&) = delete;
    LaneThread& operator=(const LaneThread&) = delete;

    // Waits for the task before, then hands this one to the thread. The task must not throw.
    void Start(std::function<void()> task);
    // Waits for the end of the task started last.
    void Wait();
    // False when no thread could be made: Start then runs each task itself.
    bool Threaded() const { return thread_.joinable(); }

private:
    void Work();

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> task_;
    bool busy_ = false, stop_ = false;
};

// One lasting thread that runs a task at a time beside its owner and keeps its result: Start
// hands it a task, Wait waits for the task and gives its result, or throws what it threw.
template <class T = void>
class Lane {
public:
    Lane() = default;
    ~Lane() { thread_.Wait(); }
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

    // Starts the task once the one before has ended (a result not taken is dropped).
    void Start(std::function<T()> task) {
        thread_.Wait();
        result_.reset();
        error_ = nullptr;
        pending_ = true;
        thread_.Start([this, task = std::move(task)] {
            try {
                if constexpr (std::is_void_v<T>) {
                    task();
                    result_.emplace();
                } else {
                    result_.emplace(task());
                }
            } catch (...) {
                error_ = std::current_exception();
            }
        });
    }
    // False when no thread could be made: Start then runs each task at once.
    bool Threaded() const { return thread_.Threaded(); }
    // True from Start until Wait has given the result.
    bool Pending() const { return pending_; }
    // The result of the task started last; call once per Start.
    T Wait() {
        thread_.Wait();
        pending_ = false;
        if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
        if constexpr (!std::is_void_v<T>) return std::move(*result_);
    }

private:
    struct Nothing {};
    LaneThread thread_;
    std::optional<std::conditional_t<std::is_void_v<T>, Nothing, T>> result_;
    std::exception_ptr error_;
    bool pending_ = false;
};

// How an OrderedPipeline runs its stages.
struct PipelinePlan {
    // The threads of the work stage (it must not use this pool itself, nor may the consumer
    // while the pipeline runs); none: work runs on the producer's thread, right after produce.
    WorkerPool* pool = nullptr;
    // False: no thread at all; every stage runs on the consumer's thread, a piece at a time.
    bool threads = true;
    // The pieces that exist at once; 0: the pool's threads and two more.
    int depth = 0;
};

// The machinery of OrderedPipeline, by piece index: produce(i) runs on a thread of its own
// for i = 0, 1, ... in order, work(i, worker) on the pool in any order, and Next() hands the
// indices over in order. Piece i lives in slot i % Depth(), used again once the consumer has
// moved past piece i.
class PipelineCore {
public:
    enum class Status {
        kRunning,
        kDone,     // every piece was handed over
        kStopped,  // Stop was called before the end
        kFailed,   // a stage returned false or threw: the pieces before it were handed over
    };
    using Produce = std::function<bool(int64_t)>;
    using Work = std::function<bool(int64_t, int)>;

    PipelineCore(int64_t count, Produce produce, Work work, const PipelinePlan& plan);
    ~PipelineCore();
    PipelineCore(const PipelineCore&) = delete;
    PipelineCore& operator=(const PipelineCore&) = delete;

    int Depth() const { return depth_; }
    // Moves past the piece handed over before and waits for the next one: its index, or -1
    // after the last, after a failure or after Stop (Status tells which).
    int64_t Next();
    // Ends every stage (a stage that runs finishes its piece) and joins every thread; Next
    // then answers -1. The answer: how the pipeline ended.
    Status Stop();
    Status status();
    // The piece whose stage failed (with kFailed).
    int64_t FailedPiece();
    // Runs fn on the caller's thread while no piece is being produced (the producer waits
    // meanwhile): for work, such as a progress step that lets windows repaint, that must not
    // meet the producer's reading.
    void Quiet(const std::function<void()>& fn);

private:
    void ProduceAll();
    void WorkOn(int worker);
    bool RunStage(const std::function<bool()>& stage);
    void Fail(int64_t piece);
    int64_t Produced() const;  // with the mutex held
    bool WorkersRun() const { return work_ && pool_; }

    const int64_t count_;
    Produce produce_;
    Work work_;
    WorkerPool* pool_ = nullptr;
    bool threads_ = true;
    int depth_ = 1;
    bool producerThread_ = false;  // produce, or work without a pool, runs on producer_

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int64_t> ready_;  // by slot: the piece worked in it, -1 for none
    int64_t produced_ = 0;        // pieces made so far
    int64_t taken_ = 0;           // pieces taken by the workers
    int64_t released_ = 0;        // pieces the consumer moved past
    int64_t current_ = -1;        // the piece the consumer holds
    int64_t failed_ = INT64_MAX;  // the first piece whose stage failed
    bool producing_ = false, hold_ = false, stopped_ = false, producerEnded_ = false;
    Status status_ = Status::kRunning;
    Lane<> producer_, workers_;
    bool started_ = false;
};

// Pieces 0 .. count-1: each made by produce(i, piece) on a thread of its own, in order (pieces
// that depend on a single reader, such as a table's records); then worked on by
// work(i, piece, worker) on the pool's threads, several at once (the pool's per-worker state
// may be used); then handed to the consumer in order, through Next or Run. At most Depth()
// pieces exist at once, each in a Piece of its own that is used again, so memory stays the
// same however many pieces there are. Either stage may be empty. The destructor stops and
// joins every thread.
template <class Piece>
class OrderedPipeline {
public:
    using Status = PipelineCore::Status;
    using Produce = std::function<bool(int64_t, Piece&)>;
    using Work = std::function<bool(int64_t, Piece&, int)>;
    using Consume = std::function<bool(int64_t, Piece&)>;

    OrderedPipeline(int64_t count, Produce produce, Work work, const PipelinePlan& plan)
        : produce_(std::move(produce)),
          work_(std::move(work)),
          core_(count,
                produce_ ? PipelineCore::Produce([this](int64_t i) { return produce_(i, Slot(i)); })
                         : PipelineCore::Produce(),
                work_ ? PipelineCore::Work(
                            [this](int64_t i, int worker) { return work_(i, Slot(i), worker); })
                      : PipelineCore::Work(),
                Sized(plan, pieces_)) {}
    ~OrderedPipeline() { core_.Stop(); }

    // The next piece in order (the one before may then be used again), or nullptr after the
    // last, after a failure or after Stop.
    Piece* Next() {
        const int64_t i = core_.Next();
        if (i < 0) return nullptr;
        index_ = i;
        return &Slot(i);
    }
    // The index of the piece Next gave last.
    int64_t Index() const { return index_; }
    // Hands every piece to consume(i, piece) in order; false from it stops the pipeline.
    Status Run(const Consume& consume) {
        while (Piece* p = Next())
            if (!consume(index_, *p)) return Stop();
        return Stop();
    }
    Status Stop() { return core_.Stop(); }
    Status status() { return core_.status(); }
    int64_t FailedPiece() { return core_.FailedPiece(); }
    void Quiet(const std::function<void()>& fn) { core_.Quiet(fn); }

private:
    // The plan with its depth fixed, and room for that many pieces.
    static PipelinePlan Sized(PipelinePlan plan, std::vector<Piece>& pieces) {
        if (!plan.threads) plan.depth = 1;
        else if (plan.depth <= 0) plan.depth = (plan.pool ? plan.pool->Threads() : 1) + 2;
        pieces.resize(size_t(plan.depth));
        return plan;
    }
    Piece& Slot(int64_t i) {
        return pieces_[size_t(i % int64_t(pieces_.size()))];
    }

    std::vector<Piece> pieces_;  // made before the core starts its threads
    Produce produce_;
    Work work_;
    int64_t index_ = -1;
    PipelineCore core_;
};

// The readers of one store for the workers of a pool, or the parts of a piece of work: each
// a Reader of its own (a text file's reader with a position of its own), made once and used
// again pass after pass.
template <class Reader>
class ReaderSet {
public:
    // Up to `count` readers from make() (a std::unique_ptr<Reader>, null when none can be
    // opened); none at all when fewer than two could be had, so the caller reads alone.
    template <class Make>
    void Open(int count, Make&& make) {
        readers_.clear();
        for (int i = 0; i < count && count > 1; ++i) {
            std::unique_ptr<Reader> r = make();
            if (!r) {
                readers_.clear();
                return;
            }
            readers_.push_back(std::move(r));
        }
    }
    bool empty() const { return readers_.empty(); }
    int size() const { return int(readers_.size()); }
    Reader& operator[](int i) { return *readers_[size_t(i)]; }

    // Runs part(k, reader k) for k = 0 .. size()-1 on the pool, each part with its own reader;
    // false when one threw.
    bool RunParts(WorkerPool& pool, const std::function<void(int, Reader&)>& part) {
        return pool.Run(size(), [&](int64_t k) { part(int(k), *readers_[size_t(k)]); });
    }

private:
    std::vector<std::unique_ptr<Reader>> readers_;
};

// Where part k of `parts` equal parts of `count` items begins (part k ends where k + 1 begins).
inline int64_t PartStart(int64_t count, int64_t parts, int64_t k) { return count * k / parts; }

}  // namespace orva::common
