// The minimap: one pixel a cell, the colour of its palette entry, black
// where an entry has no pixel, and the list's own errors for entries it
// cannot give.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "base/errors/errors.h"
#include "imaging/image_list.h"
#include "map/umap.h"
#include "support/map/form_images.h"

namespace {

using testing_support::KelvaneForm;
using umap::TMapData;

// Draws with another palette while it lives.
class TPaletteGuard {
 public:
  explicit TPaletteGuard(imaging::TImageList& palette)
      : FSaved(std::exchange(KelvaneForm().ilMiniMapTiles, &palette)) {}
  ~TPaletteGuard() { KelvaneForm().ilMiniMapTiles = FSaved; }
  TPaletteGuard(const TPaletteGuard&) = delete;
  TPaletteGuard& operator=(const TPaletteGuard&) = delete;

 private:
  imaging::TImageList* FSaved;
};

// A palette of count entries, entry n of colour 0x010203 * (n + 1) mod 2^24,
// except those listed as empty (no pixel).
std::unique_ptr<imaging::TImageList> MadePalette(int count, std::initializer_list<int> empty) {
  auto palette = std::make_unique<imaging::TImageList>();
  for (int n = 0; n < count; ++n) {
    auto image = std::make_unique<imaging::TBitmap>();
    if (std::find(empty.begin(), empty.end(), n) == empty.end()) {
      image->SetSize(1, 1);
      image->SetPixel(0, 0, (0x010203u * static_cast<std::uint32_t>(n + 1)) & 0xFFFFFFu);
    }
    palette->Add(std::move(image));
  }
  return palette;
}

std::unique_ptr<TMapData> RandomMap(int w, int h, unsigned seed) {
  auto map = std::make_unique<TMapData>();
  map->MapWidth = w;
  map->MapHeight = h;
  std::mt19937 rng(seed);
  for (int y = 1; y <= h; ++y)
    for (int x = 1; x <= w; ++x)
      map->Tile(x, y) = {static_cast<std::int32_t>(rng() % 256),
                         static_cast<std::int32_t>(rng() % 4), 255};
  return map;
}

// Pixel (p, q) is cell (p + 1, q + 1)'s entry, black for an entry without a
// pixel, and the rows' padding stays zero.
void ExpectMiniMapOf(const TMapData& map, const imaging::TImageList& palette,
                     const std::string& what) {
  const imaging::TBitmap& picture = *map.MiniMapBitmap;
  ASSERT_EQ(picture.Width(), map.MapWidth - 1) << what;
  ASSERT_EQ(picture.Height(), map.MapHeight - 1) << what;
  for (int q = 0; q < picture.Height(); ++q) {
    for (int p = 0; p < picture.Width(); ++p) {
      const imaging::TBitmap& entry = palette.Image(map.Tile(p + 1, q + 1).TileIndex);
      const imaging::TColor want = entry.Width() > 0 ? entry.Pixel(0, 0) : imaging::clBlack;
      ASSERT_EQ(picture.Pixel(p, q), want) << what << ", pixel " << p << ", " << q;
    }
    const std::uint8_t* row = picture.ScanLine(q);
    for (std::size_t b = 3 * static_cast<std::size_t>(picture.Width()); b < picture.RowSize(); ++b)
      ASSERT_EQ(row[b], 0) << what << ", padding of row " << q;
  }
}

TEST(MiniMap, EachPixelIsItsCellsPaletteEntry) {
  const auto withEmpty = MadePalette(256, {0, 17, 255});
  struct TCase {
    const char* what;
    int w, h;
    const imaging::TImageList* palette;  // null: the built-in one
  };
  const TCase cases[] = {
      {"the built-in palette, 220 x 220", 220, 220, nullptr},
      {"the built-in palette, 2 x 2", 2, 2, nullptr},
      {"the built-in palette, rows of no padding", 5, 9, nullptr},
      {"the built-in palette, a column", 2, 40, nullptr},
      {"entries without a pixel", 31, 17, withEmpty.get()},
  };
  for (const TCase& c : cases) {
    auto map = RandomMap(c.w, c.h, static_cast<unsigned>(c.w * 1000 + c.h));
    imaging::TImageList& palette =
        c.palette ? const_cast<imaging::TImageList&>(*c.palette) : *KelvaneForm().ilMiniMapTiles;
    const TPaletteGuard guard(palette);
    map->RenderMiniMap();
    ExpectMiniMapOf(*map, palette, c.what);
  }
}

// An index the palette does not hold raises the list's error, wherever in
// the map the cell lies.
TEST(MiniMap, AnEntryThePaletteLacksRaisesTheListsError) {
  const auto shortPalette = MadePalette(100, {});
  struct TCase {
    const char* what;
    int x, y;
    std::int32_t index;
    const imaging::TImageList* palette;
  };
  const TCase cases[] = {
      {"an index past a short palette, first cell", 1, 1, 150, shortPalette.get()},
      {"an index past a short palette, last cell", 9, 6, 100, shortPalette.get()},
      {"an index past 255", 4, 3, 256, nullptr},
      {"a negative index", 9, 1, -1, nullptr},
  };
  for (const TCase& c : cases) {
    auto map = RandomMap(10, 7, 5);
    for (int y = 1; y <= 7; ++y)
      for (int x = 1; x <= 10; ++x) map->Tile(x, y).TileIndex %= 100;
    map->Tile(c.x, c.y).TileIndex = c.index;
    imaging::TImageList& palette =
        c.palette ? const_cast<imaging::TImageList&>(*c.palette) : *KelvaneForm().ilMiniMapTiles;
    const TPaletteGuard guard(palette);
    EXPECT_THROW(map->RenderMiniMap(), base::EListError) << c.what;
  }
}

}  // namespace
