#include "base/process/standard_descriptors.h"

// On Windows a missing standard handle is no free number that the next file
// opened could take, and reading or writing it fails by itself: there is
// nothing to take and nothing to remember.
namespace base {

void TakeClosedStandardDescriptors() {}

bool WasClosedAtStart(TStandardStream /*stream*/) {
  return false;
}

}  // namespace base
