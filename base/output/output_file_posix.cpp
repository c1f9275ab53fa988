// The ways a picture comes into place on POSIX: an unnamed file linked in
// under the target's name, or a scratch file renamed over it, or the old
// picture rewritten in place. Each works relative to the target's folder as
// it was opened when the path was judged, never by the path again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "base/errors/errors.h"
#include "base/errors/system_error.h"
#include "base/files/posix_fd.h"
#include "base/output/output_file.h"
#include "base/output/output_file_shared.h"
#include "base/output/output_target.h"
#include "base/output/scratch_cleanup.h"
#include "base/process/handle_result.h"
#include "base/rtl/text.h"

namespace base {
namespace {

bool gUnnamedFiles = true;

// The file-creation mask, read once while the program starts and has one
// thread: reading it means setting it, which would change it for a moment
// in every thread.
mode_t ReadCreationMask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}
const mode_t gCreationMask = ReadCreationMask();

// The mode a new file gets from open(..., 0666).
mode_t CreationMode() {
  return static_cast<mode_t>(0666 & ~gCreationMask);
}

}  // namespace

void SetUnnamedFilesForTesting(bool allowed) {
  gUnnamedFiles = allowed;
}

bool TOutputFile::OpenUnnamed() {
  if (!gUnnamedFiles || FTarget.Folder() == kNoHandle) return false;
  FFile = ::openat(Fd(FTarget.Folder()), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (FFile == kNoHandle) return false;
  FMode = TMode::Unnamed;
  return true;
}

TResult<TFileHandle> TOutputFile::OpenScratch() {
  if (FTarget.Folder() == kNoHandle)
    return TResult<TFileHandle>::Failure(FTarget.WalkError() ? FTarget.WalkError() : ENOENT);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = ScratchName(FTarget.Name());
    // No signal comes between the file's creation and its watching.
    const TStopSignalsBlocked blocked;
    TResult<TFileHandle> created =
        HandleOrLastError(::openat(Fd(FTarget.Folder()), name.c_str(),
                                   O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (created.Ok()) {
      FScratchPath = name;
      WatchScratchFile(FTarget.Folder(), name);
    }
    if (created.Error != EEXIST) return created;
  }
  return TResult<TFileHandle>::Failure(EEXIST);
}

void TOutputFile::Discard() noexcept {
  if (FFile != kNoHandle) {
    // A picture rewritten in place is emptied rather than left half written.
    if (FMode == TMode::InPlace) (void)::ftruncate(Fd(FFile), 0);
    ::close(Fd(FFile));
  }
  FFile = kNoHandle;
  if (!FScratchPath.empty()) ::unlinkat(Fd(FTarget.Folder()), FScratchPath.c_str(), 0);
  DropScratchName();
}

// Copies the finished file into the one at the path, for a folder that lets
// the file be written but not replaced (sticky, or read-only for this user);
// only an old picture of this user's is rewritten so. False, with why set,
// when the file is not one.
bool TOutputFile::CopyInPlace(std::string& why) {
  TResult<TFileHandle> opened = OpenOldPictureInPlace(FTarget);
  why = opened.Reason;
  if (!opened.Ok()) return false;
  // Closed by hand below: a failed close is a failed write.
  const int target = Fd(opened.Value.Release());
  std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
  off_t at = 0;
  int error = 0;
  for (;;) {
    const std::size_t n = ReadEveryByte(Fd(FFile), buffer.data(), buffer.size(), error, at);
    if (error || n == 0) break;
    at += static_cast<off_t>(n);
    error = WriteFully(target, buffer.data(), n);
    if (error) break;
  }
  if (error) (void)::ftruncate(target, 0);
  if (::close(target) != 0 && !error) error = errno;
  if (error) FailWrite(error);
  return true;
}

// Links the unnamed file in under the target's name; when the name is taken
// (another run got there first), under a scratch name that then replaces it.
void TOutputFile::LinkUnnamed() {
  const int folder = Fd(FTarget.Folder());
  const std::string self = "/proc/self/fd/" + std::to_string(FFile);
  auto link = [&](const std::string& name) {
    // Linking the descriptor itself spares looking it up in /proc. Older
    // systems let only a privileged process do so and answer others ENOENT:
    // their link goes through /proc.
    if (::linkat(Fd(FFile), "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT) return errno;
    if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
  };
  int error = link(FTarget.Name());
  if (error == 0) return;
  if (error != EEXIST) FailCreate(error);
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    const std::string name = ScratchName(FTarget.Name());
    const TStopSignalsBlocked blocked;
    error = link(name);
    if (error == 0) {
      FScratchPath = name;
      WatchScratchFile(FTarget.Folder(), name);
    }
  }
  if (error != 0) FailCreate(error);
  ReplaceTarget();
}

void TOutputFile::ReplaceTarget() {
  const int folder = Fd(FTarget.Folder());
  if (::renameat(folder, FScratchPath.c_str(), folder, FTarget.Name().c_str()) == 0) {
    DropScratchName();
    return;
  }
  const int error = errno;
  std::string why;
  if (!IsRefusedByFolder(error))
    FailCreate(error);
  else if (!CopyInPlace(why))
    FailCreate(error, why.empty() ? std::string()
                                  : Quoted(FPath) + " is not rewritten in place: " + why +
                                        "; it is left as it is");
  ::unlinkat(folder, FScratchPath.c_str(), 0);
  DropScratchName();
}

void TOutputFile::Commit() {
  switch (FMode) {
    case TMode::Unnamed:
      LinkUnnamed();
      break;
    case TMode::Scratch:
      if (::fchmod(Fd(FFile), CreationMode()) != 0) FailCreate(errno);
      ReplaceTarget();
      break;
    case TMode::Direct:
    case TMode::InPlace:
      break;
  }
  const int fd = Fd(std::exchange(FFile, kNoHandle));
  struct stat written {};
  const bool placed =
      (FMode == TMode::Unnamed || FMode == TMode::Scratch) && ::fstat(fd, &written) == 0;
  if (::close(fd) != 0) {
    const int error = errno;
    // The name is in place, but its bytes may not be: take it away again,
    // if it is still this file.
    struct stat there {};
    if (placed &&
        ::fstatat(Fd(FTarget.Folder()), FTarget.Name().c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameInode(there, written))
      ::unlinkat(Fd(FTarget.Folder()), FTarget.Name().c_str(), 0);
    FailWrite(error);
  }
  FDone = true;
}

}  // namespace base
