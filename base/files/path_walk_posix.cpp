// WalkPath: a path walked name by name from descriptors, with the rule for
// links in shared folders checked at each link before it is followed.
#include "base/files/path_walk_posix.h"

#include "base/files/posix_fd.h"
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

TFileHandle OpenPath(int folder, const char* name, int extra = 0) {
  return TFileHandle(::openat(folder, name, O_PATH | O_CLOEXEC | extra));
}

// /proc/self/fd and /proc/thread-self/fd: this process's descriptors.
bool IsOwnDescriptorFolder(const struct stat& folder) {
  for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
    struct stat st {};
    if (::stat(own, &st) == 0 && SameInode(st, folder)) return true;
  }
  return false;
}

bool ReadLinkText(int link, std::string& text) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlinkat(link, "", buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return false;
  text.assign(buffer, static_cast<std::size_t>(n));
  return true;
}

class TWalker {
 public:
  TWalker(TWalkedPath& out, bool followLast) : FOut(out), FFollowLast(followLast) {}

  bool StartAt(const std::string& path) {
    const bool absolute = !path.empty() && path[0] == '/';
    if (!EnterRoot(absolute)) return false;
    PushNames(path, FPending);
    return true;
  }

  bool StartIn(const TWalkedPath& from) {
    FFolder = TFileHandle(::fcntl(Fd(from.Folder), F_DUPFD_CLOEXEC, 0));
    if (!FFolder) return Fail(errno);
    FFolderStat = from.FolderStat;
    FFolderSpelled = from.FolderSpelled;
    FFolderOnProc = IsOnProc(Fd(FFolder));
    FFolderName = from.FolderName;
    FPending.push_back(from.Name);
    return true;
  }

  void Run() {
    if (FPending.empty()) {
      ReachFolderItself();
      return;
    }
    while (!FPending.empty()) {
      std::string name = std::move(FPending.back());
      FPending.pop_back();
      if (!Step(name, FPending.empty())) return;
    }
  }

 private:
  bool Fail(int error) {
    FOut.Error = error;
    return false;
  }

  bool EnterRoot(bool root) {
    FFolder = OpenPath(AT_FDCWD, root ? "/" : ".", O_DIRECTORY);
    if (!FFolder || ::fstat(Fd(FFolder), &FFolderStat) != 0) return Fail(errno);
    FFolderSpelled.clear();
    if (root) FFolderSpelled.push_back('/');
    FFolderName.clear();
    FFolderOnProc = IsOnProc(Fd(FFolder));
    return true;
  }

  bool EnterFolder(TFileHandle folder, const struct stat& st, const std::string& name) {
    FFolder = std::move(folder);
    FFolderStat = st;
    FFolderSpelled = Join(FFolderSpelled, name);
    FFolderName = name;
    FFolderOnProc = IsOnProc(Fd(FFolder));
    return true;
  }

