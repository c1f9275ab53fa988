#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>

// Nodes of the system's null, zero and full devices made inside a scratch
// folder, so that tests that need a device never open the system's own
// entries under /dev. Making a node takes privilege; without it the tests
// that need one are skipped.
namespace testing_support {

enum class TDevice { Null, Zero, Full };

// Makes a node of device at path; false when the system refuses.
inline bool MakeDeviceNode(const std::string& path, TDevice device) {
  const unsigned minor = device == TDevice::Null ? 3 : device == TDevice::Zero ? 5 : 7;
  return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, minor)) == 0;
}

inline bool IsCharacterDevice(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

}  // namespace testing_support
