#include <fcntl.h>
#include <unistd.h>

#include "support/platform_files.h"

namespace testing_support {

bool UnnamedFiles() {
  return true;
}

bool WindowsPathSpellings() {
  return false;
}

std::string ShortPathName(const std::string& /*path*/) {
  return std::string();
}

// POSIX locks are advisory: nothing keeps another program from opening a file.
THeldOpen::THeldOpen(const std::string& /*path*/) {}
THeldOpen::~THeldOpen() = default;

bool CanOpenForReading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace testing_support
