#pragma once

#include <string>

namespace base {

// Removes the name path, never what a link there reaches; false when the
// system refuses.
bool RemoveFile(const std::string& path) noexcept;

}  // namespace base
