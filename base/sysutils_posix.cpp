// The file services of sysutils.h on POSIX.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/output_path.h"
#include "base/sysutils.h"

namespace base {

bool FileExists(const std::string& path) {
  if (IsStandardStream(path)) return true;
  struct stat st {};
  // stat follows links, so a dangling link counts as missing, while a device or a pipe counts as a
  // file.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    // A signal came before any byte was written: try the same bytes again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // A write may take only part: after 3 of 10 bytes, the loop goes on with the other 7.
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
    return false;
  // Inode numbers are unique only within one device, so both must match.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace base
