/*
 * Words a map's name for messages and refuses header sizes by throwing; LoadMap checks before it
 * sets MapWidth and MapHeight, so a refused file leaves the earlier size standing.
 */
#include "map/map_errors.h"

#include "base/process/standard_streams.h"
#include "base/rtl/text.h"
#include "map/umap.h"

namespace umap {

std::string MapName(const std::string& path) {
  if (base::IsStandardStream(path)) return "the map on standard input";
  return "map file \"" + path + "\"";
}

std::string MapNameCapitalised(const std::string& path) {
  return base::CapitaliseFirst(MapName(path));
}

void CheckMapSize(const std::string& path, int width, int height) {
  const std::string declared = MapNameCapitalised(path) + " is " + std::to_string(width) + " x " +
                               std::to_string(height) + " cells; ";
  // The limits are inclusive: 220 x 220 passes, 221 x 1 throws.
  if (width > kMaxColumns || height > kMaxRows)
    throw EMapSizeError(declared + "the largest supported map is " + std::to_string(kMaxColumns) +
                        " x " + std::to_string(kMaxRows));
  // Only rows without columns are refused: 0 x 5 throws, while 0 x 0 and 5 x 0 pass.
  if (width == 0 && height > 0)
    throw EMapSizeError(declared + "a map with rows needs at least one column");
}

}  // namespace umap
