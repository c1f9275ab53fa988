#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "base/errors/result.h"
#include "base/process/file_handle.h"
#include "base/process/handle_result.h"

// What the POSIX files of base share: a handle as a descriptor, its
// duplicate, the test of one file by device and inode, the retry of a call a
// signal interrupted, and the one loop that reads until a buffer is full (the
// counterpart of WriteEveryByte).
namespace base {

inline int Fd(const TFileHandle& handle) {
  return static_cast<int>(handle.Get());
}
inline int Fd(TNativeHandle handle) {
  return static_cast<int>(handle);
}

inline bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A duplicate of fd that is not inherited, or the errno of the call.
inline TResult<TFileHandle> Duplicated(int fd) {
  return HandleOrLastError(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

// Makes fd, opened without waiting, block on its reads and writes again.
inline void ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// Calls call until it is not interrupted by a signal; its last result.
template <class Call>
auto RetryOnInterrupt(Call call) {
  for (;;) {
    const auto result = call();
    if (!(result < 0 && errno == EINTR)) return result;
  }
}

// Reads into buffer until it is full or the file ends, from the file's
// offset, or with at >= 0 from that offset of the file without moving it.
// Returns the bytes read; a read that fails sets failed to its errno and
// ends the filling (the bytes got so far stay counted).
inline std::size_t ReadEveryByte(int fd, std::uint8_t* buffer, std::size_t size, int& failed,
                                 off_t at = -1) {
  std::size_t got = 0;
  failed = 0;
  while (got < size) {
    const ssize_t n = RetryOnInterrupt([&] {
      return at < 0 ? ::read(fd, buffer + got, size - got)
                    : ::pread(fd, buffer + got, size - got, at + static_cast<off_t>(got));
    });
    if (n < 0) {
      failed = errno;
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace base
