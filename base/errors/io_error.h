#pragma once

#include <string>

#include "base/errors/errors.h"

namespace base {

// The run-time error for a failed open, read or close of the file at path,
// by the system's error number: the messages and numbers of the run-time
// library's I/O errors (2 "File not found", 3 "Invalid filename", ...).
EInOutError IoError(int error, const std::string& path);

// What a system's code means among those errors; each system's IoError
// decides it, and RunTimeIoError gives the error's text and number.
enum class TIoMeaning {
  FileNotFound,      // 2
  InvalidFilename,   // 3
  TooManyOpenFiles,  // 4
  AccessDenied,      // 5
  InvalidHandle,     // 6
  Unknown,           // "Unknown Run-Time error : <code>", numbered by the code
};
EInOutError RunTimeIoError(TIoMeaning meaning, int error);

}  // namespace base
