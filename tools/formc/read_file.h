#pragma once

#include <filesystem>
#include <string>

namespace formc {

// The whole file as bytes. Raises TBuildError naming the file when it cannot
// be opened or read.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace formc
