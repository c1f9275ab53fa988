/*
 * Removes the scratch file from a signal handler and then lets the signal take the course it had
 * before. WatchScratchFile stores the path and installs the handlers, ForgetScratchFile puts the
 * earlier ones back, and gWatching tells the handler whether the path counts.
 */
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "base/scratch_cleanup.h"

namespace base {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPrevious[sizeof kSignals / sizeof kSignals[0]];
char gScratch[PATH_MAX];
volatile sig_atomic_t gWatching = 0;
bool gInstalled = false;

// Only async-signal-safe calls: unlink, sigaction, raise.
extern "C" void RemoveScratchAndStop(int signal) {
  if (gWatching) ::unlink(gScratch);
  gWatching = 0;
  // The signal is blocked while its handler runs, so the raise below takes effect on return, under
  // the disposition restored here.
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
    if (kSignals[i] == signal) ::sigaction(signal, &gPrevious[i], nullptr);
  ::raise(signal);
}

}  // namespace

void WatchScratchFile(const std::string& path) {
  if (path.size() >= sizeof gScratch) return;  // no such name can be opened
  // Cleared while the path changes, so that a signal during the copy does not unlink a
  // half-written name.
  gWatching = 0;
  std::memcpy(gScratch, path.c_str(), path.size() + 1);
  if (!gInstalled) {
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
      struct sigaction action {};
      action.sa_handler = RemoveScratchAndStop;
      sigemptyset(&action.sa_mask);
      for (const int s : kSignals) sigaddset(&action.sa_mask, s);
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
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
    ::sigaction(kSignals[i], &gPrevious[i], nullptr);
  // Makes the next watch save the dispositions afresh.
  gInstalled = false;
}

}  // namespace base
