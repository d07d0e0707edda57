#include "common/worker_pool.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#ifdef __linux__
#include <sched.h>
#endif

namespace orva::common {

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

WorkerPool::WorkerPool(int threads) {
    for (int i = 1; i < threads; ++i) {
        try {
            workers_.emplace_back([this] { Work(); });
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
void WorkerPool::Drain() {
    ++busy_;
    while (next_ < count_) {
        const int64_t i = next_++;
        const std::function<void(int64_t)>* task = task_;
        mutex_.unlock();
        bool ok = true;
        try {
            (*task)(i);
        } catch (...) {
            ok = false;
        }
        mutex_.lock();
        if (!ok) failed_ = true;
        ++finished_;
    }
    --busy_;
}

void WorkerPool::Work() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        start_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        Drain();
        if (finished_ == count_ && busy_ == 0) done_.notify_all();
    }
}

bool WorkerPool::Run(int64_t count, const std::function<void(int64_t)>& task) {
    if (count <= 0) return true;
    std::unique_lock<std::mutex> lock(mutex_);
    task_ = &task;
    count_ = count;
    next_ = finished_ = 0;
    failed_ = false;
    ++generation_;
    if (!workers_.empty() && count > 1) start_.notify_all();
    Drain();
    // Workers that took an index finish it; none takes another once next_ reaches count_.
    done_.wait(lock, [&] { return finished_ == count_ && busy_ == 0; });
    // A worker that wakes only now finds nothing to take.
    task_ = nullptr;
    count_ = next_ = finished_ = 0;
    return !failed_;
}

WorkerLane::WorkerLane() {
    try {
        thread_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
        // Start runs the tasks itself.
    }
}

WorkerLane::~WorkerLane() {
    Wait();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void WorkerLane::Start(std::function<void()> task) {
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

void WorkerLane::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !busy_; });
}

void WorkerLane::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stop_ || busy_; });
        if (stop_ && !busy_) return;
        std::function<void()> task = std::move(task_);
        lock.unlock();
        try {
            task();
        } catch (...) {
            // A task must not throw; the lane goes on.
        }
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace orva::common
