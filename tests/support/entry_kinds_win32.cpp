#include "support/entry_kinds.h"

namespace testing_support {

bool MakeFifo(const std::string& /*path*/) {
  return false;
}

bool MakeUnixSocket(const std::string& /*path*/) {
  return false;
}

// Windows makes symbolic links only with a privilege (or in developer mode),
// and the links the tests plant point into /proc: none is made.
bool MakeSymlink(const std::string& /*target*/, const std::string& /*link*/) {
  return false;
}

}  // namespace testing_support
