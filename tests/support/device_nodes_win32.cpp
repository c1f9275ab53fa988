#include "support/device_nodes.h"

namespace testing_support {

// A device on Windows is a reserved name (NUL, CON, ...) in every folder,
// never a node that can be made in one.
bool MakeDeviceNode(const std::string& /*path*/, TDevice /*device*/) {
  return false;
}

bool IsCharacterDevice(const std::string& /*path*/) {
  return false;
}

}  // namespace testing_support
