// The region picture painted band by band straight from its cells gives the
// bytes that the canvas calls give, drawn at once and recorded.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "map/umap.h"
#include "support/imaging/recording_guard.h"
#include "support/map/form_images.h"
#include "support/widgets/dialog_guards.h"
#include "widgets/dialogs.h"

namespace {

using testing_support::KelvaneForm;
using umap::TMapData;

class TBandRendererGuard {
 public:
  explicit TBandRendererGuard(bool use) : FPrevious(umap::UseBandRendererForTesting(use)) {}
  ~TBandRendererGuard() { umap::UseBandRendererForTesting(FPrevious); }
  TBandRendererGuard(const TBandRendererGuard&) = delete;
  TBandRendererGuard& operator=(const TBandRendererGuard&) = delete;

 private:
  bool FPrevious;
};

using TCellFill = std::function<umap::TMapTile(int x, int y, std::mt19937& random)>;

std::unique_ptr<TMapData> MakeMap(int w, int h, unsigned seed, const TCellFill& fill) {
  auto map = std::make_unique<TMapData>();
  map->MapWidth = w;
  map->MapHeight = h;
  std::mt19937 random(seed);
  for (int y = 1; y <= h; ++y)
    for (int x = 1; x <= w; ++x) map->Tile(x, y) = fill(x, y, random);
  map->InitTreeOffsets();
  return map;
}

// Every tile of every set, and a tree of any type on about `percent` % of
// the cells.
TCellFill RandomCells(int percent) {
  return [percent](int, int, std::mt19937& random) {
    const int tile = static_cast<int>(random() % 256), set = static_cast<int>(random() % 4);
    const bool tree = static_cast<int>(random() % 100) < percent;
    return umap::TMapTile{tile, set, tree ? static_cast<int>(random() % 255) : umap::kNoTree};
  };
}

// A tree on every cell, the types running through all 255 in turn.
umap::TMapTile TreeEverywhere(int x, int y, std::mt19937& random) {
  return {static_cast<int>(random() % 256), (x + y) % 4, (x + 17 * y) % 255};
}

// The trees whose placements are the edges worth knowing: one cut at the
// top-left corner (0), one pixel into the square on the left (12), one
// pixel at the square's corner (28), black pixels left out (151, 194) and a
// tall tree (172) in the row below the rectangle, which must not show.
umap::TMapTile EdgeTrees(int x, int y, std::mt19937&) {
  const int types[] = {0, 12, 28, 151, 194, 172};
  return {(5 * x + 3 * y) % 256, (x * y) % 4, types[(x + 2 * y) % 6]};
}

struct TBandCase {
  const char* Name;
  int Width, Height;
  TCellFill Fill;
  int StartX, StartY, EndX, EndY;
  const char* ShowTrees;
};

void PrintTo(const TBandCase& c, std::ostream* os) {
  *os << c.Name;
}

class BandRenderer : public ::testing::TestWithParam<TBandCase> {
 protected:
  void SetUp() override { KelvaneForm(); }
  widgets::TRecordingDialogBackend FDialogs;
  testing_support::TDialogBackendGuard FDialogGuard{FDialogs};
  testing_support::TTerminationGuard FTerminationGuard;
};

// What saving hands on, piece by piece.
std::vector<std::uint8_t> Written(const imaging::TBitmap& picture,
                                  std::vector<std::size_t>* pieces = nullptr) {
  std::vector<std::uint8_t> bytes;
  picture.WritePixelData([&](const std::uint8_t* data, std::size_t size) {
    if (pieces) pieces->push_back(size);
    bytes.insert(bytes.end(), data, data + size);
  });
  return bytes;
}

TEST_P(BandRenderer, GivesTheBytesOfTheCanvasDrawnAtOnceAndRecorded) {
  const TBandCase& c = GetParam();
  const auto map = MakeMap(c.Width, c.Height, 29, c.Fill);
  auto render = [&](std::size_t threshold, bool bands) {
    const testing_support::TRecordingThresholdGuard recording(threshold);
    const TBandRendererGuard renderer(bands);
    map->MapBitmap.reset();
    map->RenderMap(c.StartX, c.StartY, c.EndX, c.EndY, c.ShowTrees);
    EXPECT_TRUE(FDialogs.Dialogs.empty());
    return std::move(map->MapBitmap);
  };
  const auto atOnce = render(std::numeric_limits<std::size_t>::max(), true);
  const auto recorded = render(0, false);
  const auto painted = render(0, true);
  ASSERT_TRUE(atOnce && recorded && painted);
  ASSERT_FALSE(atOnce->Recorded());
  ASSERT_NE(recorded->Drawing(), nullptr) << "the canvas recorded nothing";
  ASSERT_TRUE(painted->Recorded());
  ASSERT_EQ(painted->Drawing(), nullptr) << "the painted picture went through the canvas";
  EXPECT_EQ(painted->Width(), atOnce->Width());
  EXPECT_EQ(painted->Height(), atOnce->Height());

  const std::vector<std::uint8_t> expected(atOnce->PixelData(),
                                           atOnce->PixelData() + atOnce->PixelDataSize());
  std::vector<std::size_t> pieces;
  const std::vector<std::uint8_t> bytes = Written(*painted, &pieces);
  // Compared as a whole, not with EXPECT_EQ on megabytes of output.
  EXPECT_TRUE(bytes == expected) << "painted and drawn at once differ";
  EXPECT_TRUE(Written(*recorded) == expected) << "recorded and drawn at once differ";
  // Whole bands of about a megabyte, at most, and saving leaves it painted.
  const std::size_t band = 16 * painted->RowSize();
  for (std::size_t size : pieces) {
    EXPECT_EQ(size % band, 0u);
    EXPECT_LE(size, std::max(imaging::kPieceBytes, band));
  }
  EXPECT_TRUE(painted->Recorded());
  // Turned into pixels on purpose, it gives them again.
  painted->Materialise();
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), painted->PixelData()));
}

INSTANTIATE_TEST_SUITE_P(
    Maps, BandRenderer,
    ::testing::Values(
        TBandCase{"RandomWithTrees", 60, 45, RandomCells(30), 0, 0, 58, 43, "Y"},
        TBandCase{"RandomWithoutTrees", 60, 45, RandomCells(30), 0, 0, 58, 43, "N"},
        TBandCase{"RandomDense", 33, 70, RandomCells(80), 0, 0, 31, 68, "y"},
        TBandCase{"TreeOnEveryCell", 40, 40, TreeEverywhere, 0, 0, 38, 38, "Y"},
        TBandCase{"CutRectangleWithTreesAroundIt", 40, 40, TreeEverywhere, 7, 5, 21, 30, "Y"},
        TBandCase{"CutAtTheLastDrawnCell", 40, 40, RandomCells(50), 36, 35, 38, 38, "Y"},
        TBandCase{"SmallestMap", 3, 3, TreeEverywhere, 0, 0, 1, 1, "Y"},
        TBandCase{"OneRowOfCellsHigh", 30, 4, TreeEverywhere, 0, 1, 28, 2, "Y"},
        TBandCase{"EdgeTrees", 20, 20, EdgeTrees, 0, 0, 17, 17, "Y"},
        TBandCase{"EdgeTreesCut", 20, 20, EdgeTrees, 3, 2, 9, 8, "Y"},
        // Several pieces, so that the next is drawn while one is handed on.
        TBandCase{"ManyPieces", 150, 90, RandomCells(30), 0, 0, 148, 88, "Y"}),
    [](const ::testing::TestParamInfo<TBandCase>& info) { return std::string(info.param.Name); });

}  // namespace
