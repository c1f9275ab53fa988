#pragma once

#include "imaging/bitmap.h"
#include "support/base/state_guards.h"

// The guard of the recording threshold of pictures (see
// support/base/state_guards.h).
namespace testing_support {

// Pictures of at least bytes bytes are recorded while the guard lives (0:
// every picture); the threshold is back as it was after.
class TRecordingThresholdGuard : TGuard {
 public:
  explicit TRecordingThresholdGuard(std::size_t bytes)
      : FPrevious(imaging::SetRecordingThresholdForTesting(bytes)) {}
  ~TRecordingThresholdGuard() { imaging::SetRecordingThresholdForTesting(FPrevious); }

 private:
  std::size_t FPrevious;
};

}  // namespace testing_support
