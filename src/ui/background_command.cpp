/*
 * Runs one command at a time on a worker thread and brings its results back through the event
 * queue of the thread owning the object. Progress calls and the final completion are posted to the
 * same object, so completion arrives after every message the command sent. Only the cancel flag is
 * shared directly between the threads; running_ is touched by the owning thread alone.
 */
#include "ui/background_command.h"

#include <QMetaObject>
#include <string>
#include <utility>

namespace polyknit::ui {

// The worker's Controls: each call is queued to the window's thread, holding copies of its
// texts; the stop is read from the command's flag.
class BackgroundCommand::ForwardingControls : public Controls {
  public:
    ForwardingControls(BackgroundCommand& owner) : owner_(owner) {}

    void SetMessage(const std::string& text) override {
        Post([text](Controls& c) { c.SetMessage(text); });
    }
    void SetProgress(float value) override {
        Post([value](Controls& c) { c.SetProgress(value); });
    }
    void SetInputSummary(const std::string& text) override {
        Post([text](Controls& c) { c.SetInputSummary(text); });
    }
    void SetOutputSummary(const std::string& text) override {
        Post([text](Controls& c) { c.SetOutputSummary(text); });
    }
    bool CancelRequested() override { return owner_.cancel_.load(std::memory_order_relaxed); }

  private:
    // Wraps one Controls call for later: `call` carries its arguments by value, since the worker's
    // own texts may be gone when it runs.
    template <class Call>
    void Post(Call call) {
        Controls* window = &owner_.window_;
        QMetaObject::invokeMethod(
            &owner_, [window, call] { call(*window); }, Qt::QueuedConnection);
    }
    BackgroundCommand& owner_;
};

BackgroundCommand::BackgroundCommand(Controls& window, QObject* parent)
    : QObject(parent), window_(window) {}

BackgroundCommand::~BackgroundCommand() {
    cancel_.store(true, std::memory_order_relaxed);
    if (worker_.joinable()) worker_.join();
    // The queued calls and `done` go with this object.
}

bool BackgroundCommand::Start(std::function<Status(Controls&)> work,
                              std::function<void(const Status&)> done) {
    if (running_) return false;
    if (worker_.joinable()) worker_.join();  // the last one has ended: its `done` has run
    running_ = true;
    // Clears a stop left from the previous command, which would otherwise end this one at its
    // first check.
    cancel_.store(false, std::memory_order_relaxed);
    worker_ = std::thread([this, work = std::move(work), done = std::move(done)]() mutable {
        ForwardingControls controls(*this);
        const Status status = work(controls);
        QMetaObject::invokeMethod(
            this,
            [this, status, done = std::move(done)] {
                // The worker has nothing left to do after posting this call, so the join is brief.
                if (worker_.joinable()) worker_.join();
                // Cleared before `done` runs, so that `done` already sees Running() as false and
                // may start another command.
                running_ = false;
                done(status);
                emit Finished();
            },
            Qt::QueuedConnection);
    });
    return true;
}

// On return the thread has ended but running_ is still true: Start refuses until the queued
// completion has been handled.
void BackgroundCommand::CancelAndWait() {
    Cancel();
    if (worker_.joinable()) worker_.join();
}

}  // namespace polyknit::ui
