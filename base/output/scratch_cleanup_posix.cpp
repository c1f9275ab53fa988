#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "base/output/scratch_cleanup.h"
#include "base/process/stop_signals_posix.h"

namespace base {
namespace {

constexpr const int* kSignals = kStopSignals;
constexpr std::size_t kSignalCount = kStopSignalCount;
struct sigaction gPrevious[kSignalCount];
char gScratch[NAME_MAX + 1];
volatile sig_atomic_t gFolder = -1;
volatile sig_atomic_t gWatching = 0;
bool gInstalled = false;

// Only async-signal-safe calls: unlinkat, sigaction, raise.
extern "C" void RemoveScratchAndStop(int signal) {
  if (gWatching) ::unlinkat(gFolder, gScratch, 0);
  gWatching = 0;
  for (std::size_t i = 0; i < kSignalCount; ++i)
    if (kSignals[i] == signal) ::sigaction(signal, &gPrevious[i], nullptr);
  // Delivered once this handler returns, with the action the run had before.
  ::raise(signal);
}

}  // namespace

void WatchScratchFile(TNativeHandle folder, const std::string& name) {
  if (name.size() >= sizeof gScratch) return;  // no such name can be made
  gWatching = 0;
  std::memcpy(gScratch, name.c_str(), name.size() + 1);
  gFolder = static_cast<int>(folder);
  if (!gInstalled) {
    for (std::size_t i = 0; i < kSignalCount; ++i) {
      struct sigaction action {};
      action.sa_handler = RemoveScratchAndStop;
      action.sa_mask = StopSignals();
      ::sigaction(kSignals[i], nullptr, &gPrevious[i]);
      // A signal the caller ignores (nohup's SIGHUP) stays ignored.
      if (gPrevious[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &action, nullptr);
    }
    gInstalled = true;
  }
  gWatching = 1;
}

void ForgetScratchFile() noexcept {
  gWatching = 0;
  if (!gInstalled) return;
  for (std::size_t i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
  gInstalled = false;
}

}  // namespace base
