/*
 * Casts the portable integer back to a HANDLE for each system call.
 */
#include <windows.h>

#include <algorithm>

#include "base/process/file_handle.h"

namespace base {

void CloseNativeHandle(TNativeHandle handle) noexcept {
  ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}

std::ptrdiff_t WriteToHandle(TNativeHandle handle, const void* data, std::size_t size) noexcept {
  // One call takes at most what a DWORD counts.
  const auto piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  DWORD written = 0;
  if (!::WriteFile(reinterpret_cast<HANDLE>(handle), data, piece, &written, nullptr)) return -1;
  // May be less than size: of 3 GiB at most 1 GiB goes first, and WriteEveryByte loops for the
  // rest.
  return static_cast<std::ptrdiff_t>(written);
}

}  // namespace base
