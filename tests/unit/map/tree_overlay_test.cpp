// The tree overlay: sprites drawn pixel for pixel at their placements, and
// the table of placements.
#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <vector>

#include "map/umap.h"
#include "support/map/form_images.h"
#include "widgets/dialogs.h"

namespace {

using testing_support::KelvaneForm;
using umap::TMapData;

// The colour of the single-pixel sprite, image 255 of the tree list.
constexpr std::uint32_t kTrunk = 0x635737;

std::unique_ptr<TMapData> GrassMap(int w, int h) {
  auto map = std::make_unique<TMapData>();
  map->MapWidth = w;
  map->MapHeight = h;
  // Index and set vary from cell to cell, so a shifted tile shows up in a comparison. Cell (3, 2)
  // gets index 9 + 14 = 23 of set 6 % 4 = 2.
  for (int y = 1; y <= h; ++y)
    for (int x = 1; x <= w; ++x) map->Tile(x, y) = {(3 * x + 7 * y) % 245, (x * y) % 4, 255};
  map->InitTreeOffsets();
  return map;
}

struct Placement {
  int sprite;
  // May be negative or past the edge; Expected clips such a sprite.
  int x, y;  // top-left on the picture
};

// The picture that the tiles alone give, with the sprites laid over it in
// order: a sprite pixel shows unless it is transparent or black.
std::vector<std::uint32_t> Expected(const imaging::TBitmap& tilesOnly,
                                    const std::vector<Placement>& sprites) {
  std::vector<std::uint32_t> px;
  // Row by row, so pixel (tx, ty) sits at ty * width + tx. On a picture 64 wide, (32, 16) is
  // element 1056.
  for (int y = 0; y < tilesOnly.Height(); ++y)
    for (int x = 0; x < tilesOnly.Width(); ++x) px.push_back(tilesOnly.Pixel(x, y));
  for (const Placement& p : sprites) {
    const imaging::TBitmap& s = KelvaneForm().ilTrees->Image(p.sprite);
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x) {
        const int tx = p.x + x, ty = p.y + y;
        // Clips each pixel by itself. A sprite at (-6, -6) would otherwise give negative positions
        // and index outside the vector.
        if (tx < 0 || ty < 0 || tx >= tilesOnly.Width() || ty >= tilesOnly.Height()) continue;
        if (s.PixelTransparent(x, y) || s.Pixel(x, y) == 0) continue;
        // A later sprite overwrites an earlier one, so the order of the list is the drawing order
        // that the renderer must match.
        px[static_cast<std::size_t>(ty * tilesOnly.Width() + tx)] = s.Pixel(x, y);
      }
  }
  return px;
}

// Uses the same row order as Expected, so the two vectors can be compared directly; pictures of
// different size fail through their length.
std::vector<std::uint32_t> Pixels(const imaging::TBitmap& b) {
  std::vector<std::uint32_t> px;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) px.push_back(b.Pixel(x, y));
  return px;
}

// A placement is the cell's square plus the offset of its tree type. With the rectangle starting
// at (0, 0), type 12 with offset (-6, 8) on cell (3, 2) lands at (2 * 16 - 6, 16 + 8) = (26, 24).
struct TreeCase {
  const char* name;
  std::vector<std::pair<std::pair<int, int>, int>> trees;  // cell (x, y) -> tree type
  // Counted from 0 with the end included, while the cells above count from 1.
  int sx, sy, ex, ey;
  std::vector<Placement> expected;
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const TreeCase& c, std::ostream* os) {
  *os << c.name;
}

class TreeOverlay : public ::testing::TestWithParam<TreeCase> {
 protected:
  void SetUp() override { KelvaneForm(); }
};

// Renders the same rectangle twice, first without trees as the base for Expected, then with them.
// Tiles are thus taken from the renderer itself, and this test judges just what the trees add.
TEST_P(TreeOverlay, PixelForPixel) {
  const TreeCase& c = GetParam();
  auto map = GrassMap(12, 12);
  map->RenderMap(c.sx, c.sy, c.ex, c.ey, "N");
  auto tilesOnly = std::move(map->MapBitmap);
  // The order of this list does not set the drawing order: LowerTreeOnTop names the lower cell
  // first and still expects it drawn last.
  for (const auto& [cell, type] : c.trees) map->Tile(cell.first, cell.second).TreeType = type;
  map->RenderMap(c.sx, c.sy, c.ex, c.ey, "Y");
  EXPECT_EQ(Pixels(*map->MapBitmap), Expected(*tilesOnly, c.expected));
}

