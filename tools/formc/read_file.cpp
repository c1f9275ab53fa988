/*
 * Reads a file whole, in binary mode so that no line ending is translated on the way.
 */
#include "read_file.h"

#include <fstream>
#include <sstream>

#include "build_error.h"

namespace formc {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TBuildError(path.string() + ": cannot be opened");
  std::ostringstream text;
  // For an empty file this sets failbit on text, not on in, so the result is an empty string and
  // no error.
  text << in.rdbuf();
  if (in.bad()) throw TBuildError(path.string() + ": cannot be read");
  return std::move(text).str();
}

}  // namespace formc