  // The path ends at the folder reached ("/", ".", "..", or a trailing slash).
  void ReachFolderItself() {
    FOut.Entry = OpenPath(Fd(FFolder), ".");
    if (!FOut.Entry || ::fstat(Fd(FOut.Entry), &FOut.EntryStat) != 0) {
      FOut.Entry = TFileHandle();
      Fail(errno);
      return;
    }
    FOut.FolderSpelled = FFolderSpelled;
    FOut.Spelled = FFolderSpelled.empty() ? "." : FFolderSpelled;
    FOut.FolderStat = FFolderStat;
    FOut.FolderName = FFolderName;
    FOut.Folder = std::move(FFolder);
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

  bool Step(const std::string& name, bool last) {
    if (name == "." || name == "..") {
      if (name == "..") {
        TFileHandle parent = OpenPath(Fd(FFolder), "..", O_DIRECTORY);
        struct stat st {};
        if (!parent || ::fstat(Fd(parent), &st) != 0) return Fail(errno);
        EnterFolder(std::move(parent), st, name);
      }
      if (last) ReachFolderItself();
      return true;
    }
    TFileHandle entry = OpenPath(Fd(FFolder), name.c_str(), O_NOFOLLOW);
    struct stat st {};
    if (!entry || ::fstat(Fd(entry), &st) != 0) {
      const int error = errno;
      if (last) {
        // Nothing at the last name: the folder is still what the caller
        // creates in.
        Reach(name, TFileHandle(), st);
        FOut.NamesOwnDescriptor = FFolderOnProc && IsNumber(name) && FFolderName == "fd" &&
                                  IsOwnDescriptorFolder(FFolderStat);
      }
      return Fail(error);
    }
    if (S_ISLNK(st.st_mode) && (!last || FFollowLast))
      return FollowLink(name, std::move(entry), st, last);
    if (last) {
      Reach(name, std::move(entry), st);
      return true;
    }
    if (!S_ISDIR(st.st_mode)) return Fail(ENOTDIR);
    return EnterFolder(std::move(entry), st, name);
  }

  bool Refuse(const std::string& name, uid_t owner, bool otherProcess) {
    FOut.Refused = true;
    FOut.RefusedLink = Join(FFolderSpelled, name);
    FOut.RefusedOwner = owner;
    FOut.RefusedByOtherProcess = otherProcess;
    return false;
  }

  bool FollowLink(const std::string& name, TFileHandle link, const struct stat& st, bool last) {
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
    if (++FLinks > kMaxLinks) return Fail(ELOOP);
    std::string text;
    if (!ReadLinkText(Fd(link), text)) return Fail(errno ? errno : ENOENT);
    if (text[0] == '/' && !EnterRoot(true)) return false;
    PushNames(text, FPending);
    if (FPending.empty()) ReachFolderItself();  // a link to "/"
    return true;
  }

  // Descriptor N of this process: a duplicate of it is what the walk reaches.
  bool TakeOwnDescriptor(const std::string& name, bool last) {
    const int number = std::stoi(name);
    TFileHandle own(::fcntl(number, F_DUPFD_CLOEXEC, 0));
    struct stat st {};
    if (!own || ::fstat(Fd(own), &st) != 0) {
      if (last) {
        Reach(name, TFileHandle(), st);
        FOut.NamesOwnDescriptor = true;
      }
      return Fail(ENOENT);
    }
    if (!last) {
      if (!S_ISDIR(st.st_mode)) return Fail(ENOTDIR);
      return EnterFolder(std::move(own), st, name);
    }
    Reach(name, std::move(own), st);
    FOut.OwnFd = number;
    return true;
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
  if (walker.StartAt(path)) walker.Run();
  return out;
}

TWalkedPath WalkNameAgain(const TWalkedPath& walked, bool followLast) {
  TWalkedPath out;
  TWalker walker(out, followLast);
  if (walker.StartIn(walked)) walker.Run();
  return out;
}

int ReopenJudged(int handle, int folder, int flags) {
  flags |= O_CLOEXEC | O_NOCTTY;
  if (!gNoProc) {
    const std::string self = "/proc/self/fd/" + std::to_string(handle);
    const int fd = ::open(self.c_str(), flags);
    if (fd >= 0 || ::access("/proc/self/fd", F_OK) == 0) return fd;
  }
  // No /proc: the file's handle names the inode itself.
  alignas(struct file_handle) unsigned char bytes[sizeof(struct file_handle) + MAX_HANDLE_SZ] = {};
  auto* id = reinterpret_cast<struct file_handle*>(bytes);
  id->handle_bytes = MAX_HANDLE_SZ;
  int mount = 0;
  if (::name_to_handle_at(handle, "", id, &mount, AT_EMPTY_PATH) != 0) return -1;
  // The file system is named by an open folder on it (an O_PATH handle
  // does not do); opening a folder to read has no effect of its own.
  const TFileHandle onMount(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!onMount) return -1;
  return ::open_by_handle_at(Fd(onMount), id, flags);
}

void SetNoProcForTesting(bool noProc) {
  gNoProc = noProc;
}

}  // namespace base
