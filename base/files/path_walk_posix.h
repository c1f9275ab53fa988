#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "base/errors/result.h"
#include "base/files/path_walk.h"
#include "base/process/file_handle.h"

// Walking a path on POSIX name by name from a descriptor, as the kernel does,
// with its rule for links in shared folders applied by the program itself at
// every name: a link inside a sticky folder that all may write to is followed
// only when it belongs to the user who runs the program or to the folder's
// owner, whatever fs.protected_symlinks says. Each name is opened with
// O_PATH | O_NOFOLLOW relative to the folder reached so far, and each link's
// text read with readlinkat; the path is never looked up as a whole string,
// so no folder of it can be swapped between two steps.
//
// Links into this process's own descriptors (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N) are not followed by their text, which is "pipe:[...]" or a
// path that may no longer hold: descriptor N itself is taken. Links to
// another process's descriptors are refused.
namespace base {

struct TWalkedPath {
  // The folder that holds the entry reached, and the entry's name in it (empty
  // for a path that ends at a folder by "/", "." or ".."). Held open so that
  // every later step can work relative to it.
  TFileHandle Folder;
  struct stat FolderStat {};
  std::string Name;
  // How the folder and the entry reached are spelt for messages, and the
  // name the folder was entered by.
  std::string FolderSpelled;
  std::string Spelled;
  std::string FolderName;

  // The entry reached, an O_PATH handle (or, for one of this process's own
  // descriptors, a duplicate of it); empty when nothing is there.
  TFileHandle Entry;
  struct stat EntryStat {};
  // The entry is this process's descriptor OwnFd (or -1).
  int OwnFd = -1;
  // The walk followed at least one link, and whether every link it followed
  // belongs to the running user or to the system (root's, in a folder only
  // root may change, or the process file system's own).
  bool ThroughLink = false;
  bool TrustedLinks = true;
  // The first untrusted link's owner, for messages.
  uid_t UntrustedOwner = 0;

  // Why nothing was reached: the errno of the step that failed (ENOENT for a
  // missing last name, ENOENT too for a descriptor of this process that is
  // not open), 0 when an entry was reached.
  int Error = 0;
  // The walk reached a link to a descriptor of this process that is not open.
  bool NamesOwnDescriptor = false;

  // A link the rule refuses; RefusedLink says how it is spelt, RefusedOwner
  // whose it is, and RefusedByOtherProcess that it leads into another
  // process's descriptors rather than being refused by the shared-folder rule.
  bool Refused = false;
  std::string RefusedLink;
  uid_t RefusedOwner = 0;
  bool RefusedByOtherProcess = false;

  bool Reached() const { return static_cast<bool>(Entry); }
};

// Walks path. With followLast, a link at the last name is followed too; else
// the walk stops at it and Entry is the link itself.
TWalkedPath WalkPath(const std::string& path, bool followLast);

// Walks walked.Name again from walked.Folder, which an earlier walk opened:
// with followLast, a link there is followed (by the same rules) to what it
// reaches; the folder itself is never looked up again.
TWalkedPath WalkNameAgain(const TWalkedPath& walked, bool followLast);

// True when the shared-folder rule refuses a link owned by linkOwner inside
// the folder of folderStat.
bool IsLinkRefused(const struct stat& folderStat, uid_t linkOwner);

// True when users other than the running one may add a name to the folder
// of folderStat, a hard link among them: it is another user's, or its group
// or all may write to it.
bool OthersMayWriteIn(const struct stat& folderStat);

// The system's own link: the running user's, or root's in a folder that only
// root may change, or one of the process file system's.
bool IsTrustedLink(const struct stat& folderStat, uid_t linkOwner, bool onProc);

// True when st is the file of one of the run's standard descriptors (0, 1
// or 2), compared by device and inode; never of one that was closed when the
// run started, which then holds the null device the run opened itself.
bool IsStandardDescriptorFile(const struct stat& st);

// Opens again, with flags, the file that handle (an O_PATH handle) stands
// for, never anything else: through /proc/self/fd, or where there is no
// /proc through the file's handle (which needs the privilege to open files by
// handle, and folder, a handle of the folder that holds it, to say which
// file system). The errno of the call that failed when it cannot.
TResult<TFileHandle> ReopenJudged(int handle, int folder, int flags);

// Stops ReopenJudged from using /proc, as on a system without it; false
// restores it.
void SetNoProcForTesting(bool noProc);

}  // namespace base
