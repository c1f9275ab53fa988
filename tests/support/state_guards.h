#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/umain.h"
#include "base/output/output_file.h"
#include "base/rtl/resources.h"
#include "imaging/bitmap.h"
#include "widgets/dialogs.h"

// Tests that swap program-wide state hold one of these guards. Whatever ends
// the test, a failed assertion included, the guard puts the state back, so
// that no later test meets a backend, a writer or a registration pointing
// into a test that has finished.
namespace testing_support {

class TGuard {
 public:
  TGuard() = default;
  TGuard(const TGuard&) = delete;
  TGuard& operator=(const TGuard&) = delete;
};

// Dialogs go to backend while the guard lives, to the console again after.
class TDialogBackendGuard : TGuard {
 public:
  explicit TDialogBackendGuard(widgets::TDialogBackend& backend) {
    widgets::SetDialogBackend(&backend);
  }
  ~TDialogBackendGuard() { widgets::SetDialogBackend(nullptr); }
};

// No termination is requested when the guard starts, nor once it ends.
class TTerminationGuard : TGuard {
 public:
  TTerminationGuard() { widgets::ResetTermination(); }
  ~TTerminationGuard() { widgets::ResetTermination(); }
};

// The output file writes through write while the guard lives.
class TWriteFunctionGuard : TGuard {
 public:
  explicit TWriteFunctionGuard(base::TWriteFunction write) {
    base::SetWriteFunctionForTesting(write);
  }
  ~TWriteFunctionGuard() { base::SetWriteFunctionForTesting(nullptr); }
};

// Registers data under name and type while the guard lives; then the
// registration it replaced is back. The list has no removal: a name that was
// not registered before is left holding no data, never data that is gone.
class TResourceGuard : TGuard {
 public:
  TResourceGuard(std::string name, std::string type, std::span<const std::uint8_t> data)
      : FName(std::move(name)),
        FType(std::move(type)),
        FPrevious(base::FindResource(FName, FType)) {
    base::RegisterResource(FName, FType, data);
  }
  ~TResourceGuard() {
    base::RegisterResource(FName, FType, FPrevious.value_or(std::span<const std::uint8_t>{}));
  }

 private:
  std::string FName, FType;
  std::optional<std::span<const std::uint8_t>> FPrevious;
};

// The form reference frmKelvane, which creating a form moves, is back where
// it was when the guard ends.
class TFormReferenceGuard : TGuard {
 public:
  TFormReferenceGuard() : FPrevious(umain::frmKelvane) {}
  ~TFormReferenceGuard() { umain::frmKelvane = FPrevious; }

 private:
  umain::TfrmKelvane* FPrevious;
};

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
