// WalkPath: a path walked name by name from descriptors, with the rule for
// links in shared folders checked at each link before it is followed.
#include "base/files/path_walk_posix.h"

#include "base/errors/result.h"
#include "base/files/posix_fd.h"
#include "base/process/handle_result.h"
#include "base/process/standard_descriptors.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace base {
namespace {

// The kernel's own limit of links in one lookup.
constexpr int kMaxLinks = 40;
// f_type of the process file system (/proc).
constexpr long kProcMagic = 0x9fa0;

bool gNoProc = false;

bool IsOnProc(int fd) {
  struct statfs fs {};
  return ::fstatfs(fd, &fs) == 0 && static_cast<long>(fs.f_type) == kProcMagic;
}

bool IsNumber(const std::string& text) {
  if (text.empty() || text.size() > 9) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string Join(const std::string& folder, const std::string& name) {
  std::string joined = folder;
  if (!joined.empty() && joined.back() != '/') joined.push_back('/');
  joined.append(name);
  return joined;
}

// The names of text, last first, as the walk takes them from the back. A
// trailing slash asks for a folder: it becomes a last name ".".
void PushNames(const std::string& text, std::vector<std::string>& pending) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('/', at);
    const std::size_t stop = end == std::string::npos ? text.size() : end;
    if (stop > at) names.push_back(text.substr(at, stop - at));
    at = stop + 1;
  }
  if (!names.empty() && text.back() == '/') names.push_back(".");
  for (auto it = names.rbegin(); it != names.rend(); ++it) pending.push_back(std::move(*it));
}

// A handle the walk opened, and what fstat said of it.
struct TLooked {
  TFileHandle Handle;
  struct stat Stat {};
};

// name opened in folder as an O_PATH handle, and looked at; or the errno of
// the call that failed.
TResult<TLooked> OpenAndLook(int folder, const char* name, int extra = 0) {
  TLooked looked;
  looked.Handle = TFileHandle(::openat(folder, name, O_PATH | O_CLOEXEC | extra));
  if (!looked.Handle || ::fstat(Fd(looked.Handle), &looked.Stat) != 0)
    return TResult<TLooked>::Failure(errno);
  return TResult<TLooked>::Success(std::move(looked));
}

// /proc/self/fd and /proc/thread-self/fd: this process's descriptors.
bool IsOwnDescriptorFolder(const struct stat& folder) {
  for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
    struct stat st {};
    if (::stat(own, &st) == 0 && SameInode(st, folder)) return true;
  }
  return false;
}

// The text of the link that link (an O_PATH handle) stands for.
TResult<std::string> ReadLinkText(int link) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlinkat(link, "", buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer)
    return TResult<std::string>::Failure(errno ? errno : ENOENT);
  return TResult<std::string>::Success(std::string(buffer, static_cast<std::size_t>(n)));
}

// Every step returns whether the walk goes on. One that fails gives the
// system's error; a refused link stops it too, recorded in the walk's own
// fields (Refused and the rest), and its error is then not the walk's.
class TWalker {
 public:
  TWalker(TWalkedPath& out, bool followLast) : FOut(out), FFollowLast(followLast) {}

  TStatus StartAt(const std::string& path) {
    const bool absolute = !path.empty() && path[0] == '/';
    const TStatus entered = EnterRoot(absolute);
    if (entered.Ok()) PushNames(path, FPending);
    return entered;
  }

  TStatus StartIn(const TWalkedPath& from) {
    TResult<TFileHandle> folder = Duplicated(Fd(from.Folder));
    if (!folder.Ok()) return TStatus::FailureOf(folder);
    FFolder = std::move(folder.Value);
    FFolderStat = from.FolderStat;
    FFolderSpelled = from.FolderSpelled;
    FFolderOnProc = IsOnProc(Fd(FFolder));
    FFolderName = from.FolderName;
    FPending.push_back(from.Name);
    return TStatus::Success();
  }

  TStatus Run() {
    if (FPending.empty()) return ReachFolderItself();
    while (!FPending.empty()) {
      std::string name = std::move(FPending.back());
      FPending.pop_back();
      const TStatus stepped = Step(name, FPending.empty());
      if (!stepped.Ok()) return stepped;
    }
    return TStatus::Success();
  }

 private:
  TStatus EnterRoot(bool root) {
    TResult<TLooked> start = OpenAndLook(AT_FDCWD, root ? "/" : ".", O_DIRECTORY);
    if (!start.Ok()) return TStatus::FailureOf(start);
    FFolder = std::move(start.Value.Handle);
    FFolderStat = start.Value.Stat;
    FFolderSpelled.clear();
    if (root) FFolderSpelled.push_back('/');
    FFolderName.clear();
    FFolderOnProc = IsOnProc(Fd(FFolder));
    return TStatus::Success();
  }

