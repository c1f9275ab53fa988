/*
 * Closes and writes straight through the descriptor; a write may take fewer bytes than size, and
 * -1 leaves the reason in errno.
 */
#include <unistd.h>

#include "base/files/file_handle.h"

namespace base {

void CloseNativeHandle(TNativeHandle handle) noexcept {
  ::close(static_cast<int>(handle));
}

std::ptrdiff_t WriteToHandle(TNativeHandle handle, const void* data, std::size_t size) noexcept {
  return ::write(static_cast<int>(handle), data, size);
}

}  // namespace base
