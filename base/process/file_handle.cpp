// The loop that writes every byte, alike on every system: each system's one
// write is WriteToHandle, in file_handle_posix.cpp and file_handle_win32.cpp.
#include <cstdint>

#include "base/errors/system_error.h"
#include "base/process/file_handle.h"

namespace base {

int WriteEveryByte(TNativeHandle file, const void* data, std::size_t size, TWriteFunction write) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const std::ptrdiff_t n = write(file, p, size);
    if (n < 0 && IsFailure(LastSystemError(), TFailure::Interrupted)) continue;
    if (n <= 0) return n < 0 ? LastSystemError() : SystemErrorCode(TFailure::NoSpace);
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace base
