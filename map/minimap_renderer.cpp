// RenderMiniMap and SaveMiniMap: the whole map at one pixel a cell.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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
  const imaging::TImageList& palette = MiniMapImages();
  // Every pixel written over, the black background cannot show: it is left
  // out, as the picture's memory would otherwise be written twice.
  if (palette.Count() > 0 && !MiniMapBitmap->Recorded() && FillMiniMapDownColumns(palette)) return;
  imaging::TCanvas& canvas = MiniMapBitmap->Canvas();
  canvas.Brush.Color = imaging::clBlack;
  canvas.FillRect(imaging::Rect(0, 0, MiniMapBitmap->Width(), MiniMapBitmap->Height()));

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

namespace {

// A palette entry's colour as the picture holds it: blue, green and red in
// the first three bytes of memory, then a byte of the flags below, which a
// colour read has clear. Stored whole, the flags' byte lands on the next
// pixel of the row, written after it, so it is stored whole only where one
// follows.
using TColourWord = std::uint32_t;
constexpr std::uint8_t kUnread = 1;    // not looked at yet
constexpr std::uint8_t kUnusable = 2;  // does not read, or has no pixel
// Whether a word has a flag set: one test of the flags' byte.
constexpr TColourWord kFlagsByte = std::endian::native == std::endian::little ? 0xFF000000u : 0xFFu;

TColourWord MakeColourWord(std::uint8_t blue, std::uint8_t green, std::uint8_t red,
                           std::uint8_t flags) {
  const std::uint8_t bytes[4] = {blue, green, red, flags};
  TColourWord word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

TColourWord PaletteColour(const imaging::TImageList& palette, int index) {
  const TColourWord unusable = MakeColourWord(0, 0, 0, kUnusable);
  if (index >= palette.Count()) return unusable;
  const imaging::TBitmap* image;
  try {
    image = &palette.Image(index);
  } catch (const base::Exception&) {
    return unusable;
  }
  if (image->Width() < 1 || image->Height() < 1) return unusable;
  const std::uint8_t* pixel = image->ScanLine(0);
  return MakeColourWord(pixel[0], pixel[1], pixel[2], 0);
}

}  // namespace

// The same when every palette entry the map uses reads and has a pixel,
// which the built-in palette's always do: the grid holds the map column by
// column, so the picture is filled down its columns, each cell read in
// turn, where filling it along its rows would reach a new cache line of the
// grid at every cell. An entry is read the first time a cell uses it. False
// when one does not read or has no pixel, or a cell's index lies outside
// the palette: the loop along the rows then fills the picture again from
// black and raises or copies as ever, cell by cell in its order.
bool TMapData::FillMiniMapDownColumns(const imaging::TImageList& palette) {
  const int width = MapWidth - 1, height = MapHeight - 1;
  if (width < 1 || height < 1) return true;
  std::array<TColourWord, 256> colours;
  colours.fill(MakeColourWord(0, 0, 0, kUnread));
  std::uint8_t* const top = MiniMapBitmap->ScanLine(0);
  const std::ptrdiff_t down = height > 1 ? MiniMapBitmap->ScanLine(1) - top : 0;
  // One column: whole words where the next pixel of the row follows, three
  // bytes in the last, whose fourth would be the row's padding or the first
  // pixel of the next row.
  const auto fillColumn = [&]<bool kWholeWords>(int x) {
    std::uint8_t* pixel = top + 3 * static_cast<std::ptrdiff_t>(x - 1);
    const TMapTile* cell = &Tile(x, 1);
    for (const TMapTile* const end = cell + height; cell != end; ++cell, pixel += down) {
      const auto index = static_cast<std::uint32_t>(cell->TileIndex);
      if (index > 255) return false;
      TColourWord colour = colours[index];
      if (colour & kFlagsByte) {
        // Unread: the first entry found unusable ends the fill.
        colour = PaletteColour(palette, static_cast<int>(index));
        if (colour & kFlagsByte) return false;
        colours[index] = colour;
      }
      std::memcpy(pixel, &colour, kWholeWords ? 4 : 3);
    }
    return true;
  };
  for (int x = 1; x < width; ++x)
    if (!fillColumn.operator()<true>(x)) return false;
  return fillColumn.operator()<false>(width);
}

void TMapData::SaveMiniMap(const std::string& path) {
  if (MiniMapBitmap) imaging::WritePictureFile(*MiniMapBitmap, path);
}

void TMapData::SaveMiniMap(const base::TOutputTarget& cleared) {
  if (MiniMapBitmap) imaging::WritePictureFile(*MiniMapBitmap, cleared);
}

}  // namespace umap