  TStatus EnterFolder(TFileHandle folder, const struct stat& st, const std::string& name) {
    FFolder = std::move(folder);
    FFolderStat = st;
    FFolderSpelled = Join(FFolderSpelled, name);
    FFolderName = name;
    FFolderOnProc = IsOnProc(Fd(FFolder));
    return TStatus::Success();
  }

  // The path ends at the folder reached ("/", ".", "..", or a trailing slash).
  TStatus ReachFolderItself() {
    TResult<TLooked> itself = OpenAndLook(Fd(FFolder), ".");
    if (!itself.Ok()) return TStatus::FailureOf(itself);
    FOut.Entry = std::move(itself.Value.Handle);
    FOut.EntryStat = itself.Value.Stat;
    FOut.FolderSpelled = FFolderSpelled;
    FOut.Spelled = FFolderSpelled.empty() ? "." : FFolderSpelled;
    FOut.FolderStat = FFolderStat;
    FOut.FolderName = FFolderName;
    FOut.Folder = std::move(FFolder);
    return TStatus::Success();
  }

  // Where the walk ends: the folder it is in holds name.
  void Reach(const std::string& name, TFileHandle entry, const struct stat& st) {
    FOut.Spelled = Join(FFolderSpelled, name);
    FOut.FolderSpelled = FFolderSpelled;
    FOut.FolderName = FFolderName;
    FOut.FolderStat = FFolderStat;
    FOut.Name = name;
    FOut.Folder = std::move(FFolder);
    FOut.Entry = std::move(entry);
    FOut.EntryStat = st;
  }

  TStatus Step(const std::string& name, bool last) {
    if (name == "." || name == "..") return StepInPlace(name, last);
    TResult<TLooked> entry = OpenAndLook(Fd(FFolder), name.c_str(), O_NOFOLLOW);
    if (!entry.Ok()) {
      if (last) {
        // Nothing at the last name: the folder is still what the caller
        // creates in.
        Reach(name, TFileHandle(), {});
        FOut.NamesOwnDescriptor = FFolderOnProc && IsNumber(name) && FFolderName == "fd" &&
                                  IsOwnDescriptorFolder(FFolderStat);
      }
      return TStatus::FailureOf(entry);
    }
    const struct stat st = entry.Value.Stat;
    if (S_ISLNK(st.st_mode) && (!last || FFollowLast))
      return FollowLink(name, std::move(entry.Value.Handle), st, last);
    if (last) {
      Reach(name, std::move(entry.Value.Handle), st);
      return TStatus::Success();
    }
    if (!S_ISDIR(st.st_mode)) return TStatus::Failure(ENOTDIR);
    return EnterFolder(std::move(entry.Value.Handle), st, name);
  }

  // "." stays in the folder, ".." goes up from it.
  TStatus StepInPlace(const std::string& name, bool last) {
    if (name == "..") {
      TResult<TLooked> parent = OpenAndLook(Fd(FFolder), "..", O_DIRECTORY);
      if (!parent.Ok()) return TStatus::FailureOf(parent);
      EnterFolder(std::move(parent.Value.Handle), parent.Value.Stat, name);
    }
    return last ? ReachFolderItself() : TStatus::Success();
  }

  TStatus Refuse(const std::string& name, uid_t owner, bool otherProcess) {
    FOut.Refused = true;
    FOut.RefusedLink = Join(FFolderSpelled, name);
    FOut.RefusedOwner = owner;
    FOut.RefusedByOtherProcess = otherProcess;
    return TStatus::Failure(EACCES, "the link is refused");
  }

  TStatus FollowLink(const std::string& name, TFileHandle link, const struct stat& st, bool last) {
    FOut.ThroughLink = true;
    if (FFolderOnProc && IsNumber(name) && FFolderName == "fd") {
      // A descriptor's link: never followed by its text.
      if (!IsOwnDescriptorFolder(FFolderStat)) return Refuse(name, st.st_uid, true);
      return TakeOwnDescriptor(name, last);
    }
    if (IsLinkRefused(FFolderStat, st.st_uid)) return Refuse(name, st.st_uid, false);
    if (!IsTrustedLink(FFolderStat, st.st_uid, FFolderOnProc) && FOut.TrustedLinks) {
      FOut.TrustedLinks = false;
      FOut.UntrustedOwner = st.st_uid;
    }
    if (++FLinks > kMaxLinks) return TStatus::Failure(ELOOP);
    const TResult<std::string> text = ReadLinkText(Fd(link));
    if (!text.Ok()) return TStatus::FailureOf(text);
    if (text.Value[0] == '/') {
      const TStatus entered = EnterRoot(true);
      if (!entered.Ok()) return entered;
    }
    PushNames(text.Value, FPending);
    if (FPending.empty()) return ReachFolderItself();  // a link to "/"
    return TStatus::Success();
  }

