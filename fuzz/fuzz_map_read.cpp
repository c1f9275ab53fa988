// Arbitrary bytes as a map file, read as both programs read it: the header
// rules and LoadMap alone, nothing drawn, so that each input costs little.
//
// Input: the bytes of the map file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/forgotten_dialogs.h"
#include "fuzz/memory_file.h"
#include "fuzz/reused_map.h"
#include "map/map_errors.h"
#include "map/umap.h"
#include "widgets/dialogs.h"

namespace {

// Every byte past the end of the file reads as this.
constexpr std::uint8_t kPastEnd = 26;

bool AllZero(const umap::TMapTile* cells, std::size_t count) {
  static const umap::TMapTile kZero[umap::kMaxRows + 1] = {};
  return count == 0 || std::memcmp(cells, kZero, count * sizeof(umap::TMapTile)) == 0;
}

// Each cell that the file's records fill holds what the reading rules give
// for its bytes, and no other cell is touched. A map whose header was
// refused has no cell read. The check walks each column of the grid once,
// comparing the cells no record reaches as one block: most of an input's
// time would go here otherwise.
// The check itself is left out of the coverage that guides the fuzzer.
__attribute__((no_sanitize("coverage"))) void CheckCells(const umap::TMapData& map,
                                                         const std::uint8_t* file, std::size_t size,
                                                         bool refused) {
  auto byte = [&](std::size_t at) -> std::int32_t { return at < size ? file[at] : kPastEnd; };
  const int w = map.MapWidth, h = map.MapHeight;
  for (int x = 1; x <= umap::kMaxColumns; ++x) {
    const umap::TMapTile* column = &map.Tile(x, 0);
    // Rows first ... last of this column were read.
    int first = 1, last = 0;
    if (!refused && x <= std::max(w, 1)) last = h == 0 ? (x == 1 ? 1 : 0) : h;
    if (last == 0) first = umap::kMaxRows + 1;
    if (!AllZero(column, static_cast<std::size_t>(std::min(first, umap::kMaxRows + 1))) ||
        !AllZero(column + last + 1, static_cast<std::size_t>(umap::kMaxRows - last)))
      std::abort();
    for (int y = first; y <= last; ++y) {
      const std::size_t record =
          h == 0 ? 0 : static_cast<std::size_t>(y - 1) * static_cast<std::size_t>(w) + (x - 1);
      const std::size_t at = 8 + 23 * record;
      const umap::TMapTile& cell = column[y];
      if (cell.TileIndex != byte(at) || cell.TileSet != byte(at + 3) % 4 ||
          cell.TreeType != byte(at + 5))
        std::abort();
    }
  }
}

widgets::TRecordingDialogBackend gDialogs;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  widgets::SetDialogBackend(&gDialogs);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzzing::TMemoryFile file;
  file.Replace(data, size);
  const fuzzing::TDialogsForgotten forgotten(gDialogs);

  // The header rules: the grid holds at most 220 columns and 220 rows, and a
  // map with rows needs a column.
  const int width = size > 0 ? data[0] : kPastEnd;
  const int height = size > 4 ? data[4] : kPastEnd;
  const bool refused =
      width > umap::kMaxColumns || height > umap::kMaxRows || (width == 0 && height > 0);

  static fuzzing::TReusedMap reused;
  const fuzzing::TReusedMap::TForInput map(reused, data, size);
  try {
    map->LoadMap(file.Path());
  } catch (const umap::EMapSizeError&) {
    // Refused before anything was stored.
    if (!refused || map->MapWidth != 0 || map->MapHeight != 0) std::abort();
    CheckCells(*map, data, size, true);
    return 0;
  }
  if (refused || map->MapWidth != width || map->MapHeight != height) std::abort();
  CheckCells(*map, data, size, false);
  return 0;
}
