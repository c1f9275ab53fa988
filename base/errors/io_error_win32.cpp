#include <windows.h>

#include "base/errors/io_error.h"

namespace base {
namespace {

TIoMeaning Meaning(int error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return TIoMeaning::FileNotFound;
    case ERROR_PATH_NOT_FOUND:
      return TIoMeaning::InvalidFilename;
    case ERROR_TOO_MANY_OPEN_FILES:
      return TIoMeaning::TooManyOpenFiles;
    // A file another program holds open without sharing it is a sharing
    // (or lock) violation: to the user, access is denied.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return TIoMeaning::AccessDenied;
    case ERROR_INVALID_HANDLE:
      return TIoMeaning::InvalidHandle;
    default:
      return TIoMeaning::Unknown;
  }
}

}  // namespace

// An unknown error carries the number of the Windows code it stands for.
EInOutError IoError(int error, const std::string& /*path*/) {
  return RunTimeIoError(Meaning(error), error);
}

}  // namespace base
