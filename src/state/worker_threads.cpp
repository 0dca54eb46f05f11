#include "state/worker_threads.h"

#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "state/pod_vector.h"

namespace polyknit {

namespace {

// The kept threads: idle ones wait for a task of their own; they are joined when the process
// ends.
class KeptThreads {
  public:
    static KeptThreads& Instance() {
        static KeptThreads threads;
        return threads;
    }

    // Runs `task` on an idle thread or a new one; then `done`, once the thread is idle again
    // (so that whoever waits for `done` finds it idle for the next task).
    void Run(std::function<void()> task, std::function<void()> done) {
        Worker* worker = nullptr;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!idle_.empty()) {
                worker = idle_.back();
                idle_.pop_back();
            }
        }
        if (worker == nullptr) worker = Add();  // may throw std::system_error
        {
            const std::lock_guard<std::mutex> lock(worker->mutex);
            worker->task = std::move(task);
            worker->done = std::move(done);
        }
        worker->wake.notify_one();
    }

  private:
    struct Worker {
        std::mutex mutex;
        std::condition_variable wake;
        std::function<void()> task;
        std::function<void()> done;
        bool quit = false;
        std::thread thread;
    };

    KeptThreads() = default;
    ~KeptThreads() {
        for (const std::unique_ptr<Worker>& worker : all_) {
            {
                const std::lock_guard<std::mutex> lock(worker->mutex);
                worker->quit = true;
            }
            worker->wake.notify_one();
        }
        for (const std::unique_ptr<Worker>& worker : all_) worker->thread.join();
    }

    Worker* Add() {
        auto worker = std::make_unique<Worker>();
        Worker* const kept = worker.get();
        kept->thread = std::thread([this, kept] { Serve(*kept); });
        const std::lock_guard<std::mutex> lock(mutex_);
        all_.push_back(std::move(worker));
        return kept;
    }

    void Serve(Worker& worker) {
        MapLargeArraysHere();  // the tables of the steps here are freed elsewhere
        for (;;) {
            std::function<void()> task;
            std::function<void()> done;
            {
                std::unique_lock<std::mutex> lock(worker.mutex);
                worker.wake.wait(lock, [&] { return worker.task || worker.quit; });
                if (!worker.task) return;
                task = std::move(worker.task);
                done = std::move(worker.done);
                worker.task = nullptr;
                worker.done = nullptr;
            }
            task();
            task = nullptr;  // what it holds goes before the task counts as finished
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                idle_.push_back(&worker);
            }
            done();
        }
    }

    std::mutex mutex_;
    std::vector<Worker*> idle_;
    std::vector<std::unique_ptr<Worker>> all_;
};

}  // namespace

void ThreadGroup::Start(std::function<void()> task) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++running_;
    }
    try {
        KeptThreads::Instance().Run(std::move(task), [this] {
            // Notified under the lock: Wait may return, and the group go, as soon as it is
            // released.
            const std::lock_guard<std::mutex> lock(mutex_);
            if (--running_ == 0) finished_.notify_all();
        });
    } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex_);
        --running_;
        throw;
    }
}

void ThreadGroup::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return running_ == 0; });
}

void RunOnThreads(int threads, const std::function<void(int)>& work) {
    ThreadGroup group;
    for (int t = 1; t < threads; ++t) group.Start([&work, t] { work(t); });
    work(0);
    group.Wait();
}

}  // namespace polyknit
