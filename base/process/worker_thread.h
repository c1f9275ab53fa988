#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace base {

// One thread that runs the jobs given to it, one after another in the order
// given. Destroying it waits for the job under way and drops the rest.
class TWorkerThread {
 public:
  TWorkerThread();
  ~TWorkerThread();
  TWorkerThread(const TWorkerThread&) = delete;
  TWorkerThread& operator=(const TWorkerThread&) = delete;

  // The future is ready once job has run, and rethrows what it threw.
  std::future<void> Post(std::function<void()> job);

 private:
  void Run();

  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::packaged_task<void()>> FJobs;
  bool FStopping = false;
  std::thread FThread;  // started once the rest is ready
};

}  // namespace base
