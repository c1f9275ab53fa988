// Arbitrary bytes as a map file and a rectangle of it, drawn as both
// programs draw them: the minimap of a small map, and a cut rectangle of at
// most kMaxSpan + 1 cells a side with its trees, drawn at once, recorded
// through the canvas and painted band by band, which must give the same
// bytes. Each input stays cheap; reading maps of
// every size is fuzz_map_read's part.
//
// Input: four 16-bit little-endian signed numbers, the rectangle StartX,
// StartY, EndX, EndY (an end of -1 stands for the last drawn column or row,
// as on the command line), then the bytes of the map file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "app/umain.h"
#include "base/errors/errors.h"
#include "fuzz/forgotten_dialogs.h"
#include "fuzz/memory_file.h"
#include "fuzz/reused_map.h"
#include "imaging/bitmap.h"
#include "imaging/image_list.h"
#include "map/umap.h"
#include "widgets/dialogs.h"

namespace {

constexpr std::size_t kRectangleBytes = 8;
// A rectangle is cut to at most kMaxSpan + 1 cells a side: enough for the
// tallest tree to reach in from cells beyond its edges.
constexpr std::int32_t kMaxSpan = 8;
// The minimap is drawn of maps of at most this many columns and rows.
constexpr int kMaxMiniMapSide = 48;

std::int32_t Signed16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

// Minimap pixel (p, q) shows cell (p + 1, q + 1) in its palette colour.
void CheckMiniMap(umap::TMapData& map) {
  imaging::TBitmap& picture = *map.MiniMapBitmap;
  const int width = map.MapWidth > 1 ? map.MapWidth - 1 : 0;
  const int height = map.MapHeight > 1 ? map.MapHeight - 1 : 0;
  if (picture.Width() != width || picture.Height() != height) std::abort();
  picture.Materialise();
  const imaging::TImageList& palette = *umain::frmKelvane->ilMiniMapTiles;
  for (int q = 0; q < height; ++q)
    for (int p = 0; p < width; ++p)
      if (picture.Pixel(p, q) != palette.Image(map.Tile(p + 1, q + 1).TileIndex).Pixel(0, 0))
        std::abort();
}

widgets::TRecordingDialogBackend gDialogs;

// Draws the rectangle with trees, with pictures of at least threshold bytes
// recorded (painted band by band, or recorded through the canvas), as a run
// does; the picture, or null for a refused rectangle.
std::unique_ptr<imaging::TBitmap> DrawRegion(umap::TMapData& map, std::int32_t startX,
                                             std::int32_t startY, std::int32_t endX,
                                             std::int32_t endY, std::size_t threshold, bool bands) {
  gDialogs.Dialogs.clear();
  widgets::ResetTermination();
  const std::size_t previous = imaging::SetRecordingThresholdForTesting(threshold);
  const bool previousBands = umap::UseBandRendererForTesting(bands);
  map.MapBitmap.reset();
  map.RenderMap(startX, startY, endX, endY, "Y");
  umap::UseBandRendererForTesting(previousBands);
  imaging::SetRecordingThresholdForTesting(previous);
  // A refused rectangle is reported and draws nothing.
  if (!map.MapBitmap && (gDialogs.Dialogs.size() != 1 || !widgets::TerminationRequested()))
    std::abort();
  return std::move(map.MapBitmap);
}

// The pixel data that saving the recorded picture hands on is that of the
// picture drawn at once.
void CheckSameBytes(const imaging::TBitmap& recorded, const imaging::TBitmap& atOnce) {
  if (recorded.Width() != atOnce.Width() || recorded.Height() != atOnce.Height()) std::abort();
  if (!recorded.Recorded() || atOnce.Recorded()) std::abort();
  std::size_t at = 0;
  const std::uint8_t* expected = atOnce.PixelData();
  recorded.WritePixelData([&](const std::uint8_t* data, std::size_t size) {
    if (at + size > atOnce.PixelDataSize() || std::memcmp(data, expected + at, size) != 0)
      std::abort();
    at += size;
  });
  if (at != atOnce.PixelDataSize()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  widgets::SetDialogBackend(&gDialogs);
  // The form lives as long as the process, as in the program.
  new umain::TfrmKelvane;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzzing::TMemoryFile file;
  if (size < kRectangleBytes) return -1;
  const std::int32_t startX = Signed16(data), startY = Signed16(data + 2);
  std::int32_t endX = Signed16(data + 4), endY = Signed16(data + 6);
  file.Replace(data + kRectangleBytes, size - kRectangleBytes);

  const fuzzing::TDialogsForgotten forgotten(gDialogs);
  widgets::ResetTermination();
  static fuzzing::TReusedMap reused;
  const fuzzing::TReusedMap::TForInput map(reused, data + kRectangleBytes, size - kRectangleBytes);
  try {
    map->LoadMap(file.Path());
  } catch (const base::Exception&) {
    // Headers the grid cannot hold are refused; nothing is drawn from them.
    return 0;
  }
  if (map->MapWidth > umap::kMaxColumns || map->MapHeight > umap::kMaxRows) std::abort();

  if (map->MapWidth <= kMaxMiniMapSide && map->MapHeight <= kMaxMiniMapSide) {
    map->RenderMiniMap();
    CheckMiniMap(*map);
  }
  if (endX == -1) endX = map->MapWidth - 2;
  if (endY == -1) endY = map->MapHeight - 2;
  if (startX >= 0 && endX - startX > kMaxSpan) endX = startX + kMaxSpan;
  if (startY >= 0 && endY - startY > kMaxSpan) endY = startY + kMaxSpan;
  map->InitTreeOffsets();
  const auto atOnce =
      DrawRegion(*map, startX, startY, endX, endY, std::numeric_limits<std::size_t>::max(), true);
  const auto recorded = DrawRegion(*map, startX, startY, endX, endY, 0, false);
  const auto painted = DrawRegion(*map, startX, startY, endX, endY, 0, true);
  if (!atOnce != !recorded || !atOnce != !painted) std::abort();
  if (!atOnce) return 0;
  // An accepted rectangle is drawn at 16 x 16 pixels a cell.
  if (atOnce->Width() != (endX - startX + 1) * 16 || atOnce->Height() != (endY - startY + 1) * 16)
    std::abort();
  CheckSameBytes(*recorded, *atOnce);
  CheckSameBytes(*painted, *atOnce);
  return 0;
}
