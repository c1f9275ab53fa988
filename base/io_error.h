#pragma once

#include <string>

#include "base/errors.h"

namespace base {

// The run-time error for a failed open, read or close of the file at path,
// by the system's error number: the messages and numbers of the run-time
// library's I/O errors (2 "File not found", 3 "Invalid filename", ...).
EInOutError IoError(int error, const std::string& path);

}  // namespace base
