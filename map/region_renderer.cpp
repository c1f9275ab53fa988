// RenderMap and SaveMap: the region picture at 16 x 16 pixels a cell.
#include "base/rtl/text.h"
#include "imaging/canvas.h"
#include "imaging/formats/picture_file.h"
#include "map/form_images.h"
#include "map/region_bands.h"
#include "map/umap.h"
#include "map/usage_texts.h"
#include "widgets/dialogs.h"

namespace umap {
namespace {

// Deliberately strict: the last column and row of the map are never drawn,
// and a rectangle needs at least two columns and two rows (start < end), so
// a one-cell rectangle is refused. Callers have always picked rectangles by
// these rules, and pictures of the same rectangle must stay the same size.
bool RectangleAccepted(const TMapData& map, std::int32_t sx, std::int32_t sy, std::int32_t ex,
                       std::int32_t ey) {
  return 0 <= sx && sx < ex && ex < map.MapWidth - 1 && 0 <= sy && sy < ey &&
         ey < map.MapHeight - 1;
}

// The line that says why a rectangle was refused and what can be drawn.
std::string RefusalDetail(const TMapData& map, std::int32_t sx, std::int32_t sy, std::int32_t ex,
                          std::int32_t ey) {
  auto text = [](std::int64_t v) { return std::to_string(v); };
  std::string detail =
      "the map is " + text(map.MapWidth) + " x " + text(map.MapHeight) + " cells; ";
  if (map.MapWidth < 3 || map.MapHeight < 3) {
    detail +=
        "its last column and row are never drawn, so it has no rectangle of at least 2 x 2 cells "
        "to draw";
  } else {
    detail += "columns 0 to " + text(map.MapWidth - 2) + " and rows 0 to " +
              text(map.MapHeight - 2) + " can be drawn, at least 2 of each";
  }
  return detail + "; asked for columns " + text(sx) + " to " + text(ex) + ", rows " + text(sy) +
         " to " + text(ey);
}

bool ShowTreesRequested(const std::string& showTrees) {
  return base::AsciiUpperCase(showTrees) == "Y";
}

bool gBandRenderer = true;

}  // namespace

bool UseBandRendererForTesting(bool use) {
  const bool previous = gBandRenderer;
  gBandRenderer = use;
  return previous;
}

bool TMapData::PaintRegion(int StartX, int StartY, int EndX, int EndY, bool withTrees) {
  const int width = (EndX - StartX + 1) * kCellPixels, height = (EndY - StartY + 1) * kCellPixels;
  // A picture small enough to be drawn at once is drawn through the canvas;
  // a large one is painted band by band as it is written, straight from its
  // cells, which gives the same bytes without recording a drawing.
  if (!gBandRenderer || !imaging::PictureRecorded(width, height)) return false;
  const imaging::TImageList* const sets[4] = {&TileSetImages(0), &TileSetImages(1),
                                              &TileSetImages(2), &TileSetImages(3)};
  auto painter =
      TRegionPainter::Make(*this, sets, TreeImages(), StartX, StartY, EndX, EndY, withTrees);
  if (!painter) return false;
  MapBitmap = std::make_unique<imaging::TBitmap>();
  MapBitmap->SetPainted(width, height, std::move(painter));
  return true;
}

void TMapData::CopyMapTile(int x, int y, imaging::TBitmap& source) {
  MapBitmap->Canvas().CopyRect(imaging::Rect(x, y, x + kCellPixels, y + kCellPixels),
                               source.Canvas(), imaging::Rect(0, 0, kCellPixels, kCellPixels));
}

void TMapData::TilePass(int StartX, int StartY, int EndX, int EndY, imaging::TBitmap& tile) {
  const imaging::TImageList* const sets[4] = {&TileSetImages(0), &TileSetImages(1),
                                              &TileSetImages(2), &TileSetImages(3)};
  for (int y = StartY + 1; y <= EndY + 1; ++y) {
    for (int x = StartX + 1; x <= EndX + 1; ++x) {
      const TMapTile& cell = Tile(x, y);
      sets[cell.TileSet]->GetBitmap(cell.TileIndex, tile);
      CopyMapTile((x - StartX - 1) * kCellPixels, (y - StartY - 1) * kCellPixels, tile);
    }
  }
}

void TMapData::RenderMap(std::int32_t StartX, std::int32_t StartY, std::int32_t EndX,
                         std::int32_t EndY, const std::string& ShowTrees) {
  if (!RectangleAccepted(*this, StartX, StartY, EndX, EndY)) {
    // The text, "paramiters" included, is what scripts have always matched;
    // the detail goes on a line of its own.
    widgets::MessageDlg(std::string("Error: X Y paramiters are out of range. ") + kKelvaneUsage,
                        widgets::mtError, widgets::Buttons(widgets::mbOK));
    widgets::ShowNote(RefusalDetail(*this, StartX, StartY, EndX, EndY));
    widgets::RequestTermination();
    return;
  }
  const bool withTrees = ShowTreesRequested(ShowTrees);
  if (PaintRegion(StartX, StartY, EndX, EndY, withTrees)) return;
  // The two working bitmaps live for this call only: the tile pass copies
  // each tile into one, the tree pass each sprite into the other.
  imaging::TBitmap tile;
  MapBitmap = std::make_unique<imaging::TBitmap>();
  imaging::TBitmap sprite;

  MapBitmap->SetWidth((EndX - StartX + 1) * kCellPixels);
  MapBitmap->SetHeight((EndY - StartY + 1) * kCellPixels);
  imaging::TCanvas& canvas = MapBitmap->Canvas();
  canvas.Brush.Color = imaging::clBlack;
  canvas.FillRect(imaging::Rect(0, 0, MapBitmap->Width(), MapBitmap->Height()));

  TilePass(StartX, StartY, EndX, EndY, tile);
  if (withTrees) TreePass(StartX, StartY, EndX, EndY, sprite);
}

void TMapData::SaveMap(const std::string& path) {
  if (MapBitmap) imaging::WritePictureFile(*MapBitmap, path);
}

void TMapData::SaveMap(const base::TOutputTarget& cleared) {
  if (MapBitmap) imaging::WritePictureFile(*MapBitmap, cleared);
}

}  // namespace umap
