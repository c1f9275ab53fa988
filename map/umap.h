#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "imaging/bitmap.h"

namespace base {
class TJudgedInput;
class TOutputTarget;
}  // namespace base
namespace imaging {
class TImageList;
}  // namespace imaging

// Unit umap: the map model of one run.
namespace umap {

// The grid holds 220 columns (1 ... 220) by 221 rows (0 ... 220); row 0 is
// never written.
constexpr int kMaxColumns = 220;
constexpr int kMaxRows = 220;

struct TMapTile {
  std::int32_t TileIndex;
  std::int32_t TileSet;
  std::int32_t TreeType;
};

struct TTreeOffsetData {
  std::int32_t OffsetX;
  std::int32_t OffsetY;
  std::int32_t ImageIndex;
};

constexpr std::int32_t kNoTree = 255;
// A cell of the region picture is a square of this many pixels.
constexpr int kCellPixels = 16;

class TMapData {
 public:
  // Every field zero.
  TMapData() : Tiles{} {}
  // A TMapData as the constructor makes it, whose grid is zero without
  // being written: the run does not write the grid's 583 KB, most of which
  // a small map never uses.
  static std::unique_ptr<TMapData> Create();

  // The memory of every TMapData on the heap reads as zero before the
  // object is made (see base/memory/zeroed_block.h).
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;

  // Tiles[x - 1][y] is cell (x, y); use Tile(x, y).
  std::array<std::array<TMapTile, kMaxRows + 1>, kMaxColumns> Tiles;
  std::unique_ptr<imaging::TBitmap> MapBitmap;
  std::unique_ptr<imaging::TBitmap> MiniMapBitmap;
  std::int32_t MapWidth = 0;
  std::int32_t MapHeight = 0;
  std::array<TTreeOffsetData, 256> TreeOffsets{};

  TMapTile& Tile(int x, int y) {
    return Tiles[static_cast<std::size_t>(x - 1)][static_cast<std::size_t>(y)];
  }
  const TMapTile& Tile(int x, int y) const {
    return Tiles[static_cast<std::size_t>(x - 1)][static_cast<std::size_t>(y)];
  }

  // Reads the map file at path into the grid: judges it
  // (base::JudgeInput), then reads what was judged.
  void LoadMap(const std::string& path);
  // Reads the map that judged reached, which a judging of path gave: the
  // path is not looked up again.
  void LoadMap(const std::string& path, base::TJudgedInput judged);
  void InitTreeOffsets();
  void RenderMap(std::int32_t StartX, std::int32_t StartY, std::int32_t EndX, std::int32_t EndY,
                 const std::string& ShowTrees);
  void SaveMap(const std::string& path);
  // The same into the output that the run judged and cleared before the map
  // was read: only its last name is looked at again, in the folder it holds.
  void SaveMap(const base::TOutputTarget& cleared);
  void RenderMiniMap();
  void SaveMiniMap(const std::string& path);
  void SaveMiniMap(const base::TOutputTarget& cleared);
  // The pictures at TileSize pixels a cell instead of 16 (region) or 1
  // (minimap), made band by band from those; see scaled_bands.h.
  void SaveMapScaled(const base::TOutputTarget& cleared, int TileSize);
  void SaveMiniMapScaled(const base::TOutputTarget& cleared, int TileSize);

 private:
  void CopyMapTile(int x, int y, imaging::TBitmap& source);
  void CopyMiniMapPixel(int x, int y, imaging::TBitmap& source);
  bool FillMiniMapDownColumns(const imaging::TImageList& palette);
  void TilePass(int StartX, int StartY, int EndX, int EndY, imaging::TBitmap& tile);
  void TreePass(int StartX, int StartY, int EndX, int EndY, imaging::TBitmap& sprite);
  // Makes MapBitmap a picture painted band by band (see region_bands.h)
  // where that is how it is drawn; false when the canvas draws it.
  bool PaintRegion(int StartX, int StartY, int EndX, int EndY, bool withTrees);

  // Leaves the grid as the memory under it holds it: only for Create, whose
  // memory is zero.
  struct TOnZeroedMemory {};
  explicit TMapData(TOnZeroedMemory) {}
};

// The width and height in cells that the header of the map judged
// declares, read ahead without reading the map, so that a run can weigh them
// before it clears anything: false when that cannot be known before the
// reading (standard input, a pipe, a FIFO), or for a header that reading the
// map would refuse. A short header reads as the reader pads it.
bool PeekMapCells(const base::TJudgedInput& judged, int& width, int& height);

// Whether RenderMap paints large pictures band by band (the default) or
// draws them through the canvas as small ones are; tests draw both ways.
// Gives the previous setting.
bool UseBandRendererForTesting(bool use);

// Draws sprite on target at (x, y), leaving out its transparent pixels and
// those of exactly colour.
void DrawTransparent(imaging::TBitmap& sprite, imaging::TBitmap& target, std::int32_t x,
                     std::int32_t y, imaging::TColor colour);

// The program-wide map of the run.
extern std::unique_ptr<TMapData> MapData;

}  // namespace umap
