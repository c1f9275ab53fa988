#include <windows.h>

#include <cstdio>

#include "base/io_error.h"

namespace base {

// The run-time library's I/O errors carry the numbers of the Windows codes
// they stand for.
EInOutError IoError(int error, const std::string& /*path*/) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return EInOutError("File not found", 2);
    case ERROR_PATH_NOT_FOUND:
      return EInOutError("Invalid filename", 3);
    case ERROR_TOO_MANY_OPEN_FILES:
      return EInOutError("Too many open files", 4);
    // A file another program holds open without sharing it is a sharing
    // (or lock) violation: to the user, access is denied.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EInOutError("Access denied", 5);
    case ERROR_INVALID_HANDLE:
      return EInOutError("Invalid file handle", 6);
    default: {
      char text[48];
      std::snprintf(text, sizeof text, "Unknown Run-Time error : %3.3d", error);
      return EInOutError(text, error);
    }
  }
}

}  // namespace base
