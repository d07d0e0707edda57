#pragma once
// Spreading independent pieces of work over the cores: a pool of threads that, with the
// calling thread, runs task(i) for every i of a range, each index taken from a shared counter,
// and returns once all are done. Callers keep their results deterministic by giving each index
// its own output.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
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

    // Calls task(i) for i = 0 .. count-1 and waits for all. A task must not throw (false when
    // one did; the others still ran) nor call Run of the same pool.
    bool Run(int64_t count, const std::function<void(int64_t)>& task);

private:
    void Work();
    void Drain();

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable start_, done_;
    const std::function<void(int64_t)>* task_ = nullptr;
    int64_t count_ = 0, next_ = 0, finished_ = 0;
    uint64_t generation_ = 0;
    int busy_ = 0;
    bool failed_ = false, stop_ = false;
};

// One thread that runs one task at a time beside its owner: Start hands it a task (after the
// last one ended), Wait waits for the end of the task. Without a thread (none could be made)
// Start runs the task itself.
class WorkerLane {
public:
    WorkerLane();
    ~WorkerLane();
    WorkerLane(const WorkerLane&) = delete;
    WorkerLane& operator=(const WorkerLane&) = delete;

    void Start(std::function<void()> task);
    void Wait();

private:
    void Work();

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> task_;
    bool busy_ = false, stop_ = false;
};

}  // namespace orva::common
