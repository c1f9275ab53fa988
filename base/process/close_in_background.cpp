#include "base/process/close_in_background.h"

#include <memory>
#include <utility>

#include "base/process/worker_thread.h"

namespace base {

void CloseInBackground(TFileHandle handle) {
  // Started with the first handle: a run that removes nothing starts no
  // thread.
  static TWorkerThread closer;
  // The job owns the handle: were the thread to drop it at the end, it is
  // still closed, on the thread that ends the process.
  auto owned = std::make_shared<TFileHandle>(std::move(handle));
  (void)closer.Post([owned] { *owned = TFileHandle(); });
}

}  // namespace base
