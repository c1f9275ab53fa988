// Reading ahead the start of a judged map that is a regular file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "base/files/input_file.h"
#include "base/files/judged_input_posix.h"
#include "base/files/posix_fd.h"
#include "base/process/standard_streams.h"

namespace base {

long long PeekRegularFileHead(const TJudgedInput& judged, std::uint8_t* buffer, std::size_t size) {
  if (judged.Kind() != TInputKind::Readable) return -1;
  int failed = 0;
  if (IsStandardStream(judged.Path())) {
    // Standard input redirected from a file is read ahead from where its
    // reading will start, without moving its offset, which the caller shares.
    struct stat st {};
    if (::fstat(STDIN_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (at < 0) return -1;
    const std::size_t got = ReadEveryByte(STDIN_FILENO, buffer, size, failed, at);
    return failed ? -1 : static_cast<long long>(got);
  }
  const TWalkedPath& walked = judged.Native().Walked;
  if (!walked.Reached() || !S_ISREG(walked.EntryStat.st_mode)) return -1;
  // A handle of its own on exactly the file judged: the entry handle is an
  // O_PATH one, which cannot read. It is kept for the reading that follows,
  // which starts at byte 0 all the same, as the bytes ahead are read by
  // offset.
  TFileHandle& file = judged.Native().ReadAhead;
  if (!file) {
    TResult<TFileHandle> reopened =
        ReopenJudged(Fd(walked.Entry), Fd(walked.Folder), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!reopened.Ok()) return -1;
    struct stat st {};
    if (::fstat(Fd(reopened.Value), &st) != 0 || !S_ISREG(st.st_mode) ||
        !SameInode(st, walked.EntryStat))
      return -1;
    file = std::move(reopened.Value);
  }
  const std::size_t got = ReadEveryByte(Fd(file), buffer, size, failed, 0);
  if (failed) return -1;
  return static_cast<long long>(got);
}

}  // namespace base
