// The region renderer: the rectangles it takes, the geometry of a region,
// the tile set by cell, and the tree switch.
#include <gtest/gtest.h>

#include <memory>

#include "map/umap.h"
#include "support/imaging/block_equals.h"
#include "support/map/form_images.h"
#include "support/widgets/dialog_guards.h"
#include "widgets/dialogs.h"

namespace {

using testing_support::BlockEquals;
using testing_support::KelvaneForm;
using umap::TMapData;

// A map whose cell (x, y) shows tile (x + 10 y) mod 256 of set (x + y) mod 4,
// and has no tree.
std::unique_ptr<TMapData> NumberedMap(int w, int h) {
  auto map = std::make_unique<TMapData>();
  map->MapWidth = w;
  map->MapHeight = h;
  for (int y = 1; y <= h; ++y)
    for (int x = 1; x <= w; ++x) map->Tile(x, y) = {(x + 10 * y) % 256, (x + y) % 4, 255};
  // Fills the placement table, which is zero in a new map. The cells need no table here, since
  // their tree type 255 means no tree.
  map->InitTreeOffsets();
  return map;
}

// The set numbers passed in come from cells holding a sum mod 4, or are written out as 0 and 2, so
// they stay within 0 to 3. The list belongs to the form and is only borrowed.
const imaging::TImageList& TileSet(int set) {
  return *KelvaneForm().TileSets[set];
}

// FDialogGuard is built from FDialogs, so FDialogs must stay declared before it. Members are
// destroyed in reverse order, which takes the guard away while the backend still exists.
class RegionRendererTest : public ::testing::Test {
 protected:
  void SetUp() override { KelvaneForm(); }
  widgets::TRecordingDialogBackend FDialogs;
  testing_support::TDialogBackendGuard FDialogGuard{FDialogs};
  testing_support::TTerminationGuard FTerminationGuard;
};

// The start counts from 0 and the end is included, so the last end column is width - 2. The start
// must lie strictly before the end on both axes: 3 to 3 is refused like 4 to 3. The INT32 rows
// catch a check whose own arithmetic would overflow.
TEST_F(RegionRendererTest, RangeCheckBoundaries) {
  struct Case {
    int sx, sy, ex, ey;
    bool accepted;
  };
  // On a 10 x 10 map the rectangle may end at column and row 8.
  // clang-format off
  const Case cases[] = {
      {0, 0, 8, 8, true},   {0, 0, 9, 8, false},  {0, 0, 8, 9, false},  {-1, 0, 8, 8, false},
      {0, -1, 8, 8, false}, {3, 0, 3, 8, false},  {0, 4, 8, 4, false},  {4, 0, 3, 8, false},
      {7, 7, 8, 8, true},   {0, 0, 1, 1, true},   {8, 0, 9, 1, false},  {0, 0, -1, 8, false},
      {INT32_MIN, 0, 8, 8, false}, {0, 0, INT32_MAX, 8, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Dialogs and the termination request outlive a case. Without this reset, a second refusal
    // would count two dialogs and an accepted case would still see termination requested.
    FDialogs.Dialogs.clear();
    widgets::ResetTermination();
    // A new map starts with a null MapBitmap, so a null after a refusal cannot be confused with a
    // picture left by an earlier case.
    auto map = NumberedMap(10, 10);
    map->RenderMap(c.sx, c.sy, c.ex, c.ey, "N");
    const std::string where = std::to_string(c.sx) + "," + std::to_string(c.sy) + "," +
                              std::to_string(c.ex) + "," + std::to_string(c.ey);
    if (c.accepted) {
      ASSERT_NE(map->MapBitmap, nullptr) << where;
      // Both ends are drawn: columns 0 to 8 give (8 - 0 + 1) * 16 = 144 pixels.
      EXPECT_EQ(map->MapBitmap->Width(), (c.ex - c.sx + 1) * 16);
      EXPECT_TRUE(FDialogs.Dialogs.empty()) << where;
      EXPECT_FALSE(widgets::TerminationRequested());
    } else {
      EXPECT_EQ(map->MapBitmap, nullptr) << where;
      ASSERT_EQ(FDialogs.Dialogs.size(), 1u) << where;
      EXPECT_EQ(FDialogs.Dialogs[0].Caption, "Error");
      EXPECT_EQ(FDialogs.Dialogs[0].Type, widgets::mtError);
      EXPECT_EQ(FDialogs.Dialogs[0].Text,
                "Error: X Y paramiters are out of range. Kelvane Usage: Kelvane.exe <Show Trees (Y "
                "or N)> "
                "<Input Map File> <Output bitmap file> <Start X> <Start Y> <End X> <End Y>");
      EXPECT_TRUE(widgets::TerminationRequested());
    }
  }
}

// The smallest accepted rectangle ends at column 1, which needs a width of 3. Widths 0, 1 and 2
// allow an end of -2, -1 and 0. The height of 10 would accept the rows, so the width alone causes
// the refusal.
TEST_F(RegionRendererTest, SmallMapsRefuseEveryRectangle) {
  for (int size : {0, 1, 2}) {
    auto map = NumberedMap(size, 10);
    map->RenderMap(0, 0, 1, 1, "N");
    EXPECT_EQ(map->MapBitmap, nullptr) << size;
  }
}

TEST_F(RegionRendererTest, GeometryOfTheTwelveBySixCase) {
  auto map = NumberedMap(12, 6);
  // The end (10, 4) is the last one that a 12 x 6 map allows. Columns 3 to 10 give 8 * 16 = 128
  // pixels, rows 0 to 4 give 5 * 16 = 80.
  map->RenderMap(3, 0, 10, 4, "N");
  ASSERT_NE(map->MapBitmap, nullptr);
  const imaging::TBitmap& pic = *map->MapBitmap;
  ASSERT_EQ(pic.Width(), 128);
  ASSERT_EQ(pic.Height(), 80);
  // Every square shows its cell's tile; cell (4, 1) at (0, 0), (11, 5) at (112, 64).
  for (int y = 1; y <= 5; ++y)
    for (int x = 4; x <= 11; ++x) {
      const auto& cell = map->Tile(x, y);
      ASSERT_TRUE(
          BlockEquals(pic, (x - 4) * 16, (y - 1) * 16, TileSet(cell.TileSet).Image(cell.TileIndex)))
          << x << "," << y;
    }
}

TEST_F(RegionRendererTest, TileSetSelectsTheList) {
  auto map = NumberedMap(4, 4);
  map->Tile(1, 1) = {17, 2, 255};
  map->Tile(2, 1) = {17, 0, 255};
  map->RenderMap(0, 0, 2, 2, "N");
  EXPECT_TRUE(BlockEquals(*map->MapBitmap, 0, 0, TileSet(2).Image(17)));
  EXPECT_TRUE(BlockEquals(*map->MapBitmap, 16, 0, TileSet(0).Image(17)));
  // Shows that image 17 differs between sets 0 and 2. If they were alike, the two checks above
  // would pass even with the set ignored.
  EXPECT_FALSE(BlockEquals(*map->MapBitmap, 0, 0, TileSet(0).Image(17)));
}

TEST_F(RegionRendererTest, WithoutTreesASquareDependsOnItsCellAlone) {
  auto map = NumberedMap(12, 12);
  for (int y = 1; y <= 12; ++y)
    for (int x = 1; x <= 12; ++x) map->Tile(x, y).TreeType = 104 % 7 + 88;  // trees that reach far
  map->RenderMap(0, 0, 6, 6, "N");
  // The next RenderMap puts its picture in the same member, so the first one is moved out to keep
  // it.
  auto first = std::move(map->MapBitmap);
  map->RenderMap(4, 5, 10, 10, "n");
  // Cell (6, 7) is in both: at (5, 6) of the first and (1, 1) of the second picture.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(first->Pixel(80 + x, 96 + y), map->MapBitmap->Pixel(16 + x, 16 + y));
}

TEST_F(RegionRendererTest, ShowTreesSwitch) {
  struct Case {
    const char* text;
    bool trees;
  };
  // clang-format off
  const Case cases[] = {{"Y", true},  {"y", true},   {"N", false},  {"", false},     {"Yes", false},
                        {"Y ", false}, {" Y", false}, {"YY", false}, {"\xff", false}, {"n", false}};
  // clang-format on
  for (const Case& c : cases) {
    auto map = NumberedMap(4, 4);
    // The cell (2, 2) is the square whose top-left is pixel (16, 16), the pixel read below. The
    // refused switches also prove that the tile itself does not have this colour there.
    map->Tile(2, 2).TreeType = 28;  // one pixel of 635737 at the square's top-left
    map->RenderMap(0, 0, 2, 2, c.text);
    const bool drawn = map->MapBitmap->Pixel(16, 16) == 0x635737;
    EXPECT_EQ(drawn, c.trees) << '"' << c.text << '"';
  }
}

}  // namespace
