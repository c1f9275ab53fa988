/*
 * Reads a file front to back through one descriptor, which the constructor opens and Close or the
 * destructor gives up. Fill hands a read error back as a number, while the other failures raise at
 * once, all through Raise.
 */
#include "base/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/io_error.h"
#include "base/output_path.h"

namespace base {

// Standard input is duplicated, so closing this object leaves descriptor 0 open for the rest of
// the program.
TInputFile::TInputFile(const std::string& path, std::string name)
    : FPath(path),
      FName(std::move(name)),
      // The whole path is opened: a shortened one could name another file
      // than the one the caller tested.
      FFd(IsStandardStream(path) ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                                 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (FFd < 0) Raise(errno, "open");
}

TInputFile::~TInputFile() {
  if (FFd >= 0) ::close(FFd);
}

std::size_t TInputFile::Fill(std::uint8_t* buffer, std::size_t size, int& failed) {
  std::size_t got = 0;
  failed = 0;
  while (got < size) {
    const ssize_t n = ::read(FFd, buffer + got, size - got);
    // A signal that interrupts the read before any byte arrives is no failure: the same read is
    // tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failed = errno;
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

void TInputFile::RaiseReadError(int error) const {
  Raise(error, "read");
}

void TInputFile::Close() {
  const int fd = FFd;
  // Cleared before the close, so that the destructor does not close the number again when this
  // raises.
  FFd = -1;
  if (::close(fd) != 0) Raise(errno, "close");
}

void TInputFile::Raise(int error, const char* doing) const {
  RaiseWithNote(IoError(error, FPath),
                std::string("Cannot ") + doing + " " + FName + ": " + std::strerror(error));
}

}  // namespace base
