// RenderMiniMap and SaveMiniMap: the whole map at one pixel a cell.
#include <array>
#include <cstdint>

#include "base/errors/errors.h"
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
  if (palette.Count() == 0 || MiniMapBitmap->Recorded()) {
    // The canvas's way, a 1 x 1 copy a cell: for a list without images
    // (which copies nothing) and a picture held without pixels.
    for (int y = 1; y <= MapHeight - 1; ++y) {
      for (int x = 1; x <= MapWidth - 1; ++x) {
        palette.GetBitmap(Tile(x, y).TileIndex, scratch);
        CopyMiniMapPixel(x - 1, y - 1, scratch);
      }
    }
    return;
  }
  if (FillMiniMapDownColumns(palette)) return;
  // Each cell's palette entry written straight into its row: the entry's
  // one pixel, read from the list the first time the entry is used, is what
  // the copy of that image would put there.
  struct TEntry {
    std::uint8_t Bgr[3];
    bool Read = false;
  };
  std::array<TEntry, 256> entries{};
  for (int y = 1; y <= MapHeight - 1; ++y) {
    std::uint8_t* row = MiniMapBitmap->ScanLine(y - 1);
    for (int x = 1; x <= MapWidth - 1; ++x, row += 3) {
      const std::int32_t index = Tile(x, y).TileIndex;
      if (index < 0 || index > 255) {
        palette.Image(index);  // raises the list's index error
        continue;
      }
      TEntry& entry = entries[static_cast<std::size_t>(index)];
      if (!entry.Read) {
        const imaging::TBitmap& image = palette.Image(index);
        if (image.Width() < 1 || image.Height() < 1) {
          // Nothing to copy: the pixel keeps what it has.
          palette.GetBitmap(index, scratch);
          CopyMiniMapPixel(x - 1, y - 1, scratch);
          continue;
        }
        const std::uint8_t* pixel = image.ScanLine(0);
        entry = {{pixel[0], pixel[1], pixel[2]}, true};
      }
      row[0] = entry.Bgr[0];
      row[1] = entry.Bgr[1];
      row[2] = entry.Bgr[2];
    }
  }
}

// The same when every palette entry the map uses reads and has a pixel,
// which the built-in palette's always do: the grid holds the map column by
// column, so the picture is filled down its columns, each cell read in
// turn, where filling it along its rows would reach a new cache line of the
// grid at every cell. False, having drawn nothing, when an entry used does
// not read or has no pixel: the loop along the rows then raises or copies
// as ever, cell by cell in its order.
bool TMapData::FillMiniMapDownColumns(const imaging::TImageList& palette) {
  const int width = MapWidth - 1, height = MapHeight - 1;
  if (width < 1 || height < 1) return true;
  std::array<bool, 256> used{};
  for (int x = 1; x <= width; ++x) {
    for (int y = 1; y <= height; ++y) {
      const std::int32_t index = Tile(x, y).TileIndex;
      if (index < 0 || index > 255) return false;
      used[static_cast<std::size_t>(index)] = true;
    }
  }
  std::array<std::array<std::uint8_t, 3>, 256> bgr{};
  for (std::size_t index = 0; index < used.size(); ++index) {
    if (!used[index]) continue;
    const int i = static_cast<int>(index);
    if (i >= palette.Count()) return false;
    const imaging::TBitmap* image;
    try {
      image = &palette.Image(i);
    } catch (const base::Exception&) {
      return false;
    }
    if (image->Width() < 1 || image->Height() < 1) return false;
    const std::uint8_t* pixel = image->ScanLine(0);
    bgr[index] = {pixel[0], pixel[1], pixel[2]};
  }
  std::uint8_t* const top = MiniMapBitmap->ScanLine(0);
  const std::ptrdiff_t down = height > 1 ? MiniMapBitmap->ScanLine(1) - top : 0;
  for (int x = 1; x <= width; ++x) {
    std::uint8_t* pixel = top + 3 * static_cast<std::ptrdiff_t>(x - 1);
    for (int y = 1; y <= height; ++y, pixel += down) {
      const auto& c = bgr[static_cast<std::size_t>(Tile(x, y).TileIndex)];
      pixel[0] = c[0];
      pixel[1] = c[1];
      pixel[2] = c[2];
    }
  }
  return true;
}

void TMapData::SaveMiniMap(const std::string& path) {
  if (MiniMapBitmap) imaging::WritePictureFile(*MiniMapBitmap, path);
}

void TMapData::SaveMiniMap(const base::TOutputTarget& cleared) {
  if (MiniMapBitmap) imaging::WritePictureFile(*MiniMapBitmap, cleared);
}

}  // namespace umap
