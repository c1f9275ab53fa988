// The tree overlay: the tree table, the tree pass of RenderMap and the
// transparent draw of one sprite.
#include <iterator>

#include "imaging/canvas.h"
#include "map/form_images.h"
#include "map/umap.h"

namespace umap {
namespace {

constexpr TTreeOffsetData kTreeTable[] = {
#include "assets/tree_offsets.inc"
};
// The table's length comes from the included rows alone, so a row too few or too many fails the
// build here; with too few, InitTreeOffsets would read past the table's end.
static_assert(std::size(kTreeTable) == std::tuple_size_v<decltype(TMapData::TreeOffsets)>);

}  // namespace

void TMapData::InitTreeOffsets() {
  for (std::size_t t = 0; t < TreeOffsets.size(); ++t) TreeOffsets[t] = kTreeTable[t];
}

void TMapData::TreePass(int StartX, int StartY, int EndX, int EndY, imaging::TBitmap& sprite) {
  const imaging::TImageList& trees = TreeImages();
  // Rows go top to bottom and cells left to right, and a later sprite covers an earlier one where
  // they overlap, so changing the loop order changes the picture.
  for (int y = StartY + 1; y <= EndY + 1; ++y) {
    for (int x = StartX + 1; x <= EndX + 1; ++x) {
      const std::int32_t t = Tile(x, y).TreeType;
      if (t == kNoTree) continue;
      const TTreeOffsetData& e = TreeOffsets[static_cast<std::size_t>(t)];
      trees.GetBitmap(e.ImageIndex, sprite);
      // Grid columns count from 1: with StartX 3, cell column 4 is the picture's first and its
      // tree lands at 0 + OffsetX.
      DrawTransparent(sprite, *MapBitmap, (x - StartX - 1) * kCellPixels + e.OffsetX,
                      (y - StartY - 1) * kCellPixels + e.OffsetY, imaging::clBlack);
    }
  }
}

void DrawTransparent(imaging::TBitmap& sprite, imaging::TBitmap& target, std::int32_t x,
                     std::int32_t y, imaging::TColor colour) {
  sprite.Transparent = true;
  sprite.TransparentMode = imaging::TTransparentMode::tmFixed;
  sprite.TransparentColor = colour;
  target.Canvas().Draw(x, y, sprite);
}

}  // namespace umap
