/*
 * Windows guards with defaulted bodies: making or ending one, as TWorkerThread's constructor does,
 * runs no handwritten steps.
 */
#include "base/process/stop_signals.h"

namespace base {

TStopSignalsBlocked::TStopSignalsBlocked() = default;
TStopSignalsBlocked::~TStopSignalsBlocked() = default;
TWriteSignalsDelivered::TWriteSignalsDelivered() = default;
TWriteSignalsDelivered::~TWriteSignalsDelivered() = default;

}  // namespace base
