#include "base/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/output_path.h"
#include "base/output_target.h"
#include "base/scratch_cleanup.h"
#include "base/text.h"

namespace base {
namespace {

TWriteFunction gWrite = nullptr;

ssize_t DoWrite(int fd, const void* data, std::size_t size) {
  return gWrite ? gWrite(fd, data, size) : ::write(fd, data, size);
}

// Writes every byte, retrying interrupted writes; 0, or the error that
// stopped it (ENOSPC for a write that takes nothing).
int WriteFully(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = DoWrite(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// How messages name the output: a path in quotes, "-" as standard output.
std::string Quoted(const std::string& path) {
  return IsStandardStream(path) ? std::string("standard output") : "\"" + path + "\"";
}

bool gUnnamedFiles = true;

// The scratch name beside path: ".<name>-" and six random letters.
std::string ScratchName(const std::string& path) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::minstd_rand random(static_cast<std::uint32_t>(std::random_device{}()) ^
                                 static_cast<std::uint32_t>(::getpid()));
  std::string name = FolderOf(path) + "/." + NameOf(path) + "-";
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

mode_t CreationMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

bool FolderRefusesNewFiles(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

}  // namespace

void SetWriteFunctionForTesting(TWriteFunction write) {
  gWrite = write;
}

void SetUnnamedFilesForTesting(bool allowed) {
  gUnnamedFiles = allowed;
}

TOutputFile::TOutputFile(const std::string& path) : FPath(path) {
  // The path is judged again here, on what is there now: the map was read
  // since it was cleared.
  const TOutputTarget target = TOutputTarget::Inspect(path);
  RefuseUnusableOutput(path, target);
  switch (target.Kind()) {
    case TOutputKind::StandardOutput:
    case TOutputKind::OwnStream:
    case TOutputKind::Stream:
      FFd = target.OpenForWriting();
      if (FFd < 0) FailCreate(errno);
      return;
    case TOutputKind::Folder:
      FailCreate(EISDIR);
    case TOutputKind::ProtectedPicture:
      FailCreate(EACCES, Quoted(path) + " is write-protected; it is left as it is");
    default:
      break;
  }
  if (OpenUnnamed()) return;
  FFd = OpenScratch();
  if (FFd >= 0) {
    FMode = TMode::Scratch;
    return;
  }
  const int error = errno;
  // A folder that takes no new file: an old picture of this user's is
  // rewritten in place, and nothing else.
  if (FolderRefusesNewFiles(error) && target.Kind() == TOutputKind::OldPicture) {
    std::string why;
    FFd = OpenOldPictureInPlace(path, why);
    if (FFd >= 0) {
      FMode = TMode::InPlace;
      return;
    }
    FailCreate(error, why.empty() ? std::string()
                                  : Quoted(path) + " is not rewritten in place: " + why +
                                        "; it is left as it is");
  }
  FailCreate(error);
}

bool TOutputFile::OpenUnnamed() {
  if (!gUnnamedFiles) return false;
  FFd = ::open(FolderOf(FPath).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (FFd < 0) return false;
  FMode = TMode::Unnamed;
  return true;
}

int TOutputFile::OpenScratch() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = ScratchName(FPath);
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      FScratchPath = name;
      WatchScratchFile(name);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

TOutputFile::~TOutputFile() {
  if (!FDone) Discard();
}

void TOutputFile::Discard() noexcept {
  if (FFd >= 0) {
    // A picture rewritten in place is emptied rather than left half written.
    if (FMode == TMode::InPlace) (void)::ftruncate(FFd, 0);
    ::close(FFd);
  }
  FFd = -1;
  if (!FScratchPath.empty()) ::unlink(FScratchPath.c_str());
  DropScratchName();
}

void TOutputFile::DropScratchName() noexcept {
  if (!FScratchPath.empty()) ForgetScratchFile();
  FScratchPath.clear();
}

void TOutputFile::FailCreate(int error, const std::string& note) {
  Discard();
  FDone = true;  // nothing left to clean up
  EFCreateError failure("Unable to create file " + Quoted(FPath) + ": " + std::strerror(error));
  failure.Note = note;
  throw failure;
}

void TOutputFile::FailWrite(int error) {
  Discard();
  FDone = true;
  throw EWriteError("Unable to write file " + Quoted(FPath) + ": " + std::strerror(error));
}

void TOutputFile::Write(const void* data, std::size_t size) {
  if (const int error = WriteFully(FFd, data, size)) FailWrite(error);
}

// Copies the finished file into the one at the path, for a folder that lets
// the file be written but not replaced (sticky, or read-only for this user);
// only an old picture of this user's is rewritten so. False, with why set,
// when the file is not one.
bool TOutputFile::CopyInPlace(std::string& why) {
  const int target = OpenOldPictureInPlace(FPath, why);
  if (target < 0) return false;
  std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
  off_t at = 0;
  int error = 0;
  for (;;) {
    const ssize_t n = ::pread(FFd, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) error = errno;
      break;
    }
    at += n;
    error = WriteFully(target, buffer.data(), static_cast<std::size_t>(n));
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
  const std::string self = "/proc/self/fd/" + std::to_string(FFd);
  auto link = [&](const std::string& name) {
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    // Without /proc, a privileged process can still link the descriptor itself.
    if (errno == ENOENT && ::linkat(FFd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return errno;
  };
  int error = link(FPath);
  if (error == 0) return;
  if (error != EEXIST) FailCreate(error);
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    const std::string name = ScratchName(FPath);
    error = link(name);
    if (error == 0) {
      FScratchPath = name;
      WatchScratchFile(name);
    }
  }
  if (error != 0) FailCreate(error);
  ReplaceTarget();
}

void TOutputFile::ReplaceTarget() {
  if (::rename(FScratchPath.c_str(), FPath.c_str()) == 0) {
    DropScratchName();
    return;
  }
  const int error = errno;
  std::string why;
  if (!FolderRefusesNewFiles(error))
    FailCreate(error);
  else if (!CopyInPlace(why))
    FailCreate(error, why.empty() ? std::string()
                                  : Quoted(FPath) + " is not rewritten in place: " + why +
                                        "; it is left as it is");
  ::unlink(FScratchPath.c_str());
  DropScratchName();
}

void TOutputFile::Commit() {
  switch (FMode) {
    case TMode::Unnamed:
      LinkUnnamed();
      break;
    case TMode::Scratch:
      if (::fchmod(FFd, CreationMode()) != 0) FailCreate(errno);
      ReplaceTarget();
      break;
    case TMode::Direct:
    case TMode::InPlace:
      break;
  }
  const int fd = std::exchange(FFd, -1);
  if (::close(fd) != 0) {
    // The name is in place, but its bytes may not be: take it away again.
    if (FMode == TMode::Unnamed || FMode == TMode::Scratch) ::unlink(FPath.c_str());
    FailWrite(errno);
  }
  FDone = true;
}

}  // namespace base
