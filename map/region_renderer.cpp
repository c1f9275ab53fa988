// RenderMap and SaveMap: the region picture at 16 x 16 pixels a cell.
#include "app/umain.h"
#include "imaging/canvas.h"
#include "imaging/dialogs.h"
#include "map/umap.h"

namespace umap {
namespace {

bool RectangleAccepted(const TMapData& map, std::int32_t sx, std::int32_t sy, std::int32_t ex,
                       std::int32_t ey) {
  return 0 <= sx && sx < ex && ex < map.MapWidth - 1 && 0 <= sy && sy < ey && ey < map.MapHeight - 1;
}

bool ShowTreesRequested(const std::string& showTrees) {
  std::string upper = showTrees;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper == "Y";
}

}  // namespace

void TMapData::CopyMapTile(int x, int y, imaging::TBitmap& source) {
  MapBitmap->Canvas().CopyRect(imaging::Rect(x, y, x + kCellPixels, y + kCellPixels), source.Canvas(),
                               imaging::Rect(0, 0, kCellPixels, kCellPixels));
}

void TMapData::RenderMap(std::int32_t StartX, std::int32_t StartY, std::int32_t EndX, std::int32_t EndY,
                         const std::string& ShowTrees) {
  if (!RectangleAccepted(*this, StartX, StartY, EndX, EndY)) {
    imaging::MessageDlg(
        "Error: X Y paramiters are out of range. Kelvane Usage: Kelvane.exe <Show Trees (Y or N)> "
        "<Input Map File> <Output bitmap file> <Start X> <Start Y> <End X> <End Y>",
        imaging::mtError, imaging::Buttons(imaging::mbOK));
    imaging::RequestTermination();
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

  const umain::TfrmKelvane& form = *umain::frmKelvane;
  imaging::TImageList* const sets[4] = {form.ilTiles0, form.ilTiles1, form.ilTiles2, form.ilTiles3};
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
