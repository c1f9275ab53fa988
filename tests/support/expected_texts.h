#pragma once

#include <string>

#include "base/errors/system_error.h"

// The usage lines the programs' messages end with, as the tests expect them:
// written out here, apart from the programs' own copy, so that a change to
// either shows.
namespace testing_support {

inline const std::string kKelvaneUsage =
    "Kelvane Usage: Kelvane.exe <Show Trees (Y or N)> <Input Map File> <Output bitmap file> "
    "<Start X> <Start Y> <End X> <End Y>";
inline const std::string kSorbenilUsage =
    "Sorbnil Usage: Sorbenil.exe <Input Map File> <Output bitmap file>";

// The system's words for a failure, which end the messages of failed
// creations and the notes of failed opens: strerror's on POSIX, Windows' own
// on Windows.
inline std::string SystemReason(base::TFailure failure) {
  return base::SystemErrorText(base::SystemErrorCode(failure));
}

}  // namespace testing_support