// Offsets can be traced in the type 104 cases: cell (3, 4) gives (32 - 12, 48 - 34) = (20, 14),
// and cell (3, 3) one square higher gives y = -2. The case names become test names, so they must
// consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TreeOverlay,
    ::testing::Values(
        // Image 33 (14 x 12) at (-6, -6): only its lower-right 8 x 6 pixels are in the picture.
        TreeCase{"Type0CutAtTheCorner", {{{1, 1}, 0}}, 0, 0, 3, 3, {{33, -6, -6}}},
        TreeCase{"Type28OnePixel", {{{3, 2}, 28}}, 0, 0, 3, 3, {{255, 32, 16}}},
        TreeCase{"Type12InTheNeighbourSquare", {{{3, 2}, 12}}, 0, 0, 3, 3, {{40, 26, 24}}},
        TreeCase{"BlackOfImage217LeftOut", {{{3, 4}, 151}}, 0, 0, 4, 4, {{217, 20, 14}}},
        TreeCase{"BlackOfImage197LeftOut", {{{3, 4}, 194}}, 0, 0, 4, 4, {{197, 21, 16}}},
        // Type 104 (-12, -34, 127) twice, one below the other: the lower one is drawn last.
        TreeCase{"LowerTreeOnTop",
                 {{{3, 4}, 104}, {{3, 3}, 104}},
                 0,
                 0,
                 5,
                 5,
                 {{127, 20, -2}, {127, 20, 14}}},
        TreeCase{"LeftTreeUnderTheRightOne",
                 {{{3, 4}, 104}, {{4, 4}, 104}},
                 0,
                 0,
                 5,
                 5,
                 {{127, 20, 14}, {127, 36, 14}}},
        // Type 172 (-19, -51, 104) in the row below the rectangle would reach into it, but is not
        // drawn.
        TreeCase{"TallTreeBelowTheRectangleMissing", {{{3, 5}, 172}}, 0, 0, 5, 3, {}},
        TreeCase{"TallTreeInTheRectangleCut", {{{3, 4}, 172}}, 0, 0, 5, 3, {{104, 13, 48 - 51}}},
        TreeCase{"NoTreeType255", {{{2, 2}, 255}}, 0, 0, 3, 3, {}}),
    [](const ::testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

TEST(TreeTable, SetsTheBuiltInPlacementsEveryTime) {
  TMapData map;
  map.InitTreeOffsets();
  // The second call must leave the same table, so filling it may not add to the values already
  // there.
  map.InitTreeOffsets();
  const auto& t = map.TreeOffsets;
  EXPECT_EQ((std::array{t[0].OffsetX, t[0].OffsetY, t[0].ImageIndex}), (std::array{-6, -6, 33}));
  EXPECT_EQ((std::array{t[12].OffsetX, t[12].OffsetY, t[12].ImageIndex}), (std::array{-6, 8, 40}));
  EXPECT_EQ((std::array{t[172].OffsetX, t[172].OffsetY, t[172].ImageIndex}),
            (std::array{-19, -51, 104}));
  EXPECT_EQ((std::array{t[250].OffsetX, t[250].OffsetY, t[250].ImageIndex}),
            (std::array{-2, 5, 13}));
  EXPECT_EQ((std::array{t[255].OffsetX, t[255].OffsetY, t[255].ImageIndex}),
            (std::array{0, 0, 255}));
  int single = 0;
  // Counts the entries that use image 255. Types 28 and 255 are among them, so the image alone
  // does not tell whether a type means no tree.
  for (const auto& e : t) single += e.ImageIndex == 255;
  EXPECT_EQ(single, 167);
}

TEST(TreeTable, EveryPlacementStaysWithinTheReachOfItsSquare) {
  const auto& trees = *KelvaneForm().ilTrees;
  TMapData map;
  map.InitTreeOffsets();
  // Stops before 255, the type that stands for no tree.
  for (int type = 0; type < 255; ++type) {
    const auto& e = map.TreeOffsets[static_cast<std::size_t>(type)];
    const auto& s = trees.Image(e.ImageIndex);
    // The four limits say how many pixels a sprite may stick out of its 16 x 16 square: 23 left,
    // 11 right, 52 up and 6 down. Type 172 at (-19, -51) uses 19 and 51. Type 0, 14 wide at -6,
    // ends at 14 - 6 - 16 = -8, inside the right edge.
    EXPECT_LE(-e.OffsetX, 23) << type;
    EXPECT_LE(e.OffsetX + s.Width() - 16, 11) << type;
    EXPECT_LE(-e.OffsetY, 52) << type;
    EXPECT_LE(e.OffsetY + s.Height() - 16, 6) << type;
  }
  EXPECT_EQ(trees.Image(255).Pixel(0, 0), kTrunk);
}

// The call changes the sprite as well as the target: the transparency settings stay on it
// afterwards.
TEST(DrawTransparentRoutine, SetsFixedTransparencyOnTheSprite) {
  imaging::TBitmap sprite, target;
  sprite.SetSize(2, 1);
  sprite.SetPixel(0, 0, 0x123456);
  sprite.SetPixel(1, 0, 0x654321);
  target.SetSize(2, 1);
  // The last argument is the colour left out. Pixel 0 is copied, while pixel 1 has that colour, so
  // the target keeps its 0 there.
  umap::DrawTransparent(sprite, target, 0, 0, 0x654321);
  EXPECT_TRUE(sprite.Transparent);
  EXPECT_EQ(sprite.TransparentMode, imaging::TTransparentMode::tmFixed);
  EXPECT_EQ(target.Pixel(0, 0), 0x123456u);
  EXPECT_EQ(target.Pixel(1, 0), 0u);
}

}  // namespace
