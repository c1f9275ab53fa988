/*
 * Turns an errno value into the run-time library's error, going back to the file system only for
 * ENOENT, which does not tell a missing file from a missing folder.
 */
#include "base/io_error.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "base/text.h"

namespace base {
namespace {

bool FolderExists(const std::string& path) {
  struct stat st {};
  return ::stat(FolderOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

EInOutError IoError(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
      // A missing file gives 2 if its folder exists, otherwise 3.
      if (!FolderExists(path)) return EInOutError("Invalid filename", 3);
      return EInOutError("File not found", 2);
    case ENOTDIR:
      return EInOutError("Invalid filename", 3);
    case EMFILE:
    case ENFILE:
      return EInOutError("Too many open files", 4);
    case EACCES:
    case EPERM:
      return EInOutError("Access denied", 5);
    case EBADF:
      return EInOutError("Invalid file handle", 6);
    default: {
      char text[48];
      // Pads to three digits: 28 is shown as 028, while the error's number stays 28.
      std::snprintf(text, sizeof text, "Unknown Run-Time error : %3.3d", error);
      return EInOutError(text, error);
    }
  }
}

}  // namespace base
