// Judging an output path on POSIX: the path is walked name by name from
// descriptors (path_walk_posix.h), the entry at its last name is opened
// without following a link (O_PATH | O_NOFOLLOW), a link there is followed
// only as the shared-folder rule allows, and every decision is taken on fstat
// of a handle. What is then written to is that same file, opened again
// through its handle, so that swapping the entry after the look changes
// nothing. The folder of the last name is opened once and held: every later
// step works relative to it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/files/device_kinds_posix.h"
#include "base/files/path_walk_posix.h"
#include "base/output/output_target.h"
#include "base/process/standard_streams.h"

namespace base {
namespace {

int Fd(const TFileHandle& handle) {
  return static_cast<int>(handle.Get());
}

TFileHandle Duplicate(const TFileHandle& handle) {
  return TFileHandle(handle ? ::fcntl(Fd(handle), F_DUPFD_CLOEXEC, 0) : -1);
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

// The folder of the path judged last, held until the picture is in place.
struct THeldFolder {
  std::string Path;
  TWalkedPath Walked;  // Folder, FolderStat, FolderSpelled and Name only
};
THeldFolder gHeld;

// Walks path up to its last name, from the held folder when it is path's.
TWalkedPath WalkOutputPath(const std::string& path) {
  if (gHeld.Path == path && gHeld.Walked.Folder) return WalkNameAgain(gHeld.Walked, false);
  TWalkedPath walked = WalkPath(path, false);
  ReleaseOutputFolder();
  if (walked.Folder && !walked.Name.empty()) {
    gHeld.Path = path;
    gHeld.Walked.Folder = Duplicate(walked.Folder);
    gHeld.Walked.FolderStat = walked.FolderStat;
    gHeld.Walked.FolderSpelled = walked.FolderSpelled;
    gHeld.Walked.FolderName = walked.FolderName;
    gHeld.Walked.Name = walked.Name;
  }
  return walked;
}

}  // namespace

void ReleaseOutputFolder() noexcept {
  gHeld.Path.clear();
  gHeld.Walked = TWalkedPath();
}

TOutputTarget TOutputTarget::Inspect(const std::string& path) {
  TOutputTarget t;
  if (IsStandardOutput(path)) {
    t.FKind = TOutputKind::StandardOutput;
    t.FStandardFd = STDOUT_FILENO;
    return t;
  }
  if (path.empty()) return t;
  t.FPath = path;
  t.FGivenPath = path;
  const TWalkedPath walked = WalkOutputPath(path);
  t.FFolder = Duplicate(walked.Folder);
  t.FName = walked.Name;
  if (walked.Refused) {
    t.FKind = TOutputKind::RefusedLink;
    t.FRefusedLink = walked.RefusedLink;
    t.FOwner = walked.RefusedOwner;
    t.FByOtherProcess = walked.RefusedByOtherProcess;
    return t;
  }
  if (!walked.Reached()) {
    t.FError = walked.Error == ENOENT && walked.Folder ? 0 : walked.Error;
    return t;  // nothing there to judge
  }
  if (!S_ISLNK(walked.EntryStat.st_mode)) {
    t.Judge(walked, true);
    return t;
  }
  t.FThroughLink = true;
  // Another user's link in a shared folder is never followed: it is
  // replaced, as the system itself would refuse to follow it.
  if (IsLinkRefused(walked.FolderStat, walked.EntryStat.st_uid)) {
    t.FKind = TOutputKind::FileLink;
    return t;
  }
  const bool linkTrusted = IsTrustedLink(walked.FolderStat, walked.EntryStat.st_uid, false);
  const TWalkedPath reached = WalkNameAgain(walked, true);
  if (!reached.Reached()) {
    if (reached.NamesOwnDescriptor) {
      // /dev/stdout with standard output closed names a descriptor: it is
      // neither followed nor replaced, and writing to it fails.
      t.FKind = TOutputKind::Stream;
      t.FError = EBADF;
    } else {
      t.FKind = TOutputKind::FileLink;  // it dangles, or leads where no link is followed
    }
    return t;
  }
  t.Judge(reached, linkTrusted && reached.TrustedLinks);
  return t;
}

// Decides on what the walk reached; trusted says that every link on the way
// is the running user's or the system's own.
void TOutputTarget::Judge(const TWalkedPath& reached, bool trusted) {
  const struct stat& st = reached.EntryStat;
  FDevice = st.st_dev;
  FInode = st.st_ino;
  FFifo = S_ISFIFO(st.st_mode);
  FOwner = st.st_uid;
  if (S_ISDIR(st.st_mode)) {
    FKind = TOutputKind::Folder;
    return;
  }
  if (FThroughLink) {
    // A link to the run's own standard output, as /dev/stdout and
    // /proc/self/fd/1 are: the picture goes to that descriptor, unless a link
    // of another user leads there (a planted link to root's log is replaced).
    // Standard error only is never written.
    struct stat standard {};
    const bool isOutput = ::fstat(STDOUT_FILENO, &standard) == 0 && SameInode(standard, st);
    const bool isError =
        !isOutput && ::fstat(STDERR_FILENO, &standard) == 0 && SameInode(standard, st);
    if ((isOutput || isError) && !trusted) {
      FKind = TOutputKind::FileLink;
      return;
    }
    if (isOutput) {
      FStandardFd = STDOUT_FILENO;
      FKind = ::isatty(STDOUT_FILENO) ? TOutputKind::Terminal : TOutputKind::OwnStream;
      return;
    }
    if (isError) {
      FKind = ::isatty(STDERR_FILENO) ? TOutputKind::Terminal : TOutputKind::StandardError;
      return;
    }
  }
  if (S_ISREG(st.st_mode)) {
    if (FThroughLink) {
      // Whatever file a link reaches, even through /proc, is never opened.
      FKind = TOutputKind::FileLink;
      return;
    }
    // One that cannot be read is kept: nothing says it is a picture.
    TFileHandle reading(ReopenJudged(Fd(reached.Entry), Fd(reached.Folder), O_RDONLY | O_NONBLOCK));
    std::uint8_t head[kOldPictureHeadSize];
    const bool picture =
        reading && IsOldPictureHead(head, ReadHead(Fd(reading), head, sizeof head));
    if (!picture)
      FKind = TOutputKind::NotAPicture;
    else
      FKind = (st.st_mode & S_IWUSR) ? TOutputKind::OldPicture : TOutputKind::ProtectedPicture;
    return;
  }
  FMajor = major(st.st_rdev);
  FMinor = minor(st.st_rdev);
  if (S_ISBLK(st.st_mode)) {
    FKind = TOutputKind::BlockDevice;
    return;
  }
  if (S_ISCHR(st.st_mode)) {
    if (IsDiscardingDevice(FMajor, FMinor))
      FKind = TOutputKind::Stream;
    else
      FKind = IsTerminalDevice(FMajor) ? TOutputKind::Terminal : TOutputKind::OtherDevice;
  } else if (reached.OwnFd >= 0) {
    FKind = TOutputKind::Stream;  // a pipe or socket of the run's own: process substitution
  } else if (!trusted) {
    // A pipe reached through another user's link: the link is replaced.
    FKind = TOutputKind::FileLink;
    return;
  } else if (FFifo && st.st_uid != ::geteuid() && !IsStandardDescriptorFile(st)) {
    // Opening it could wait for ever for a reader that another user holds
    // back, and what reads it is theirs.
    FKind = TOutputKind::ForeignFifo;
    return;
  } else {
    FKind = TOutputKind::Stream;  // the user's own FIFO, or a socket
  }
  if (FKind == TOutputKind::Stream) {
    FHandle = Duplicate(reached.Entry);
    FHandleFolder = Duplicate(reached.Folder);
    FOwnFd = reached.OwnFd;
  }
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
    case TOutputKind::ForeignFifo:
      return "a FIFO of user " + std::to_string(FOwner);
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
  // One of the run's own descriptors is written to as it is.
  if (FOwnFd >= 0) return ::fcntl(Fd(FHandle), F_DUPFD_CLOEXEC, 0);
  // Without O_NONBLOCK a FIFO that no one reads yet is waited for, as a
  // pipe is: this is the user's own FIFO that was judged, not whatever is at
  // the path now.
  int fd = ReopenJudged(Fd(FHandle), Fd(FHandleFolder), O_WRONLY | O_NONBLOCK);
  if (fd < 0 && errno == ENXIO && FFifo)
    fd = ReopenJudged(Fd(FHandle), Fd(FHandleFolder), O_WRONLY);
  if (fd < 0) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool TOutputTarget::RemoveEntry() const {
  return FFolder && !FName.empty() && ::unlinkat(Fd(FFolder), FName.c_str(), 0) == 0;
}

TNativeHandle OpenOldPictureInPlace(const TOutputTarget& target, const std::string& /*path*/,
                                    std::string& why) {
  why.clear();
  if (target.Folder() == kNoHandle || target.Name().empty()) {
    errno = ENOENT;
    return -1;
  }
  // Judged on a handle that opens nothing, then opened through that handle:
  // a pipe or device swapped in meanwhile is never opened.
  const TFileHandle entry(::openat(static_cast<int>(target.Folder()), target.Name().c_str(),
                                   O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!entry) return -1;
  struct stat st {};
  TFileHandle file;
  std::uint8_t head[kOldPictureHeadSize];
  if (::fstat(Fd(entry), &st) != 0)
    why = "it cannot be looked at";
  else if (S_ISLNK(st.st_mode))
    why = "it is a link";
  else if (!S_ISREG(st.st_mode))
    why = "it is not a regular file";
  else if (st.st_nlink != 1)
    why = "it has more than one link";
  else if (st.st_uid != ::geteuid())
    why = "it belongs to another user";
  else if (!(st.st_mode & S_IWUSR))
    why = "it is write-protected";
  else if (!(file = TFileHandle(
                 ReopenJudged(Fd(entry), static_cast<int>(target.Folder()), O_RDWR | O_NONBLOCK))))
    why = "it cannot be opened";
  else if (!IsOldPictureHead(head, ReadHead(Fd(file), head, sizeof head)))
    why = "it is no longer an old picture";
  else if (::ftruncate(Fd(file), 0) != 0)
    why = "it cannot be emptied";
  else
    return file.Release();
  errno = EACCES;
  return -1;
}

}  // namespace base
