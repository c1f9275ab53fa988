#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <utility>

namespace testing_support {

// Runs job on a thread of its own and waits for it at most seconds: a job
// that has not ended by then (a fault that leaves a thread waiting for ever)
// ends the test program, saying that what never ended, instead of holding
// the run.
template <typename TJob>
void RunWithDeadline(int seconds, const std::string& what, TJob job) {
  std::packaged_task<void()> run(std::move(job));
  std::future<void> done = run.get_future();
  std::thread thread(std::move(run));
  if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
    std::fprintf(stderr, "%s never ended\n", what.c_str());
    std::_Exit(1);
  }
  thread.join();
}

}  // namespace testing_support
