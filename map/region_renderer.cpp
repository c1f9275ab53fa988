// RenderMap and SaveMap: the region picture at 16 x 16 pixels a cell.
#include "base/text.h"
#include "imaging/canvas.h"
#include "map/form_images.h"
#include "map/umap.h"
#include "widgets/dialogs.h"

namespace umap {
namespace {

bool RectangleAccepted(const TMapData& map, std::int32_t sx, std::int32_t sy, std::int32_t ex,
                       std::int32_t ey) {
  return 0 <= sx && sx < ex && ex < map.MapWidth - 1 && 0 <= sy && sy < ey && ey < map.MapHeight - 1;
}

bool ShowTreesRequested(const std::string& showTrees) { return base::AsciiUpperCase(showTrees) == "Y"; }

}  // namespace

void TMapData::CopyMapTile(int x, int y, imaging::TBitmap& source) {
  MapBitmap->Canvas().CopyRect(imaging::Rect(x, y, x + kCellPixels, y + kCellPixels), source.Canvas(),
                               imaging::Rect(0, 0, kCellPixels, kCellPixels));
}

void TMapData::RenderMap(std::int32_t StartX, std::int32_t StartY, std::int32_t EndX, std::int32_t EndY,
                         const std::string& ShowTrees) {
  if (!RectangleAccepted(*this, StartX, StartY, EndX, EndY)) {
    widgets::MessageDlg(
        "Error: X Y paramiters are out of range. Kelvane Usage: Kelvane.exe <Show Trees (Y or N)> "
        "<Input Map File> <Output bitmap file> <Start X> <Start Y> <End X> <End Y>",
        widgets::mtError, widgets::Buttons(widgets::mbOK));
    widgets::RequestTermination();
    return;
  }
  imaging::TBitmap tile;
  MapBitmap = std::make_unique<imaging::TBitmap>();
  imaging::TBitmap sprite;

  MapBitmap->SetWidth((EndX - StartX + 1) * kCellPixels);
  MapBitmap->SetHeight((EndY - StartY + 1) * kCellPixels);
  imaging::TCanvas& canvas = MapBitmap->Canvas();
  canvas.Brush.Color = imaging::clBlack;
  canvas.FillRect(imaging::Rect(0, 0, MapBitmap->Width(), MapBitmap->Height()));

  const imaging::TImageList* const sets[4] = {&TileSetImages(0), &TileSetImages(1), &TileSetImages(2),
                                              &TileSetImages(3)};
  for (int y = StartY + 1; y <= EndY + 1; ++y) {
    for (int x = StartX + 1; x <= EndX + 1; ++x) {
      const TMapTile& cell = Tile(x, y);
      sets[cell.TileSet]->GetBitmap(cell.TileIndex, tile);
      CopyMapTile((x - StartX - 1) * kCellPixels, (y - StartY - 1) * kCellPixels, tile);
    }
  }

  if (ShowTreesRequested(ShowTrees)) TreePass(StartX, StartY, EndX, EndY, sprite);
}

void TMapData::SaveMap(const std::string& path) {
  if (MapBitmap) MapBitmap->SaveToFile(path);
}

}  // namespace umap
