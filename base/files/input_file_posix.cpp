// Opening the file to read on POSIX: the path is walked and what it reaches
// judged on an O_PATH handle before anything is opened for reading; then
// only what was judged is opened, never a terminal (O_NOCTTY) and never in a
// way that waits on another user (O_NONBLOCK, cleared before reading).
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/errors/errors.h"
#include "base/files/device_kinds_posix.h"
#include "base/files/input_file.h"
#include "base/files/path_walk_posix.h"
#include "base/output/output_path.h"
#include "base/process/standard_streams.h"

namespace base {
namespace {

int Fd(const TFileHandle& handle) {
  return static_cast<int>(handle.Get());
}

std::string Numbers(const struct stat& st) {
  return " (" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)) + ")";
}

// What the walk reached, judged; raises the refusals.
TInputKind Judge(const std::string& path, const std::string& name, const TWalkedPath& walked) {
  if (walked.Refused)
    throw EUnsafePathError(RefusedLinkText(path, walked.RefusedLink, walked.RefusedOwner,
                                           walked.RefusedByOtherProcess));
  if (!walked.Reached()) {
    // Out of descriptors or memory the walk cannot tell whether the file is
    // there: opening it then fails, and says why.
    const int e = walked.Error;
    return e == EMFILE || e == ENFILE || e == ENOMEM ? TInputKind::Readable : TInputKind::Missing;
  }
  const struct stat& st = walked.EntryStat;
  const std::string is = name + " is " + (walked.ThroughLink ? "a link to " : "");
  if (S_ISDIR(st.st_mode)) return TInputKind::Folder;
  if (S_ISREG(st.st_mode) || walked.OwnFd >= 0) return TInputKind::Readable;
  if (S_ISFIFO(st.st_mode)) {
    // Another user's FIFO could hold the run for ever, or feed it what they
    // like: only the user's own is read, and only through links of theirs.
    if (!walked.TrustedLinks)
      throw EUnsafePathError(name + " is a FIFO reached through a link of user " +
                             std::to_string(walked.UntrustedOwner) + "; it is not read");
    if (st.st_uid != ::geteuid() && !IsStandardDescriptorFile(st))
      throw EUnsafePathError(is + "a FIFO of user " + std::to_string(st.st_uid) +
                             "; it is not read");
    return TInputKind::Readable;
  }
  if (S_ISCHR(st.st_mode)) {
    const unsigned major = major(st.st_rdev), minor = minor(st.st_rdev);
    if (IsDiscardingDevice(major, minor)) return TInputKind::Readable;
    if (IsTerminalDevice(major)) throw ETerminalInputError(is + "a terminal; it is not read");
    throw EDeviceInputError(is + "a character device" + Numbers(st) + "; it is not read");
  }
  if (S_ISBLK(st.st_mode))
    throw EDeviceInputError(is + "a block device" + Numbers(st) + "; it is not read");
  throw EDeviceInputError(is + "a socket; it is not read");
}

// Opens what was judged for reading, without waiting and without taking a
// terminal; -1 with errno set when it cannot be had.
int OpenJudged(const TWalkedPath& walked) {
  // One of the run's own pipes or sockets is read as it is. Its own regular
  // file is opened again, from its start, as opening /dev/stdin has always
  // done: reading it then moves no offset that the caller shares.
  if (walked.OwnFd >= 0 && !S_ISREG(walked.EntryStat.st_mode))
    return ::fcntl(Fd(walked.Entry), F_DUPFD_CLOEXEC, 0);
  int fd = ReopenJudged(Fd(walked.Entry), Fd(walked.Folder), O_RDONLY | O_NONBLOCK);
  if (fd < 0 && walked.Folder) {
    // No /proc and no privilege to open by handle: the name is opened in the
    // folder walked to, and kept only if it is still the file judged.
    fd = ::openat(Fd(walked.Folder), walked.Name.c_str(),
                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_dev != walked.EntryStat.st_dev ||
                    st.st_ino != walked.EntryStat.st_ino)) {
      ::close(fd);
      errno = EAGAIN;  // swapped meanwhile
      return -1;
    }
  }
  if (fd < 0) return -1;
  if (S_ISFIFO(walked.EntryStat.st_mode)) {
    // Opened without waiting, a FIFO whose writer has not come yet would read
    // as empty: wait for the writer's first bytes, or its end.
    struct pollfd wait {};
    wait.fd = fd;
    wait.events = POLLIN;
    while (::poll(&wait, 1, -1) < 0 && errno == EINTR) {
    }
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace

TInputKind JudgeInputPath(const std::string& path, const std::string& name) {
  if (IsStandardStream(path)) return TInputKind::Readable;
  return Judge(path, name, WalkPath(path, true));
}

TInputFile::TInputFile(const std::string& path, std::string name)
    : FPath(path), FName(std::move(name)) {
  if (IsStandardStream(path)) {
    FFile = TFileHandle(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
    if (!FFile) Raise(errno, "open");
    return;
  }
  const TWalkedPath walked = WalkPath(path, true);
  // FName begins with a small letter; the refusals begin a sentence.
  std::string sentence = FName;
  if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z')
    sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
  switch (Judge(path, sentence, walked)) {
    case TInputKind::Missing:
      Raise(walked.Error ? walked.Error : ENOENT, "open");
    case TInputKind::Folder:
      Raise(EISDIR, "open");
    case TInputKind::Readable:
      break;
  }
  FFile = TFileHandle(OpenJudged(walked));
  if (!FFile) Raise(errno, "open");
}

std::size_t TInputFile::Fill(std::uint8_t* buffer, std::size_t size, int& failed) {
  const int fd = static_cast<int>(FFile.Get());
  std::size_t got = 0;
  failed = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failed = errno;
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

void TInputFile::Close() {
  if (::close(static_cast<int>(FFile.Release())) != 0) Raise(errno, "close");
}

}  // namespace base
