#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/band_painter.h"
#include "imaging/image_list.h"
#include "imaging/raster.h"
#include "imaging/rect.h"

namespace umap {

class TMapData;

// The region picture drawn band by band straight from its cells, without
// going through the canvas: each band copies the 48-byte rows of its cells'
// tiles, then draws the trees that reach into it, in the order the tree
// pass draws them, as stretches of their sprites. It gives the bytes that
// the canvas calls of RenderMap give, drawn at once or recorded.
//
// Made once per picture: a table of tile pixels per cell, and per band the
// trees that touch it. Only the images the rectangle uses are read from the
// lists, which must outlive the picture (the form's do: they live until the
// process ends).
class TRegionPainter : public imaging::TBandPainter {
 public:
  // The painter of the rectangle in map coordinates, already accepted, with
  // its trees when asked; null when the lists lack what it draws with (a
  // list without images, or an image not of a tile's size), which the
  // canvas then draws. Raises what reading an image raises.
  static std::unique_ptr<TRegionPainter> Make(const TMapData& map,
                                              const imaging::TImageList* const (&tileSets)[4],
                                              const imaging::TImageList& trees, int startX,
                                              int startY, int endX, int endY, bool withTrees);

  int Width() const { return FColumns * kCell; }
  int Height() const { return FRows * kCell; }

  void PaintRows(const imaging::TRowWindow& window) const override;
  // Every band is drawn from the tile table and the filed trees alone.
  bool BandsApart() const override { return true; }
  // Trees over the tiles make a band slower to draw than to write.
  bool HeavyBands() const override { return !FDraws.empty(); }

 private:
  TRegionPainter() = default;

  static constexpr int kCell = 16;
  static constexpr std::size_t kTileRowBytes = 3 * kCell;

  struct TSprite {
    imaging::TPixelView View;
    imaging::TSpriteSpans Spans;  // without its black pixels
  };
  // One tree, 16 bytes: a picture is at most 3504 pixels a side, and the
  // largest has tens of thousands of trees.
  struct TTreeDraw {
    std::int16_t Left, Top, Right, Bottom;  // the area, clipped to the picture
    std::int16_t SourceX, SourceY;
    std::uint16_t Sprite;  // index into FSprites
  };

  const TSprite& Sprite(const imaging::TImageList& trees, int image);
  static int FirstBand(const TTreeDraw& d) { return d.Top / kBandRows; }
  static int LastBand(const TTreeDraw& d) { return (d.Bottom - 1) / kBandRows; }
  void PaintTiles(const imaging::TRowWindow& window, int y) const;

  int FColumns = 0, FRows = 0;
  // Each cell's tile (tile set x 256 + tile index), cell row by cell row;
  // and the pixels of each tile the rectangle uses, in rows of 48 bytes
  // stored bottom-up as a bitmap holds them. Two bytes a cell keep the
  // largest rectangle's cells in a quarter of what a pointer each takes.
  std::vector<std::uint16_t> FCellTiles;
  std::array<const std::uint8_t*, 4 * 256> FTilePixels{};
  std::vector<std::unique_ptr<TSprite>> FSprites;  // by sprite image, once used
  // The trees in drawing order; those of band b are FDraws[FFiled[i]] for i
  // from FBandFirst[b] to FBandFirst[b + 1] - 1.
  std::vector<TTreeDraw> FDraws;
  std::vector<std::uint32_t> FBandFirst;
  std::vector<std::uint32_t> FFiled;
};

}  // namespace umap
