#include "map/map_errors.h"

#include "map/umap.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace umap {
namespace {

bool FolderExists(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;
  std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

imaging::EInOutError IoError(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
      if (!FolderExists(path)) return imaging::EInOutError("Invalid filename", 3);
      return imaging::EInOutError("File not found", 2);
    case ENOTDIR:
      return imaging::EInOutError("Invalid filename", 3);
    case EMFILE:
    case ENFILE:
      return imaging::EInOutError("Too many open files", 4);
    case EACCES:
    case EPERM:
      return imaging::EInOutError("Access denied", 5);
    case EBADF:
      return imaging::EInOutError("Invalid file handle", 6);
    default: {
      char text[48];
      std::snprintf(text, sizeof text, "Unknown Run-Time error : %3.3d", error);
      return imaging::EInOutError(text, error);
    }
  }
}


void CheckMapSize(const std::string& path, int width, int height) {
  const std::string declared =
      "Map file \"" + path + "\" is " + std::to_string(width) + " x " + std::to_string(height) + " cells; ";
  if (width > kMaxColumns || height > kMaxRows)
    throw EMapSizeError(declared + "the largest supported map is " + std::to_string(kMaxColumns) + " x " +
                        std::to_string(kMaxRows));
  if (width == 0 && height > 0) throw EMapSizeError(declared + "a map with rows needs at least one column");
}

}  // namespace umap
