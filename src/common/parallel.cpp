/*
 * Spreads numbered work over threads in three ways: a pool that shares out indices, a lane that
 * runs one task at a time, and a pipeline built on both. In the pipeline a producer lane makes
 * pieces in order, pool workers may finish them out of order, and the consumer receives them in
 * order through Next. Each class guards its shared counters with one mutex, which is released
 * while the caller's task or stage runs. Where threads cannot be had, the calling thread does the
 * work itself.
 */
#include "common/parallel.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#ifdef __linux__
#include <sched.h>
#endif

namespace orva::common {

// Counts the cores this thread may run on, so a process confined to 2 of 16 cores gets 2. If the
// mask cannot be read, the hardware count serves, and 1 when that is unknown.
int AvailableCores() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
#endif
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? int(n) : 1;
}

// Gives up one core for each other task that is running. With 8 cores and 3 running, this thread
// included, the answer is 8 - 2 = 6; with 20 running, 8 - 19 is negative and the lower bound 8 / 4
// = 2 holds.
int UsefulThreads() {
    const int cores = AvailableCores();
#ifdef __linux__
    // The fourth field of the load average: the tasks running or ready to run right now,
    // this thread among them.
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        double one, five, fifteen;
        int running = 0, total = 0;
        const int got = std::fscanf(f, "%lf %lf %lf %d/%d", &one, &five, &fifteen, &running, &total);
        std::fclose(f);
        // A quarter of the cores at least: on a loaded machine a few threads still get more
        // than their share without waiting on each other much.
        if (got == 5 && running >= 1)
            return std::clamp(cores - (running - 1), std::max(1, cores / 4), cores);
    }
#endif
    return cores;
}

// ---- WorkerPool

WorkerPool::WorkerPool(int threads) {
    // The calling thread takes part as worker 0, so counting starts at 1: for 4 threads, workers 1
    // to 3 are created.
    for (int i = 1; i < threads; ++i) {
        try {
            workers_.emplace_back([this, i] { Work(i); });
        } catch (const std::system_error&) {
            break;  // fewer threads: the work still gets done
        }
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    start_.notify_all();
    for (std::thread& t : workers_) t.join();
}

// Takes indices until none is left; the mutex is held on entry and on return.
void WorkerPool::Drain(int worker) {
    // Start waits for this count to reach zero before it resets the task and counters, so they
    // cannot change under a thread that is still draining.
    ++busy_;
    while (next_ < count_) {
        const int64_t i = next_++;
        const std::function<void(int64_t, int)>* task = task_;
        mutex_.unlock();
        bool ok = true;
        try {
            (*task)(i, worker);
        } catch (...) {
            ok = false;
        }
        mutex_.lock();
        // A throwing index is only noted. The remaining indices still run, and the index counts as
        // finished, or Start would wait forever.
        if (!ok) failed_ = true;
        ++finished_;
    }
    --busy_;
}

void WorkerPool::Work(int worker) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Comparing generations lets a worker that was not waiting at the notification still
        // notice the new run, and keeps it from entering the same run twice.
        start_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        Drain(worker);
        if (finished_ == count_ && busy_ == 0) done_.notify_all();
    }
}

WorkerPool::Outcome WorkerPool::Start(int64_t count,
                                     const std::function<void(int64_t, int)>& task) {
    if (count <= 0) return Outcome::kOk;
    std::unique_lock<std::mutex> lock(mutex_);
    // This also catches a task that starts its own pool again: it gets kBusy at once instead of
    // waiting for itself.
    if (running_) return Outcome::kBusy;
    running_ = true;
    task_ = &task;
    count_ = count;
    next_ = finished_ = 0;
    failed_ = false;
    ++generation_;
    // A single index is left to the caller, which saves waking the workers.
    if (!workers_.empty() && count > 1) start_.notify_all();
    Drain(0);
    // Workers that took an index finish it; none takes another once next_ reaches count_.
    done_.wait(lock, [&] { return finished_ == count_ && busy_ == 0; });
    // A worker that wakes only now finds nothing to take.
    task_ = nullptr;
    count_ = next_ = finished_ = 0;
    running_ = false;
    return failed_ ? Outcome::kFailed : Outcome::kOk;
}

