#pragma once

#include <signal.h>

#include <cstddef>

// The stop signals as POSIX numbers them, and their set.
namespace base {

inline constexpr int kStopSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                                       SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPIPE};
inline constexpr std::size_t kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];

inline sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kStopSignals) sigaddset(&set, s);
  return set;
}

}  // namespace base
