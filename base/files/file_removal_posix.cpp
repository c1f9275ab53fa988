/*
 * Unlinks one name; the data stays while other links or open descriptors remain.
 */
#include <unistd.h>

#include "base/files/file_removal.h"

namespace base {

bool RemoveFile(const std::string& path) noexcept {
  return ::unlink(path.c_str()) == 0;
}

}  // namespace base
