#include <pthread.h>
#include <signal.h>

#include "base/process/stop_signals.h"
#include "base/process/stop_signals_posix.h"

namespace base {
namespace {

// Blockings nest: only the outermost one in a thread changes its mask.
thread_local int tBlockDepth = 0;
thread_local sigset_t tSavedMask;

}  // namespace

TStopSignalsBlocked::TStopSignalsBlocked() {
  if (tBlockDepth++ > 0) return;
  const sigset_t set = StopSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, &tSavedMask);
}

TStopSignalsBlocked::~TStopSignalsBlocked() {
  if (--tBlockDepth > 0) return;
  ::pthread_sigmask(SIG_SETMASK, &tSavedMask, nullptr);
}

namespace {
thread_local sigset_t tMaskBeforeWrites;
}  // namespace

TWriteSignalsDelivered::TWriteSignalsDelivered() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  sigaddset(&set, SIGXFSZ);
  ::pthread_sigmask(SIG_UNBLOCK, &set, &tMaskBeforeWrites);
}

TWriteSignalsDelivered::~TWriteSignalsDelivered() {
  ::pthread_sigmask(SIG_SETMASK, &tMaskBeforeWrites, nullptr);
}

}  // namespace base
