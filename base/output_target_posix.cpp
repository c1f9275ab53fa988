// Judging an output path on POSIX: the entry is opened without following a
// link (O_PATH | O_NOFOLLOW), a link is followed only to a handle (O_PATH),
// and every decision is taken on fstat of a handle. What is then written to
// is that same file, reopened through /proc/self/fd, so that swapping the
// entry after the look changes nothing.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/output_path.h"
#include "base/output_target.h"
#include "base/text.h"

namespace base {
namespace {

int Fd(const TFileHandle& handle) {
  return static_cast<int>(handle.Get());
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsInode(const struct stat& st, std::uint64_t device, std::uint64_t inode) {
  return st.st_dev == device && st.st_ino == inode;
}

// The memory device's null (1:3), zero (1:5) and full (1:7) take any bytes and
// keep none of them.
bool IsDiscardingDevice(unsigned major, unsigned minor) {
  return major == 1 && (minor == 3 || minor == 5 || minor == 7);
}

// Terminal drivers by their major numbers: the virtual consoles and serial
// lines, /dev/tty and the console, the old and the new pseudo-terminals, and
// USB serial lines. Only the message depends on it: every character device
// that does not discard is refused.
bool IsTerminalDevice(unsigned major) {
  return (major >= 2 && major <= 5) || (major >= 136 && major <= 143) || major == 188;
}

// Opens again the file that handle (an O_PATH handle, or any descriptor)
// stands for, with flags. Without /proc, the path is opened and must turn out
// to be the same file as judged; a different one is closed unused.
int Reopen(int handle, const std::string& path, bool followLink, std::uint64_t device,
           std::uint64_t inode, int flags) {
  flags |= O_CLOEXEC | O_NOCTTY;
  const std::string self = "/proc/self/fd/" + std::to_string(handle);
  int fd = ::open(self.c_str(), flags);
  if (fd >= 0 || ::access("/proc/self/fd", F_OK) == 0) return fd;
  fd = ::open(path.c_str(), flags | (followLink ? 0 : O_NOFOLLOW));
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !IsInode(st, device, inode)) {
    ::close(fd);
    errno = EAGAIN;  // the entry was swapped meanwhile
    return -1;
  }
  return fd;
}

// Reads up to size bytes from the start of fd.
std::size_t ReadHead(int fd, std::uint8_t* head, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, head + got, size - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// Follows the chain of links from path by their texts; true when one of them
// leads into a process's open descriptors. Used only for a link that reaches
// nothing: such a link (/dev/stdout with standard output closed) names a
// descriptor, and is neither followed nor replaced.
bool LinksToDescriptor(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return false;
    std::string target(buffer, static_cast<std::size_t>(n));
    if (target[0] != '/') target = FolderOf(path) + "/" + target;
    if (target.rfind("/proc/", 0) == 0 || target.rfind("/dev/fd/", 0) == 0) return true;
    path = target;
  }
  return false;
}

}  // namespace

TOutputTarget TOutputTarget::Inspect(const std::string& path) {
  TOutputTarget t;
  if (IsStandardOutput(path)) {
    t.FKind = TOutputKind::StandardOutput;
    t.FStandardFd = STDOUT_FILENO;
    return t;
  }
  if (path.empty()) return t;
  TFileHandle entry(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!entry || ::fstat(Fd(entry), &st) != 0) return t;  // nothing there to judge
  if (S_ISLNK(st.st_mode)) {
    t.FThroughLink = true;
    entry = TFileHandle(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (!entry || ::fstat(Fd(entry), &st) != 0) {
      t.FError = errno;
      t.FKind = LinksToDescriptor(path) ? TOutputKind::Stream : TOutputKind::FileLink;
      return t;
    }
  }
  t.FPath = path;
  t.FDevice = st.st_dev;
  t.FInode = st.st_ino;
  t.FFifo = S_ISFIFO(st.st_mode);
  if (S_ISDIR(st.st_mode)) {
    t.FKind = TOutputKind::Folder;
    return t;
  }
  if (t.FThroughLink) {
    // A link to the run's own standard output (or error), as /dev/stdout
    // and /proc/self/fd/1 are: the picture goes to that descriptor.
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
      struct stat standard {};
      if (::fstat(fd, &standard) == 0 && SameInode(standard, st)) {
        t.FStandardFd = fd;
        t.FKind = ::isatty(fd) ? TOutputKind::Terminal : TOutputKind::OwnStream;
        return t;
      }
    }
  }
  if (S_ISREG(st.st_mode)) {
    if (t.FThroughLink) {
      // Whatever file a link reaches, even through /proc, is never opened.
      t.FKind = TOutputKind::FileLink;
      return t;
    }
    // One that cannot be read is kept: nothing says it is a picture.
    TFileHandle reading(
        Reopen(Fd(entry), path, false, st.st_dev, st.st_ino, O_RDONLY | O_NONBLOCK));
    std::uint8_t head[kOldPictureHeadSize];
    const bool picture =
        reading && IsOldPictureHead(head, ReadHead(Fd(reading), head, sizeof head));
    if (!picture)
      t.FKind = TOutputKind::NotAPicture;
    else
      t.FKind = (st.st_mode & S_IWUSR) ? TOutputKind::OldPicture : TOutputKind::ProtectedPicture;
    return t;
  }
  t.FMajor = major(st.st_rdev);
  t.FMinor = minor(st.st_rdev);
  if (S_ISBLK(st.st_mode)) {
    t.FKind = TOutputKind::BlockDevice;
  } else if (S_ISCHR(st.st_mode)) {
    if (IsDiscardingDevice(t.FMajor, t.FMinor))
      t.FKind = TOutputKind::Stream;
    else
      t.FKind = IsTerminalDevice(t.FMajor) ? TOutputKind::Terminal : TOutputKind::OtherDevice;
  } else {
    t.FKind = TOutputKind::Stream;  // a pipe or a socket
  }
  if (t.FKind == TOutputKind::Stream) t.FHandle = std::move(entry);
  return t;
}

std::string TOutputTarget::What() const {
  const std::string numbers = " (" + std::to_string(FMajor) + ":" + std::to_string(FMinor) + ")";
  switch (FKind) {
    case TOutputKind::Terminal:
      return "a terminal";
    case TOutputKind::BlockDevice:
      return "a block device" + numbers;
    case TOutputKind::OtherDevice:
      return "a character device" + numbers;
    default:
      return "a file";
  }
}

TNativeHandle TOutputTarget::OpenForWriting() const {
  if (FStandardFd >= 0) return ::fcntl(FStandardFd, F_DUPFD_CLOEXEC, 0);
  if (!FHandle) {
    errno = FError ? FError : ENOENT;
    return -1;
  }
  // Without O_NONBLOCK a pipe that no one reads yet is waited for, as a
  // pipe is: this is the pipe that was judged, not whatever is at the path now.
  int fd = Reopen(Fd(FHandle), FPath, FThroughLink, FDevice, FInode, O_WRONLY | O_NONBLOCK);
  if (fd < 0 && errno == ENXIO && FFifo)
    fd = Reopen(Fd(FHandle), FPath, FThroughLink, FDevice, FInode, O_WRONLY);
  if (fd < 0) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

TNativeHandle OpenOldPictureInPlace(const std::string& path, std::string& why) {
  // O_NONBLOCK: a pipe swapped in meanwhile is opened at once, not waited for.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = errno == ELOOP ? "it is a link" : "";
    return -1;
  }
  struct stat st {};
  std::uint8_t head[kOldPictureHeadSize];
  if (::fstat(fd, &st) != 0)
    why = "it cannot be looked at";
  else if (!S_ISREG(st.st_mode))
    why = "it is not a regular file";
  else if (st.st_nlink != 1)
    why = "it has more than one link";
  else if (st.st_uid != ::geteuid())
    why = "it belongs to another user";
  else if (!(st.st_mode & S_IWUSR))
    why = "it is write-protected";
  else if (!IsOldPictureHead(head, ReadHead(fd, head, sizeof head)))
    why = "it is no longer an old picture";
  else if (::ftruncate(fd, 0) != 0)
    why = "it cannot be emptied";
  else
    return fd;
  ::close(fd);
  errno = EACCES;
  return -1;
}

}  // namespace base
