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
#include <utility>

#include "base/files/device_kinds_posix.h"
#include "base/files/judged_input_posix.h"
#include "base/files/path_walk_posix.h"
#include "base/files/posix_fd.h"
#include "base/output/output_target.h"
#include "base/process/close_in_background.h"
#include "base/process/handle_result.h"
#include "base/process/standard_streams.h"

namespace base {

// What a target holds on POSIX beside what every system does.
struct TOutputTarget::TNative {
  // Decides t's kind on what a walk of its path reached; trusted says that
  // every link on the way is the running user's or the system's own.
  static void Judge(TOutputTarget& t, const TWalkedPath& reached, bool trusted);
  // Decides t's kind on the entry at the last name, which walked reached
  // without following a link there.
  static void JudgeLastName(TOutputTarget& t, const TWalkedPath& walked);

  // The walk of the path up to its last name: Folder, FolderStat,
  // FolderSpelled, FolderName and Name; every later step starts from it.
  TWalkedPath Held;
  // Stream: the folder that holds the file FHandle stands for.
  TFileHandle HandleFolder;
  // What the test against the map compares: the entry at the last name when
  // it is a link that is replaced, else what the walk reached.
  bool HasIdentity = false;
  struct stat Identity {};
  bool Fifo = false;
  int OwnFd = -1;                 // Stream: FHandle duplicates this process's descriptor
  unsigned Major = 0, Minor = 0;  // the device's numbers
};

namespace {

TFileHandle Duplicate(const TFileHandle& handle) {
  return TFileHandle(handle ? ::fcntl(Fd(handle), F_DUPFD_CLOEXEC, 0) : -1);
}

// Reads up to size bytes from the start of fd.
std::size_t ReadHead(int fd, std::uint8_t* head, std::size_t size) {
  int failed = 0;
  return ReadEveryByte(fd, head, size, failed, 0);
}

// The folder part of walked, for the target to hold.
void HoldFolder(TWalkedPath& held, const TWalkedPath& walked) {
  held.Folder = Duplicate(walked.Folder);
  held.FolderStat = walked.FolderStat;
  held.FolderSpelled = walked.FolderSpelled;
  held.FolderName = walked.FolderName;
  held.Name = walked.Name;
}

}  // namespace

TOutputTarget::TOutputTarget() : FNative(std::make_unique<TNative>()) {}
TOutputTarget::~TOutputTarget() = default;
TOutputTarget::TOutputTarget(TOutputTarget&& other) noexcept = default;
TOutputTarget& TOutputTarget::operator=(TOutputTarget&& other) noexcept = default;

TNativeHandle TOutputTarget::Folder() const {
  return FNative->Held.Folder.Get();
}

// Decides on what the walk reached; trusted says that every link on the way
// is the running user's or the system's own.
TOutputTarget TOutputTarget::Inspect(const std::string& path) {
  TOutputTarget t;
  t.FGivenPath = path;
  if (IsStandardOutput(path)) {
    t.FKind = TOutputKind::StandardOutput;
    t.FStandardFd = STDOUT_FILENO;
    return t;
  }
  if (path.empty()) return t;
  TNative::JudgeLastName(t, WalkPath(path, false));
  return t;
}

TOutputTarget TOutputTarget::InspectAgain(const TOutputTarget& earlier) {
  if (earlier.FKind == TOutputKind::StandardOutput || earlier.FGivenPath.empty())
    return Inspect(earlier.FGivenPath);  // nothing there is walked
  TOutputTarget t;
  t.FGivenPath = earlier.FGivenPath;
  if (earlier.Folder() == kNoHandle || earlier.FName.empty()) {
    // The walk reached no folder to create in (a folder of the path is
    // missing, or refused), or the path names a folder itself: that stands,
    // and the path is not walked again.
    const bool stands =
        earlier.FKind == TOutputKind::RefusedLink || earlier.FKind == TOutputKind::Folder;
    t.FKind = stands ? earlier.FKind : TOutputKind::Nothing;
    t.FError = earlier.FError ? earlier.FError : (stands ? 0 : ENOENT);
    t.FRefusedLink = earlier.FRefusedLink;
    t.FOwner = earlier.FOwner;
    t.FByOtherProcess = earlier.FByOtherProcess;
    return t;
  }
  TNative::JudgeLastName(t, WalkNameAgain(earlier.FNative->Held, false));
  return t;
}

void TOutputTarget::TNative::JudgeLastName(TOutputTarget& t, const TWalkedPath& walked) {
  TNative& native = *t.FNative;
  HoldFolder(native.Held, walked);
  t.FName = walked.Name;
  if (walked.Refused) {
    t.FKind = TOutputKind::RefusedLink;
    t.FRefusedLink = walked.RefusedLink;
    t.FOwner = walked.RefusedOwner;
    t.FByOtherProcess = walked.RefusedByOtherProcess;
    return;
  }
  if (!walked.Reached()) {
    t.FError = walked.Error == ENOENT && walked.Folder ? 0 : walked.Error;
    return;  // nothing there to judge
  }
  if (!S_ISLNK(walked.EntryStat.st_mode)) {
    Judge(t, walked, true);
    return;
  }
  t.FThroughLink = true;
  // A link that is replaced is compared with the map as itself: it is never
  // followed to decide anything.
  native.HasIdentity = true;
  native.Identity = walked.EntryStat;
  // Another user's link in a shared folder is never followed: it is
  // replaced, as the system itself would refuse to follow it.
  if (IsLinkRefused(walked.FolderStat, walked.EntryStat.st_uid)) {
    t.FKind = TOutputKind::FileLink;
    return;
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
    return;
  }
  Judge(t, reached, linkTrusted && reached.TrustedLinks);
  if (t.FKind != TOutputKind::FileLink) native.Identity = reached.EntryStat;
}

void TOutputTarget::TNative::Judge(TOutputTarget& t, const TWalkedPath& reached, bool trusted) {
  TNative& native = *t.FNative;
  const struct stat& st = reached.EntryStat;
  native.HasIdentity = true;
  if (!t.FThroughLink) native.Identity = st;
  native.Fifo = S_ISFIFO(st.st_mode);
  t.FOwner = st.st_uid;
  if (S_ISDIR(st.st_mode)) {
    t.FKind = TOutputKind::Folder;
    return;
  }
  if (t.FThroughLink) {
    // A link to the run's own standard output, as /dev/stdout and
    // /proc/self/fd/1 are: the picture goes to that descriptor, unless a link
    // of another user leads there (a planted link to root's log is replaced).
    // Standard error only is never written.
    struct stat standard {};
    const bool isOutput = ::fstat(STDOUT_FILENO, &standard) == 0 && SameInode(standard, st);
    const bool isError =
        !isOutput && ::fstat(STDERR_FILENO, &standard) == 0 && SameInode(standard, st);
    if ((isOutput || isError) && !trusted) {
      t.FKind = TOutputKind::FileLink;
      return;
    }
    if (isOutput) {
      t.FStandardFd = STDOUT_FILENO;
      t.FKind = ::isatty(STDOUT_FILENO) ? TOutputKind::Terminal : TOutputKind::OwnStream;
      return;
    }
    if (isError) {
      t.FKind = ::isatty(STDERR_FILENO) ? TOutputKind::Terminal : TOutputKind::StandardError;
      return;
    }
  }
  if (S_ISREG(st.st_mode)) {
    if (t.FThroughLink) {
      // Whatever file a link reaches, even through /proc, is never opened.
      t.FKind = TOutputKind::FileLink;
      return;
    }
    // One that cannot be read is kept: nothing says it is a picture.
    const TResult<TFileHandle> reading =
        ReopenJudged(Fd(reached.Entry), Fd(reached.Folder), O_RDONLY | O_NONBLOCK);
    std::uint8_t head[kOldPictureHeadSize];
    const bool picture =
        reading.Ok() && IsOldPictureHead(head, ReadHead(Fd(reading.Value), head, sizeof head));
    if (!picture)
      t.FKind = TOutputKind::NotAPicture;
    else
      t.FKind = (st.st_mode & S_IWUSR) ? TOutputKind::OldPicture : TOutputKind::ProtectedPicture;
    return;
  }
  native.Major = major(st.st_rdev);
  native.Minor = minor(st.st_rdev);
  if (S_ISBLK(st.st_mode)) {
    t.FKind = TOutputKind::BlockDevice;
    return;
  }
  if (S_ISCHR(st.st_mode)) {
    if (IsDiscardingDevice(native.Major, native.Minor))
      t.FKind = TOutputKind::Stream;
    else
      t.FKind = IsTerminalDevice(native.Major) ? TOutputKind::Terminal : TOutputKind::OtherDevice;
  } else if (reached.OwnFd >= 0) {
    t.FKind = TOutputKind::Stream;  // a pipe or socket of the run's own: process substitution
  } else if (!trusted) {
    // A pipe reached through another user's link: the link is replaced.
    t.FKind = TOutputKind::FileLink;
    return;
  } else if (native.Fifo && st.st_uid != ::geteuid() && !IsStandardDescriptorFile(st)) {
    // Opening it could wait for ever for a reader that another user holds
    // back, and what reads it is theirs.
    t.FKind = TOutputKind::ForeignFifo;
    return;
  } else if (native.Fifo && st.st_nlink > 1 && OthersMayWriteIn(reached.FolderStat)) {
    // Even the user's own FIFO may be a link that another user made here,
    // to a FIFO whose reader is not this run's.
    t.FKind = TOutputKind::LinkedFifo;
    t.FLinkCount = static_cast<unsigned long long>(st.st_nlink);
    return;
  } else {
    t.FKind = TOutputKind::Stream;  // the user's own FIFO, or a socket
  }
  if (t.FKind == TOutputKind::Stream) {
    t.FHandle = Duplicate(reached.Entry);
    native.HandleFolder = Duplicate(reached.Folder);
    native.OwnFd = reached.OwnFd;
  }
}

bool TOutputTarget::IsFileOf(const TJudgedInput& input) const {
  const TWalkedPath& map = input.Native().Walked;
  return FNative->HasIdentity && map.Reached() && SameInode(FNative->Identity, map.EntryStat);
}

std::string TOutputTarget::What() const {
  const std::string numbers =
      " (" + std::to_string(FNative->Major) + ":" + std::to_string(FNative->Minor) + ")";
  switch (FKind) {
    case TOutputKind::Terminal:
      return "a terminal";
    case TOutputKind::BlockDevice:
      return "a block device" + numbers;
    case TOutputKind::OtherDevice:
      return "a character device" + numbers;
    case TOutputKind::ForeignFifo:
      return "a FIFO of user " + std::to_string(FOwner);
    case TOutputKind::LinkedFifo:
      return "a FIFO with " + std::to_string(FLinkCount) +
             " links in a folder that other users may write to";
    default:
      return "a file";
  }
}

TResult<TFileHandle> TOutputTarget::OpenForWriting() const {
  if (FStandardFd >= 0) return Duplicated(FStandardFd);
  if (!FHandle) return TResult<TFileHandle>::Failure(FError ? FError : ENOENT);
  // One of the run's own descriptors is written to as it is.
  if (FNative->OwnFd >= 0) return Duplicated(Fd(FHandle));
  // Without O_NONBLOCK a FIFO that no one reads yet is waited for, as a
  // pipe is: this is the user's own FIFO that was judged, not whatever is at
  // the path now.
  const int folder = Fd(FNative->HandleFolder);
  TResult<TFileHandle> opened = ReopenJudged(Fd(FHandle), folder, O_WRONLY | O_NONBLOCK);
  if (!opened.Ok() && opened.Error == ENXIO && FNative->Fifo)
    opened = ReopenJudged(Fd(FHandle), folder, O_WRONLY);
  if (opened.Ok()) ClearNonBlocking(Fd(opened.Value));
  return opened;
}

namespace {

// Whether the last close of the file at handle, removed, frees enough
// pages to be worth a thread of its own: a megabyte or more.
bool TakesLongToFree(int handle) {
  constexpr off_t kLongToFree = off_t{1} << 20;
  struct stat st;
  return ::fstat(handle, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= kLongToFree;
}

}  // namespace

bool TOutputTarget::RemoveEntry() const {
  const int folder = Fd(FNative->Held.Folder);
  if (folder < 0 || FName.empty()) return false;
  // Held open across the removal, whatever is at the name now: the name goes
  // at once, and freeing the old file's pages, which takes about a
  // millisecond for the largest picture, waits for the handle's last close,
  // made on a thread of its own while the run reads the map and draws. A
  // small file is freed here: starting that thread would cost more.
  TFileHandle entry(::openat(folder, FName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  const bool removed = ::unlinkat(folder, FName.c_str(), 0) == 0;
  if (removed && entry && TakesLongToFree(Fd(entry))) CloseInBackground(std::move(entry));
  return removed;
}

namespace {

// Why the file at entry, an O_PATH handle in folder, may not be rewritten in
// place; empty when it may, and file then holds it open for writing.
std::string WhyNotInPlace(const TFileHandle& entry, int folder, TFileHandle& file) {
  struct stat st {};
  if (::fstat(Fd(entry), &st) != 0) return "it cannot be looked at";
  if (S_ISLNK(st.st_mode)) return "it is a link";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  if (st.st_nlink != 1) return "it has more than one link";
  if (st.st_uid != ::geteuid()) return "it belongs to another user";
  if (!(st.st_mode & S_IWUSR)) return "it is write-protected";
  TResult<TFileHandle> opened = ReopenJudged(Fd(entry), folder, O_RDWR | O_NONBLOCK);
  if (!opened.Ok()) return "it cannot be opened";
  std::uint8_t head[kOldPictureHeadSize];
  if (!IsOldPictureHead(head, ReadHead(Fd(opened.Value), head, sizeof head)))
    return "it is no longer an old picture";
  if (::ftruncate(Fd(opened.Value), 0) != 0) return "it cannot be emptied";
  file = std::move(opened.Value);
  return std::string();
}

}  // namespace

TResult<TFileHandle> OpenOldPictureInPlace(const TOutputTarget& target) {
  if (target.Folder() == kNoHandle || target.Name().empty())
    return TResult<TFileHandle>::Failure(ENOENT);
  // Judged on a handle that opens nothing, then opened through that handle:
  // a pipe or device swapped in meanwhile is never opened.
  const int folder = Fd(target.Folder());
  const TResult<TFileHandle> entry =
      HandleOrLastError(::openat(folder, target.Name().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!entry.Ok()) return TResult<TFileHandle>::FailureOf(entry);
  TFileHandle file;
  std::string why = WhyNotInPlace(entry.Value, folder, file);
  if (!why.empty()) return TResult<TFileHandle>::Failure(EACCES, std::move(why));
  return TResult<TFileHandle>::Success(std::move(file));
}

}  // namespace base