bool WorkerPool::RunOnWorkers(int64_t count, const std::function<void(int64_t, int)>& task) {
    return Start(count, task) == Outcome::kOk;
}

bool WorkerPool::Run(int64_t count, const std::function<void(int64_t)>& task) {
    const Outcome outcome = Start(count, [&task](int64_t i, int) { task(i); });
    if (outcome != Outcome::kBusy) return outcome == Outcome::kOk;
    // The pool is taken: the caller does the work itself.
    bool ok = true;
    // Like the pool, this loop goes on after a throwing index, so every index is tried either way.
    for (int64_t i = 0; i < count; ++i) {
        try {
            task(i);
        } catch (...) {
            ok = false;
        }
    }
    return ok;
}

// ---- LaneThread

LaneThread::LaneThread() {
    try {
        thread_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
        // Start runs the tasks itself.
    }
}

LaneThread::~LaneThread() {
    Wait();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// Waits for the previous task first, so tasks never overlap. A task must not call this on its own
// lane, as it would wait for its own end, nor let an exception out, which on the lane's thread
// ends the program.
void LaneThread::Start(std::function<void()> task) {
    Wait();
    if (!thread_.joinable()) {
        task();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        task_ = std::move(task);
        busy_ = true;
    }
    changed_.notify_all();
}

void LaneThread::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !busy_; });
}

void LaneThread::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stop_ || busy_; });
        if (stop_ && !busy_) return;
        std::function<void()> task = std::move(task_);
        lock.unlock();
        task();
        task = nullptr;  // what it holds goes before the owner hears of the end
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

// ---- PipelineCore

PipelineCore::PipelineCore(int64_t count, Produce produce, Work work, const PipelinePlan& plan)
    : count_(std::max<int64_t>(0, count)),
      produce_(std::move(produce)),
      work_(std::move(work)),
      pool_(plan.pool),
      threads_(plan.threads),
      depth_(std::max(1, plan.depth)) {
    // A ring with one slot per piece in flight: slot i % depth_ holds i once piece i is ready,
    // otherwise -1 or an older number.
    ready_.assign(size_t(depth_), -1);
    // Without a pool the work stage runs on the producer's lane too, right after each piece is
    // produced.
    producerThread_ = produce_ || (work_ && !pool_);
    // Without a stage to run beside the consumer, or without the threads to run it on, the
    // consumer runs every stage itself.
    if (!producerThread_ && !WorkersRun()) threads_ = false;
    if (!producer_.Threaded() || !workers_.Threaded()) threads_ = false;
    if (!threads_ || count_ == 0) return;
    started_ = true;
    if (producerThread_) producer_.Start([this] { ProduceAll(); });
    if (WorkersRun())
        workers_.Start([this] {
            const bool ran = pool_->RunOnWorkers(pool_->Threads(), [this](int64_t, int worker) {
                WorkOn(worker);
            });
            if (!ran) {
                // The pool runs for someone else: the pieces cannot be worked on.
                std::lock_guard<std::mutex> lock(mutex_);
                Fail(taken_);
            }
        });
}

PipelineCore::~PipelineCore() { Stop(); }

// Turns an exception into an ordinary failure, so that it becomes a failed piece and does not
// leave a thread's function.
bool PipelineCore::RunStage(const std::function<bool()>& stage) {
    try {
        return stage();
    } catch (...) {
        return false;
    }
}

// Call with the mutex held. The lowest failed piece is kept, since pieces before it can still be
// delivered.
void PipelineCore::Fail(int64_t piece) {
    failed_ = std::min(failed_, piece);
    changed_.notify_all();
}

// Without a producer thread, a piece counts as produced once it enters the window: with 10 pieces,
// 4 released and a depth of 3, the answer is 7, so pieces 4 to 6 may be taken.
int64_t PipelineCore::Produced() const {
    return producerThread_ ? produced_ : std::min(count_, released_ + depth_);
}

