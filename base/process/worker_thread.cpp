#include "base/process/worker_thread.h"

#include <utility>

#include "base/process/stop_signals.h"

namespace base {

TWorkerThread::TWorkerThread() {
  // Started with the stop signals blocked, and so for its whole life: they
  // always reach the thread that makes and watches the scratch file.
  const base::TStopSignalsBlocked blocked;
  FThread = std::thread([this] { Run(); });
}

TWorkerThread::~TWorkerThread() {
  {
    const std::lock_guard lock(FLock);
    FStopping = true;
  }
  FWake.notify_one();
  FThread.join();
}

std::future<void> TWorkerThread::Post(std::function<void()> job) {
  std::packaged_task<void()> task(std::move(job));
  std::future<void> done = task.get_future();
  {
    const std::lock_guard lock(FLock);
    FJobs.push_back(std::move(task));
  }
  FWake.notify_one();
  return done;
}

void TWorkerThread::Run() {
  for (;;) {
    std::packaged_task<void()> task;
    {
      std::unique_lock lock(FLock);
      FWake.wait(lock, [this] { return FStopping || !FJobs.empty(); });
      if (FStopping) return;
      task = std::move(FJobs.front());
      FJobs.pop_front();
    }
    task();
  }
}

}  // namespace base
