#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <ostream>

#include "base/errors/system_error.h"
#include "base/process/file_handle.h"
#include "support/base/state_guards.h"

// A writer that takes the place of the system's write below the output file
// (SetWriteFunctionForTesting): it lets a number of bytes through, in pieces
// of at most a given size, and then fails.
namespace testing_support {

struct TWriterFault {
  const char* Name;
  std::ptrdiff_t Limit;       // bytes let through; negative counts back from the end of the file
  std::size_t Piece;          // largest piece one call takes
  base::TFailure Error;       // once the limit is reached
  bool TakesNothing = false;  // instead of failing, the call takes nothing
};
// Test lists show the fault's name, not its bytes.
inline void PrintTo(const TWriterFault& f, std::ostream* os) {
  *os << f.Name;
}

constexpr std::ptrdiff_t kNoLimit = std::numeric_limits<std::ptrdiff_t>::max();

// Every way a write can fail, for the tests that write a picture of a few
// kilobytes: at once, inside and after the headers, in small pieces, short
// of the last byte, and by taking nothing at all.
inline const TWriterFault kFaults[] = {
    {"FullAtOnce", 0, 1 << 20, base::TFailure::NoSpace},
    {"AfterTheHeaders", 54, 1 << 20, base::TFailure::IoFailure},
    {"InsideTheHeaders", 20, 1 << 20, base::TFailure::NoSpace},
    {"SmallPiecesThenFull", 100, 7, base::TFailure::NoSpace},
    {"AllButTheLastByte", -1, 1 << 20, base::TFailure::FileTooLarge},
    {"TakesNothing", 0, 1 << 20, base::TFailure::NoSpace, true},
    {"TakesNothingAfterAWhile", 300, 64, base::TFailure::NoSpace, true},
};

struct TFaultyWriter {
  std::size_t Limit = 0, Piece = 0, Written = 0;
  int Error = 0;
  bool Interrupt = false;  // every other call is interrupted before it writes
  unsigned Calls = 0;
};
inline TFaultyWriter gWriter;

inline std::ptrdiff_t FaultyWrite(base::TNativeHandle file, const void* data, std::size_t size) {
  ++gWriter.Calls;
  if (gWriter.Interrupt && gWriter.Calls % 2 == 1) {
    base::SetLastSystemError(base::SystemErrorCode(base::TFailure::Interrupted));
    return -1;
  }
  if (gWriter.Written >= gWriter.Limit) {
    if (gWriter.Error == 0) return 0;
    base::SetLastSystemError(gWriter.Error);
    return -1;
  }
  const std::size_t n = std::min({size, gWriter.Piece, gWriter.Limit - gWriter.Written});
  const std::ptrdiff_t done = base::WriteToHandle(file, data, n);
  if (done > 0) gWriter.Written += static_cast<std::size_t>(done);
  return done;
}

// Writes go through the faulty writer until the returned guard ends.
[[nodiscard]] inline TWriteFunctionGuard InstallWriter(const TWriterFault& fault,
                                                       std::size_t fileSize) {
  gWriter = {};
  gWriter.Limit = fault.Limit == kNoLimit ? std::numeric_limits<std::size_t>::max()
                  : fault.Limit < 0       ? fileSize - static_cast<std::size_t>(-fault.Limit)
                                          : static_cast<std::size_t>(fault.Limit);
  gWriter.Piece = fault.Piece;
  gWriter.Error = fault.TakesNothing ? 0 : base::SystemErrorCode(fault.Error);
  return TWriteFunctionGuard(FaultyWrite);
}

}  // namespace testing_support
