// The run-time library's I/O errors, alike on every system: the texts and
// numbers. Which system code means which is in io_error_posix.cpp and
// io_error_win32.cpp.
#include "base/errors/io_error.h"

#include <cstdio>

namespace base {

EInOutError RunTimeIoError(TIoMeaning meaning, int error) {
  switch (meaning) {
    case TIoMeaning::FileNotFound:
      return EInOutError("File not found", 2);
    case TIoMeaning::InvalidFilename:
      return EInOutError("Invalid filename", 3);
    case TIoMeaning::TooManyOpenFiles:
      return EInOutError("Too many open files", 4);
    case TIoMeaning::AccessDenied:
      return EInOutError("Access denied", 5);
    case TIoMeaning::InvalidHandle:
      return EInOutError("Invalid file handle", 6);
    case TIoMeaning::Unknown:
      break;
  }
  char text[48];
  std::snprintf(text, sizeof text, "Unknown Run-Time error : %3.3d", error);
  return EInOutError(text, error);
}

}  // namespace base
