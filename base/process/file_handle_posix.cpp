#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include "base/process/file_handle.h"

// Every target is built with the 64-bit file interface and times
// (CMakeLists.txt). With 32-bit ones, stat fails with EOVERFLOW on a file
// whose inode number needs 64 bits (XFS, NFS), so that an existing map would
// seem missing, and readdir on ext4's 64-bit directory cookies.
static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8 && sizeof(time_t) == 8,
              "built without _FILE_OFFSET_BITS=64 and _TIME_BITS=64");

namespace base {

void CloseNativeHandle(TNativeHandle handle) noexcept {
  ::close(static_cast<int>(handle));
}

std::ptrdiff_t WriteToHandle(TNativeHandle handle, const void* data, std::size_t size) noexcept {
  return ::write(static_cast<int>(handle), data, size);
}

}  // namespace base
