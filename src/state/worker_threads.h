// Threads kept for the parallel steps of the process (the scan's chunks and its join, the
// write, the rasterizers).
//
// Starting a thread costs far more than the work of a small step: on some machines a thread's
// start and join take half a millisecond, and a step that forms its tables in a dozen parallel
// passes would spend more on its threads than on its rows. The threads started here stay:
// a task is handed to an idle one, and a new one is started only when none is idle. Every task
// gets a thread of its own at once (none waits for another to finish), so tasks may wait for
// each other (a barrier, a queue) as they may on threads of their own.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace polyknit {

// Tasks run on kept threads, waited for together.
class ThreadGroup {
  public:
    ThreadGroup() = default;
    ~ThreadGroup() { Wait(); }
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;

    // Runs `task` on a thread of its own. Throws std::system_error, with nothing started,
    // when the system gives no thread (as std::thread does).
    void Start(std::function<void()> task);
    // Waits until every task started has returned.
    void Wait();

  private:
    std::mutex mutex_;
    std::condition_variable finished_;
    std::size_t running_ = 0;
};

// Runs work(t) for t = 0 .. threads - 1, work(0) on the calling thread and the others on kept
// threads, and returns when all have returned.
void RunOnThreads(int threads, const std::function<void(int)>& work);

}  // namespace polyknit
