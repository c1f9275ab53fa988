/*
 * Makes character device nodes and recognises them, with a refused system call giving false.
 */
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "support/device_nodes.h"

namespace testing_support {

bool MakeDeviceNode(const std::string& path, TDevice device) {
  const unsigned minor = device == TDevice::Null ? 3 : device == TDevice::Zero ? 5 : 7;
  return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, minor)) == 0;
}

bool IsCharacterDevice(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to a device counts too.
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

}  // namespace testing_support
