#include <windows.h>

#include "base/files/file_removal.h"
#include "base/rtl/wide_text_win32.h"

namespace base {

bool RemoveFile(const std::string& path) noexcept {
  try {
    // DeleteFileW removes a symbolic link itself, never what it reaches.
    return ::DeleteFileW(WidePath(path).c_str()) != 0;
  } catch (...) {
    return false;  // no memory for the wide path
  }
}

}  // namespace base
