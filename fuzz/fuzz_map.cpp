// Arbitrary bytes as a map file, read and drawn as both programs draw it.
//
// Input: four 16-bit little-endian signed numbers, the rectangle StartX,
// StartY, EndX, EndY (an end of -1 stands for the last drawn column or row,
// as on the command line), then the bytes of the map file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/umain.h"
#include "base/errors.h"
#include "imaging/bitmap.h"
#include "imaging/image_list.h"
#include "map/umap.h"
#include "widgets/dialogs.h"

namespace {

constexpr std::size_t kRectangleBytes = 8;
constexpr std::int32_t kMaxSpan = 40;

// The map file lives in memory and is reached through its /proc/self/fd path.
struct TMemoryFile {
  TMemoryFile() : Fd(::memfd_create("fuzz-map", MFD_CLOEXEC)) {
    if (Fd < 0) std::abort();
    Path = "/proc/self/fd/" + std::to_string(Fd);
  }
  void Replace(const std::uint8_t* data, std::size_t size) {
    if (::ftruncate(Fd, 0) != 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pwrite(Fd, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
  }
  int Fd;
  std::string Path;
};

std::int32_t Signed16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

// Every cell holds what the reading rules give for the file's bytes (26 past
// its end), and no other cell is touched.
void CheckCells(const umap::TMapData& map, const std::uint8_t* file, std::size_t size) {
  auto byte = [&](std::size_t at) -> std::int32_t { return at < size ? file[at] : 26; };
  const int w = map.MapWidth, h = map.MapHeight;
  for (int x = 1; x <= umap::kMaxColumns; ++x)
    for (int y = 0; y <= umap::kMaxRows; ++y) {
      const umap::TMapTile& cell = map.Tile(x, y);
      const bool read = h == 0 ? x == 1 && y == 1 : x <= w && y >= 1 && y <= h;
      if (!read) {
        if (cell.TileIndex != 0 || cell.TileSet != 0 || cell.TreeType != 0) std::abort();
        continue;
      }
      const std::size_t at =
          8 + 23 * (static_cast<std::size_t>(y - 1) * static_cast<std::size_t>(w) + (x - 1));
      if (cell.TileIndex != byte(at) || cell.TileSet != byte(at + 3) % 4 ||
          cell.TreeType != byte(at + 5))
        std::abort();
    }
}

// Minimap pixel (p, q) shows cell (p + 1, q + 1) in its palette colour.
void CheckMiniMap(const umap::TMapData& map) {
  const imaging::TBitmap& picture = *map.MiniMapBitmap;
  const int width = map.MapWidth > 1 ? map.MapWidth - 1 : 0;
  const int height = map.MapHeight > 1 ? map.MapHeight - 1 : 0;
  if (picture.Width() != width || picture.Height() != height) std::abort();
  const imaging::TImageList& palette = *umain::frmKelvane->ilMiniMapTiles;
  for (int q = 0; q < height; ++q)
    for (int p = 0; p < width; ++p)
      if (picture.Pixel(p, q) != palette.Image(map.Tile(p + 1, q + 1).TileIndex).Pixel(0, 0))
        std::abort();
}

widgets::TRecordingDialogBackend gDialogs;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  widgets::SetDialogBackend(&gDialogs);
  // The form lives as long as the process, as in the program.
  new umain::TfrmKelvane;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TMemoryFile file;
  if (size < kRectangleBytes) return -1;
  const std::int32_t startX = Signed16(data), startY = Signed16(data + 2);
  std::int32_t endX = Signed16(data + 4), endY = Signed16(data + 6);
  file.Replace(data + kRectangleBytes, size - kRectangleBytes);

  gDialogs.Dialogs.clear();
  widgets::ResetTermination();
  auto map = std::make_unique<umap::TMapData>();
  try {
    map->LoadMap(file.Path);
  } catch (const base::Exception&) {
    // Headers the grid cannot hold are refused; nothing is drawn from them.
    return 0;
  }
  if (map->MapWidth > umap::kMaxColumns || map->MapHeight > umap::kMaxRows) std::abort();
  CheckCells(*map, data + kRectangleBytes, size - kRectangleBytes);

  map->RenderMiniMap();
  CheckMiniMap(*map);
  if (endX == -1) endX = map->MapWidth - 2;
  if (endY == -1) endY = map->MapHeight - 2;
  // Wide rectangles only cost time: draw at most kMaxSpan + 1 cells a side.
  if (startX >= 0 && endX - startX > kMaxSpan) endX = startX + kMaxSpan;
  if (startY >= 0 && endY - startY > kMaxSpan) endY = startY + kMaxSpan;
  map->InitTreeOffsets();
  map->RenderMap(startX, startY, endX, endY, "Y");
  // A refused rectangle is reported and draws nothing; an accepted one is
  // drawn at 16 x 16 pixels a cell.
  if (!map->MapBitmap) {
    if (gDialogs.Dialogs.size() != 1 || !widgets::TerminationRequested()) std::abort();
  } else if (map->MapBitmap->Width() != (endX - startX + 1) * 16 ||
             map->MapBitmap->Height() != (endY - startY + 1) * 16) {
    std::abort();
  }
  return 0;
}
