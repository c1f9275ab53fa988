// RenderMiniMap and SaveMiniMap: the whole map at one pixel a cell.
#include "imaging/canvas.h"
#include "imaging/formats/picture_file.h"
#include "map/form_images.h"
#include "map/umap.h"

namespace umap {

void TMapData::CopyMiniMapPixel(int x, int y, imaging::TBitmap& source) {
  MiniMapBitmap->Canvas().CopyRect(imaging::Rect(x, y, x + 1, y + 1), source.Canvas(),
                                   imaging::Rect(0, 0, 1, 1));
}

void TMapData::RenderMiniMap() {
  imaging::TBitmap scratch;
  MiniMapBitmap = std::make_unique<imaging::TBitmap>();
  MiniMapBitmap->SetWidth(MapWidth - 1);
  MiniMapBitmap->SetHeight(MapHeight - 1);
  imaging::TCanvas& canvas = MiniMapBitmap->Canvas();
  canvas.Brush.Color = imaging::clBlack;
  canvas.FillRect(imaging::Rect(0, 0, MiniMapBitmap->Width(), MiniMapBitmap->Height()));

  const imaging::TImageList& palette = MiniMapImages();
  // Deliberately one column and one row short: the last column and row of a
  // map are never drawn, in the minimap as in the region picture, so pixel
  // (p, q) is the cell that the region picture calls column p, row q.
  for (int y = 1; y <= MapHeight - 1; ++y) {
    for (int x = 1; x <= MapWidth - 1; ++x) {
      palette.GetBitmap(Tile(x, y).TileIndex, scratch);
      CopyMiniMapPixel(x - 1, y - 1, scratch);
    }
  }
}

void TMapData::SaveMiniMap(const std::string& path) {
  if (MiniMapBitmap) imaging::WritePictureFile(*MiniMapBitmap, path);
}

void TMapData::SaveMiniMap(const base::TOutputTarget& cleared) {
  if (MiniMapBitmap) imaging::WritePictureFile(*MiniMapBitmap, cleared);
}

}  // namespace umap
