#include "base/output_path.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/errors.h"
#include "base/text.h"

namespace base {
namespace {

// A regular file: an old picture when it is empty or begins with "BM". One
// that is gone by the time it is opened (another run deleted it) is nothing;
// one that cannot be read is kept, as nothing says it is a picture.
TOutputKind RegularFileKind(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? TOutputKind::Nothing : TOutputKind::NotAPicture;
  char head[2] = {};
  ssize_t got = 0;
  while (got < 2) {
    const ssize_t n = ::read(fd, head + got, static_cast<std::size_t>(2 - got));
    if (n <= 0) break;
    got += n;
  }
  ::close(fd);
  const bool picture = got == 0 || (got == 2 && head[0] == 'B' && head[1] == 'M');
  return picture ? TOutputKind::OldPicture : TOutputKind::NotAPicture;
}

bool IsDescriptorPath(const std::string& target) {
  return target.rfind("/proc/", 0) == 0 || target.rfind("/dev/fd/", 0) == 0;
}

// Follows the chain of links from path; true when one of them leads into a
// process's open descriptors, whatever those name now.
bool LinksToDescriptor(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    if (n < 0) return false;
    std::string target(buffer, static_cast<std::size_t>(n));
    if (target.empty()) return false;
    if (target[0] != '/') target = FolderOf(path) + "/" + target;
    if (IsDescriptorPath(target)) return true;
    path = target;
  }
  return false;
}

}  // namespace

TOutputKind ClassifyOutputPath(const std::string& path) {
  if (IsStandardStream(path)) return TOutputKind::StandardOutput;
  struct stat own {};
  if (path.empty() || ::lstat(path.c_str(), &own) != 0) return TOutputKind::Nothing;
  if (S_ISDIR(own.st_mode)) return TOutputKind::Folder;
  if (S_ISREG(own.st_mode)) return RegularFileKind(path);
  if (!S_ISLNK(own.st_mode)) return TOutputKind::Stream;
  if (LinksToDescriptor(path)) return TOutputKind::Stream;
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0 || S_ISREG(target.st_mode)) return TOutputKind::FileLink;
  return S_ISDIR(target.st_mode) ? TOutputKind::Folder : TOutputKind::Stream;
}

void ClearOutputPath(const std::string& path) {
  switch (ClassifyOutputPath(path)) {
    case TOutputKind::OldPicture:
    case TOutputKind::FileLink:
      ::unlink(path.c_str());
      break;
    case TOutputKind::NotAPicture:
      throw ENotAPictureError("Output file \"" + path +
                              "\" is not a picture; it is left as it is and no picture is written");
    default:
      break;
  }
}

void RefuseTerminalOutput(const std::string& path) {
  if (IsStandardStream(path) && ::isatty(STDOUT_FILENO))
    throw ETerminalOutputError(
        "Standard output is a terminal; no picture is written to it (redirect it to a file or a "
        "pipe, or "
        "name an output file)");
}

}  // namespace base
