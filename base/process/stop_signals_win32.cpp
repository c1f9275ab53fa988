/*
 * Lets callers create the guard on this platform without any effect.
 */
#include "base/process/stop_signals.h"

namespace base {

TStopSignalsBlocked::TStopSignalsBlocked() = default;
TStopSignalsBlocked::~TStopSignalsBlocked() = default;

}  // namespace base
