#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/output/output_file.h"
#include "base/rtl/resources.h"

// Tests that swap program-wide state hold one of these guards. Whatever ends
// the test, a failed assertion included, the guard puts the state back, so
// that no later test meets a backend, a writer or a registration pointing
// into a test that has finished. These are the guards of what base holds;
// each layer's own are in support/<layer>/.
namespace testing_support {

class TGuard {
 public:
  TGuard() = default;
  TGuard(const TGuard&) = delete;
  TGuard& operator=(const TGuard&) = delete;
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

}  // namespace testing_support
