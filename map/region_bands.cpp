#include "map/region_bands.h"

#include <algorithm>
#include <cstring>

#include "imaging/colour.h"
#include "map/umap.h"

namespace umap {

namespace {

// The rectangle's cells, row by row: the grid holds a map column by column,
// so walking it along rows, as drawing does, would reach a new cache line
// at every cell. Copied once down its columns, the rectangle is then read
// in order.
struct TRectangleCells {
  int Columns = 0;
  std::vector<std::uint16_t> Tiles;     // tile set x 256 + tile index
  std::vector<std::uint8_t> TreeTypes;  // with trees only
};

TRectangleCells CopyCells(const TMapData& map, int startX, int startY, int endX, int endY,
                          bool withTrees) {
  TRectangleCells cells;
  cells.Columns = endX - startX + 1;
  const auto columns = static_cast<std::size_t>(cells.Columns);
  const auto size = columns * static_cast<std::size_t>(endY - startY + 1);
  cells.Tiles.resize(size);
  if (withTrees) cells.TreeTypes.resize(size);
  for (int x = startX + 1; x <= endX + 1; ++x) {
    std::size_t at = static_cast<std::size_t>(x - startX - 1);
    for (int y = startY + 1; y <= endY + 1; ++y, at += columns) {
      const TMapTile& cell = map.Tile(x, y);
      // The reader keeps TileSet within 0 ... 3, TileIndex and TreeType
      // within 0 ... 255.
      cells.Tiles[at] = static_cast<std::uint16_t>(cell.TileSet * 256 + cell.TileIndex);
      if (withTrees) cells.TreeTypes[at] = static_cast<std::uint8_t>(cell.TreeType);
    }
  }
  return cells;
}

// The images the rectangle draws, each once, read at once before the
// painter takes them in the order of its cells.
void ReadImagesAhead(const TMapData& map, const TRectangleCells& cells,
                     const imaging::TImageList* const (&tileSets)[4],
                     const imaging::TImageList& trees) {
  // Which tiles and tree types the cells use is marked first, with no
  // branch for each cell: a map's tiles and trees lie at random among its
  // cells, and a branch on each would often be guessed wrong.
  std::array<bool, 4 * 256> tileSeen{};
  for (const std::uint16_t key : cells.Tiles) tileSeen[key] = true;
  std::array<bool, 256> typeSeen{};
  for (const std::uint8_t type : cells.TreeTypes) typeSeen[type] = true;
  std::vector<imaging::TImageWanted> wanted;
  for (std::size_t key = 0; key < tileSeen.size(); ++key)
    if (tileSeen[key]) wanted.push_back({tileSets[key / 256], static_cast<int>(key % 256)});
  std::vector<bool> treeSeen(static_cast<std::size_t>(trees.Count()));
  for (std::size_t type = 0; type < typeSeen.size(); ++type) {
    if (!typeSeen[type] || type == kNoTree) continue;
    const std::int32_t image = map.TreeOffsets[type].ImageIndex;
    if (image < 0 || image >= trees.Count()) continue;
    if (!treeSeen[static_cast<std::size_t>(image)]) wanted.push_back({&trees, image});
    treeSeen[static_cast<std::size_t>(image)] = true;
  }
  imaging::ReadAhead(wanted);
}

}  // namespace

std::unique_ptr<TRegionPainter> TRegionPainter::Make(
    const TMapData& map, const imaging::TImageList* const (&tileSets)[4],
    const imaging::TImageList& trees, int startX, int startY, int endX, int endY, bool withTrees) {
  for (const imaging::TImageList* set : tileSets)
    if (set->Count() == 0) return nullptr;
  if (withTrees && trees.Count() == 0) return nullptr;
  std::unique_ptr<TRegionPainter> painter(new TRegionPainter);
  TRegionPainter& p = *painter;
  p.FColumns = endX - startX + 1;
  p.FRows = endY - startY + 1;

  TRectangleCells cells = CopyCells(map, startX, startY, endX, endY, withTrees);
  ReadImagesAhead(map, cells, tileSets, trees);
  // Each tile image once: a rectangle of the largest map names tens of
  // thousands of cells but at most 1024 tiles.
  for (const std::uint16_t key : cells.Tiles) {
    const std::uint8_t*& pixels = p.FTilePixels[key];
    if (pixels) continue;
    const imaging::TBitmap& tile = tileSets[key / 256]->Image(key % 256);
    if (tile.Width() != kCell || tile.Height() != kCell) return nullptr;
    pixels = tile.View().Data;
  }
  p.FCellTiles = std::move(cells.Tiles);

  p.FBandFirst.assign(static_cast<std::size_t>(p.FRows) + 1, 0);
  if (!withTrees) return painter;
  // The trees in the order of the tree pass: rows top to bottom, each left
  // to right; each clipped as the canvas clips a draw.
  const int width = p.Width(), height = p.Height();
  // The cells with a tree, in that order, gathered with no branch for each
  // cell (see ReadImagesAhead): each cell's row, column and tree type, in 12,
  // 12 and 8 bits (a rectangle is at most 220 cells a side).
  static_assert(kMaxRows < 4096 && kMaxColumns < 4096);
  std::vector<std::uint32_t> treeCells(cells.TreeTypes.size());
  std::size_t treeCount = 0;
  const std::uint8_t* type = cells.TreeTypes.data();
  for (std::uint32_t row = 0; row < static_cast<std::uint32_t>(p.FRows); ++row) {
    for (std::uint32_t column = 0; column < static_cast<std::uint32_t>(p.FColumns); ++column) {
      const std::uint8_t t = *type++;
      treeCells[treeCount] = row << 20 | column << 8 | t;
      treeCount += t != kNoTree;
    }
  }
  p.FDraws.reserve(treeCount);
  // Each tree type's sprite, looked up where the type first stands.
  std::array<const TSprite*, 256> sprites{};
  for (std::size_t k = 0; k < treeCount; ++k) {
    const int row = static_cast<int>(treeCells[k] >> 20);
    const int column = static_cast<int>(treeCells[k] >> 8 & 0xFFF);
    const std::uint8_t t = static_cast<std::uint8_t>(treeCells[k] & 0xFF);
    const TTreeOffsetData& e = map.TreeOffsets[t];
    if (!sprites[t]) sprites[t] = &p.Sprite(trees, e.ImageIndex);
    const TSprite& sprite = *sprites[t];
    const std::int64_t sx = std::int64_t{column} * kCell + e.OffsetX;
    const std::int64_t sy = std::int64_t{row} * kCell + e.OffsetY;
    const std::int64_t x0 = std::max<std::int64_t>(0, -sx), y0 = std::max<std::int64_t>(0, -sy);
    const std::int64_t x1 = std::min<std::int64_t>(sprite.Spans.Width, width - sx);
    const std::int64_t y1 = std::min<std::int64_t>(sprite.View.Height, height - sy);
    if (x1 <= x0 || y1 <= y0) continue;
    auto narrow = [](std::int64_t v) { return static_cast<std::int16_t>(v); };
    p.FDraws.push_back({narrow(sx + x0), narrow(sy + y0), narrow(sx + x1), narrow(sy + y1),
                        narrow(x0), narrow(y0), static_cast<std::uint16_t>(e.ImageIndex)});
  }
  // Filed under every band each touches, keeping their order within a band.
  std::vector<std::uint32_t>& first = p.FBandFirst;
  for (const TTreeDraw& d : p.FDraws)
    for (int b = FirstBand(d); b <= LastBand(d); ++b) ++first[static_cast<std::size_t>(b) + 1];
  for (std::size_t b = 1; b < first.size(); ++b) first[b] += first[b - 1];
  p.FFiled.resize(first.back());
  std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
  for (std::size_t i = 0; i < p.FDraws.size(); ++i)
    for (int b = FirstBand(p.FDraws[i]); b <= LastBand(p.FDraws[i]); ++b)
      p.FFiled[next[static_cast<std::size_t>(b)]++] = static_cast<std::uint32_t>(i);
  return painter;
}

const TRegionPainter::TSprite& TRegionPainter::Sprite(const imaging::TImageList& trees, int image) {
  const imaging::TBitmap& bitmap = trees.Image(image);
  const auto index = static_cast<std::size_t>(image);
  if (FSprites.size() <= index) FSprites.resize(index + 1);
  std::unique_ptr<TSprite>& sprite = FSprites[index];
  if (!sprite) {
    // The tree pass draws every sprite with black as its key.
    sprite = std::make_unique<TSprite>();
    sprite->View = bitmap.View();
    sprite->Spans = imaging::SpansWithoutKey(sprite->View, bitmap.Width(), bitmap.OpaqueRuns(),
                                             imaging::clBlack);
  }
  return *sprite;
}

void TRegionPainter::PaintTiles(const imaging::TRowWindow& window, int y) const {
  const int cellRow = y / kCell;
  // Row y of the picture is row (y mod 16) of its cells' tiles, which the
  // tiles store bottom-up.
  const std::size_t fromRow = static_cast<std::size_t>(kCell - 1 - y % kCell) * kTileRowBytes;
  const std::uint16_t* const keys =
      FCellTiles.data() + static_cast<std::size_t>(cellRow) * static_cast<std::size_t>(FColumns);
  std::uint8_t* to = window.Row(y);
  for (int c = 0; c < FColumns; ++c, to += kTileRowBytes)
    std::memcpy(to, FTilePixels[keys[c]] + fromRow, kTileRowBytes);
  // A row of whole tiles is a multiple of 4 bytes: there is no padding.
}

void TRegionPainter::PaintRows(const imaging::TRowWindow& window) const {
  const int first = window.Top / kBandRows, last = (window.Bottom - 1) / kBandRows;
  for (int band = first; band <= last; ++band) {
    const int top = band * kBandRows, bottom = std::min(window.Bottom, top + kBandRows);
    for (int y = top; y < bottom; ++y) PaintTiles(window, y);
    const imaging::TRowWindow rows{window.Row(bottom - 1), window.RowSize, top, bottom};
    for (std::uint32_t i = FBandFirst[static_cast<std::size_t>(band)];
         i < FBandFirst[static_cast<std::size_t>(band) + 1]; ++i) {
      const TTreeDraw& d = FDraws[FFiled[i]];
      const TSprite& sprite = *FSprites[d.Sprite];
      imaging::DrawSpriteSpans(rows, imaging::TRect{d.Left, d.Top, d.Right, d.Bottom}, sprite.View,
                               sprite.Spans, d.SourceX, d.SourceY);
    }
  }
}

}  // namespace umap
