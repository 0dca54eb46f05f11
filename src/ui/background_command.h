// A long core command (a scan, a conversion) run on a worker thread, so that the window goes
// on answering: its messages and progress reach the window's Controls through the event
// queue, in the order the command gave them, and the user's stop reaches the command through
// Controls::CancelRequested.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <thread>

#include "state/controls.h"
#include "text/status.h"

namespace polyknit::ui {

class BackgroundCommand : public QObject {
    Q_OBJECT
  public:
    // `window`: the Controls the command's messages, progress and summaries go to, called on
    // the thread that owns this object.
    explicit BackgroundCommand(Controls& window, QObject* parent = nullptr);
    // Stops a command still running and waits for it; its `done` is not called then.
    ~BackgroundCommand() override;

    // Runs `work` on a worker thread with Controls that pass the messages, the progress and the
    // summaries on (and nothing else: the command must not draw or touch the window's lists),
    // then `done` with its Status on this object's thread. False, with nothing started, while
    // a command runs.
    bool Start(std::function<Status(Controls&)> work, std::function<void(const Status&)> done);
    bool Running() const { return running_; }
    // Asks the command to stop at its next progress point.
    void Cancel() { cancel_.store(true, std::memory_order_relaxed); }
    // Asks it to stop and waits for the worker; `done` still follows through the event queue.
    void CancelAndWait();

  signals:
    // After `done` has run: the window may take the next command.
    void Finished();

  private:
    class ForwardingControls;

    Controls& window_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    bool running_ = false;
};

}  // namespace polyknit::ui
