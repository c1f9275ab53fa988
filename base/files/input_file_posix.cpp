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
#include "base/errors/io_error.h"
#include "base/errors/result.h"
#include "base/files/device_kinds_posix.h"
#include "base/files/input_file.h"
#include "base/files/judged_input_posix.h"
#include "base/files/path_walk_posix.h"
#include "base/files/posix_fd.h"
#include "base/process/handle_result.h"
#include "base/process/standard_descriptors.h"
#include "base/process/standard_streams.h"
#include "base/rtl/text.h"

namespace base {
namespace {

std::string Numbers(const struct stat& st) {
  return " (" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)) + ")";
}

// A regular file or FIFO with more than one link, in a folder where another
// user could have made that link to a file they may not read themselves.
bool MayBePlantedLink(const TWalkedPath& walked) {
  return walked.EntryStat.st_nlink > 1 && walked.OwnFd < 0 && OthersMayWriteIn(walked.FolderStat);
}

std::string Links(const struct stat& st) {
  return std::to_string(static_cast<unsigned long long>(st.st_nlink)) + " links";
}

// What the walk reached, judged; raises the refusals. name begins a sentence.
TInputKind JudgeWalked(const std::string& path, const std::string& name,
                       const TWalkedPath& walked) {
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
  if (S_ISREG(st.st_mode) && MayBePlantedLink(walked) && !(st.st_mode & S_IROTH))
    // Read only when all may read it: then a planted link gains nothing.
    throw EUnsafePathError(name + " has " + Links(st) +
                           " in a folder that other users may write to, and not every user may "
                           "read it; it is not read");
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
    if (MayBePlantedLink(walked))
      throw EUnsafePathError(is + "a FIFO with " + Links(st) +
                             " in a folder that other users may write to; it is not read");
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

// The last name opened again in the folder walked to, for a system with no
// /proc and no privilege to open by handle: kept only if it is still the
// file judged.
TResult<TFileHandle> OpenNameAgain(const TWalkedPath& walked) {
  TResult<TFileHandle> opened =
      HandleOrLastError(::openat(Fd(walked.Folder), walked.Name.c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!opened.Ok()) return opened;
  struct stat st {};
  if (::fstat(Fd(opened.Value), &st) != 0 || !SameInode(st, walked.EntryStat))
    return TResult<TFileHandle>::Failure(EAGAIN, "another file was put in its place");
  return opened;
}

// Opened without waiting, a FIFO whose writer has not come yet would read as
// empty: waits for the writer's first bytes, or its end.
void WaitForWriter(int fifo) {
  struct pollfd wait {};
  wait.fd = fifo;
  wait.events = POLLIN;
  (void)RetryOnInterrupt([&] { return ::poll(&wait, 1, -1); });
}

// Opens what was judged for reading, without waiting and without taking a
// terminal.
TResult<TFileHandle> OpenJudged(const TJudgedInput::TNative& judged) {
  const TWalkedPath& walked = judged.Walked;
  // The handle that read the file ahead is on the file judged already.
  if (judged.ReadAhead) {
    TFileHandle file = std::move(judged.ReadAhead);
    ClearNonBlocking(Fd(file));
    return TResult<TFileHandle>::Success(std::move(file));
  }
  // One of the run's own pipes or sockets is read as it is. Its own regular
  // file is opened again, from its start, as opening /dev/stdin has always
  // done: reading it then moves no offset that the caller shares.
  if (walked.OwnFd >= 0 && !S_ISREG(walked.EntryStat.st_mode)) return Duplicated(Fd(walked.Entry));
  TResult<TFileHandle> opened =
      ReopenJudged(Fd(walked.Entry), Fd(walked.Folder), O_RDONLY | O_NONBLOCK);
  if (!opened.Ok() && walked.Folder) opened = OpenNameAgain(walked);
  if (!opened.Ok()) return opened;
  if (S_ISFIFO(walked.EntryStat.st_mode)) WaitForWriter(Fd(opened.Value));
  ClearNonBlocking(Fd(opened.Value));
  return opened;
}

}  // namespace

TJudgedInput::TJudgedInput() : FNative(std::make_unique<TNative>()) {}
TJudgedInput::~TJudgedInput() = default;
TJudgedInput::TJudgedInput(TJudgedInput&& other) noexcept = default;
TJudgedInput& TJudgedInput::operator=(TJudgedInput&& other) noexcept = default;

TJudgedInput JudgeInput(const std::string& path, const std::string& name) {
  TJudgedInput judged;
  judged.FPath = path;
  judged.FName = name;
  if (IsStandardStream(path)) {
    if (WasClosedAtStart(TStandardStream::Input))
      RaiseWithNote(IoError(EBADF, path),
                    "Cannot open " + name + ": standard input is closed; no map is read from it");
    judged.FKind = TInputKind::Readable;
    return judged;
  }
  TWalkedPath& walked = judged.Native().Walked;
  walked = WalkPath(path, true);
  judged.FKind = JudgeWalked(path, CapitaliseFirst(name), walked);
  return judged;
}

TInputKind JudgeInputPath(const std::string& path, const std::string& name) {
  return JudgeInput(path, name).Kind();
}

TInputFile::TInputFile(const std::string& path, const std::string& name)
    : TInputFile(JudgeInput(path, name)) {}

TInputFile::TInputFile(TJudgedInput judged) : FPath(judged.Path()), FName(judged.Name()) {
  if (IsStandardStream(FPath)) {
    TResult<TFileHandle> input = Duplicated(STDIN_FILENO);
    if (!input.Ok()) Raise(input.Error, "open");
    FFile = std::move(input.Value);
    return;
  }
  const TWalkedPath& walked = judged.Native().Walked;
  switch (judged.Kind()) {
    case TInputKind::Missing:
      Raise(walked.Error ? walked.Error : ENOENT, "open");
    case TInputKind::Folder:
      Raise(EISDIR, "open");
    case TInputKind::Readable:
      break;
  }
  TResult<TFileHandle> opened = OpenJudged(judged.Native());
  if (!opened.Ok()) Raise(opened.Error, "open", opened.Reason);
  FFile = std::move(opened.Value);
}

std::size_t TInputFile::Fill(std::uint8_t* buffer, std::size_t size, int& failed) {
  return ReadEveryByte(Fd(FFile), buffer, size, failed);
}

void TInputFile::Close() {
  if (::close(static_cast<int>(FFile.Release())) != 0) Raise(errno, "close");
}

}  // namespace base