  // Descriptor N of this process: a duplicate of it is what the walk reaches.
  TStatus TakeOwnDescriptor(const std::string& name, bool last) {
    const int number = std::stoi(name);
    TFileHandle own(::fcntl(number, F_DUPFD_CLOEXEC, 0));
    struct stat st {};
    if (!own || ::fstat(Fd(own), &st) != 0) {
      if (last) {
        Reach(name, TFileHandle(), st);
        FOut.NamesOwnDescriptor = true;
      }
      return TStatus::Failure(ENOENT);
    }
    if (!last) {
      if (!S_ISDIR(st.st_mode)) return TStatus::Failure(ENOTDIR);
      return EnterFolder(std::move(own), st, name);
    }
    Reach(name, std::move(own), st);
    FOut.OwnFd = number;
    return TStatus::Success();
  }

  TWalkedPath& FOut;
  const bool FFollowLast;
  std::vector<std::string> FPending;
  TFileHandle FFolder;
  struct stat FFolderStat {};
  std::string FFolderSpelled;
  std::string FFolderName;  // the name the folder was entered by
  bool FFolderOnProc = false;
  int FLinks = 0;
};

// What the walk gives back of how it ended: the error of the step that
// failed, none for a refused link (its own fields tell it).
void Record(TWalkedPath& out, const TStatus& walked) {
  if (!walked.Ok() && !out.Refused) out.Error = walked.Error;
}

}  // namespace

bool IsLinkRefused(const struct stat& folderStat, uid_t linkOwner) {
  const bool shared = (folderStat.st_mode & S_ISVTX) && (folderStat.st_mode & S_IWOTH);
  return shared && linkOwner != ::geteuid() && linkOwner != folderStat.st_uid;
}

bool OthersMayWriteIn(const struct stat& folderStat) {
  return folderStat.st_uid != ::geteuid() || (folderStat.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool IsTrustedLink(const struct stat& folderStat, uid_t linkOwner, bool onProc) {
  if (onProc || linkOwner == ::geteuid()) return true;
  return linkOwner == 0 && folderStat.st_uid == 0 && !(folderStat.st_mode & (S_IWGRP | S_IWOTH));
}

bool IsStandardDescriptorFile(const struct stat& st) {
  const TStandardStream streams[] = {TStandardStream::Input, TStandardStream::Output,
                                     TStandardStream::Error};
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    // One that was closed at start-up holds the null device the run opened
    // itself, never a file of the caller's.
    if (WasClosedAtStart(streams[fd])) continue;
    struct stat standard {};
    if (::fstat(fd, &standard) == 0 && SameInode(standard, st)) return true;
  }
  return false;
}

TWalkedPath WalkPath(const std::string& path, bool followLast) {
  TWalkedPath out;
  if (path.empty()) {
    out.Error = ENOENT;
    return out;
  }
  // A path the system would not take as a whole is not taken by names either.
  if (path.size() >= PATH_MAX) {
    out.Error = ENAMETOOLONG;
    return out;
  }
  TWalker walker(out, followLast);
  TStatus walked = walker.StartAt(path);
  if (walked.Ok()) walked = walker.Run();
  Record(out, walked);
  return out;
}

TWalkedPath WalkNameAgain(const TWalkedPath& walked, bool followLast) {
  TWalkedPath out;
  TWalker walker(out, followLast);
  TStatus again = walker.StartIn(walked);
  if (again.Ok()) again = walker.Run();
  Record(out, again);
  return out;
}

TResult<TFileHandle> ReopenJudged(int handle, int folder, int flags) {
  flags |= O_CLOEXEC | O_NOCTTY;
  if (!gNoProc) {
    const std::string self = "/proc/self/fd/" + std::to_string(handle);
    TResult<TFileHandle> reopened = HandleOrLastError(::open(self.c_str(), flags));
    if (reopened.Ok() || ::access("/proc/self/fd", F_OK) == 0) return reopened;
  }
  // No /proc: the file's handle names the inode itself.
  alignas(struct file_handle) unsigned char bytes[sizeof(struct file_handle) + MAX_HANDLE_SZ] = {};
  auto* id = reinterpret_cast<struct file_handle*>(bytes);
  id->handle_bytes = MAX_HANDLE_SZ;
  int mount = 0;
  if (::name_to_handle_at(handle, "", id, &mount, AT_EMPTY_PATH) != 0)
    return TResult<TFileHandle>::Failure(errno);
  // The file system is named by an open folder on it (an O_PATH handle
  // does not do); opening a folder to read has no effect of its own.
  TResult<TFileHandle> onMount =
      HandleOrLastError(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!onMount.Ok()) return onMount;
  return HandleOrLastError(::open_by_handle_at(Fd(onMount.Value), id, flags));
}

void SetNoProcForTesting(bool noProc) {
  gNoProc = noProc;
}

}  // namespace base
