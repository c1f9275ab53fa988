// The file queries of file_queries.h on POSIX.
#include <sys/stat.h>
#include <unistd.h>

#include "base/files/file_queries.h"
#include "base/process/standard_streams.h"

namespace base {

bool FileExists(const std::string& path) {
  if (IsStandardStream(path)) return true;
  struct stat st {};
  // stat follows links, so a dangling link counts as missing, while a device or FIFO counts as a
  // file.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  // A path that cannot be examined matches nothing, not even itself.
  if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
    return false;
  // Both numbers are needed, because inode numbers repeat from one file system to another.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace base
