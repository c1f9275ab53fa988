/*
 * Opens, fills and closes the input file with POSIX calls, keeping the descriptor in FFile between
 * them; the errno of a failed call is picked up at once, before another call can change it.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/input_file.h"
#include "base/output_path.h"

namespace base {

TInputFile::TInputFile(const std::string& path, std::string name)
    : FPath(path),
      FName(std::move(name)),
      // The whole path is opened: a shortened one could name another file
      // than the one the caller tested.
      FFile(IsStandardStream(path) ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                                   : ::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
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
    // Only 0 means the end: a pipe may give 100 bytes of the 4096 asked for, and the loop then
    // asks for the other 3996.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

void TInputFile::Close() {
  if (::close(static_cast<int>(FFile.Release())) != 0) Raise(errno, "close");
}

}  // namespace base