void PipelineCore::ProduceAll() {
    for (int64_t i = 0; i < count_; ++i) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Staying within depth_ pieces of the released one keeps two live pieces from sharing
            // a slot.
            changed_.wait(lock, [&] {
                return stopped_ || failed_ <= i || (!hold_ && i < released_ + depth_);
            });
            if (stopped_ || failed_ <= i) break;
            producing_ = true;
        }
        bool ok = !produce_ || RunStage([&] { return produce_(i); });
        if (ok && work_ && !pool_) ok = RunStage([&] { return work_(i, 0); });
        {
            std::lock_guard<std::mutex> lock(mutex_);
            producing_ = false;
            if (ok) {
                produced_ = i + 1;
                // With pool workers running, the piece is not ready yet; WorkOn marks it after its
                // work.
                if (!WorkersRun()) ready_[size_t(i % depth_)] = i;
            } else {
                Fail(i);
            }
        }
        changed_.notify_all();
        if (!ok) break;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        producerEnded_ = true;
    }
    changed_.notify_all();
}

void PipelineCore::WorkOn(int worker) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] {
            return stopped_ || taken_ >= std::min(count_, failed_) || taken_ < Produced() ||
                   producerEnded_;
        });
        // Nothing more to take: stopped, at the end, at a failed piece, or none will be made.
        if (stopped_ || taken_ >= std::min(count_, failed_) || taken_ >= Produced()) return;
        const int64_t i = taken_++;
        lock.unlock();
        const bool ok = RunStage([&] { return work_(i, worker); });
        lock.lock();
        if (ok) ready_[size_t(i % depth_)] = i;
        else Fail(i);
        changed_.notify_all();
    }
}

int64_t PipelineCore::Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Asking for the next piece gives back the previous one, whose slot may then be reused. The
    // consumer must be done with it by then.
    if (current_ >= 0) {
        ready_[size_t(current_ % depth_)] = -1;
        released_ = current_ + 1;
        current_ = -1;
        changed_.notify_all();
    }
    if (status_ != Status::kRunning) return -1;
    const int64_t i = released_;
    if (i >= count_) {
        status_ = Status::kDone;
        return -1;
    }
    if (!threads_) {
        lock.unlock();
        bool ok = !produce_ || RunStage([&] { return produce_(i); });
        if (ok && work_) ok = RunStage([&] { return work_(i, 0); });
        lock.lock();
        if (!ok) {
            failed_ = i;
            status_ = Status::kFailed;
            return -1;
        }
        current_ = i;
        return i;
    }
    changed_.wait(lock,
                  [&] { return stopped_ || failed_ <= i || ready_[size_t(i % depth_)] == i; });
    // Readiness is tested before failure, so if piece 5 fails, pieces up to 4 are still handed
    // out.
    if (ready_[size_t(i % depth_)] == i) {
        current_ = i;
        return i;
    }
    status_ = failed_ <= i ? Status::kFailed : Status::kStopped;
    return -1;
}

// A finished or failed status is kept. Stages already running are waited for, not interrupted, and
// a second call finds nothing left to wait for.
PipelineCore::Status PipelineCore::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (status_ == Status::kRunning) status_ = Status::kStopped;
        stopped_ = true;
        current_ = -1;
    }
    changed_.notify_all();
    if (started_) {
        producer_.Wait();
        workers_.Wait();
        started_ = false;
    }
    return status();
}

PipelineCore::Status PipelineCore::status() {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

int64_t PipelineCore::FailedPiece() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_ == INT64_MAX ? -1 : failed_;
}

// Runs fn while no piece is being produced: hold_ keeps the producer from beginning another, and
// the wait lets the current one end. Pool workers are not held back.
void PipelineCore::Quiet(const std::function<void()>& fn) {
    if (!threads_ || !producerThread_) {
        fn();
        return;
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        hold_ = true;
        changed_.wait(lock, [&] { return !producing_; });
    }
    // A destructor lifts the hold, so the producer resumes even when fn throws.
    struct Release {
        PipelineCore& core;
        ~Release() {
            {
                std::lock_guard<std::mutex> lock(core.mutex_);
                core.hold_ = false;
            }
            core.changed_.notify_all();
        }
    } release{*this};
    fn();
}

}  // namespace orva::common
