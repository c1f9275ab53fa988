#include "map/map_errors.h"

#include "map/umap.h"

namespace umap {

void CheckMapSize(const std::string& path, int width, int height) {
  const std::string declared = "Map file \"" + path + "\" is " + std::to_string(width) + " x " +
                               std::to_string(height) + " cells; ";
  if (width > kMaxColumns || height > kMaxRows)
    throw EMapSizeError(declared + "the largest supported map is " + std::to_string(kMaxColumns) +
                        " x " + std::to_string(kMaxRows));
  if (width == 0 && height > 0)
    throw EMapSizeError(declared + "a map with rows needs at least one column");
}

}  // namespace umap
