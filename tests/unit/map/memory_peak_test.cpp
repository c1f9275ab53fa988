// What the largest picture costs in memory, from the arenas' own count of
// the spans they hold: a run draws and writes it a few bands at a time and
// never holds it whole (36 MB), so the whole run stays within the 16 MB a
// run may take, its code and built-in images included.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>

#include "base/memory/page_pool.h"
#include "map/umap.h"
#include "support/map/form_images.h"
#include "support/map_bytes.h"

namespace {

// The arenas' share of the 16 MB: the rest is the program's own pages, its
// code and the built-in images it reads (about 5 MB, measured with the
// process's peak resident size).
constexpr std::size_t kArenaBudget = std::size_t{10} << 20;

TEST(MemoryPeak, TheLargestPictureWithATreeOnEveryCellStaysWithinTheBudget) {
  testing_support::KelvaneForm();
  for (const char* showTrees : {"N", "Y"}) {
    auto map = std::make_unique<umap::TMapData>();
    map->MapWidth = map->MapHeight = umap::kMaxColumns;
    std::mt19937 random(29);
    for (int y = 1; y <= map->MapHeight; ++y)
      for (int x = 1; x <= map->MapWidth; ++x)
        map->Tile(x, y) = {static_cast<int>(random() % 256), static_cast<int>(random() % 4),
                           (x + 17 * y) % 255};
    map->InitTreeOffsets();
    const testing_support::TScratchDir dir;

    base::ResetPeakSpanBytes();
    const std::size_t before = base::SpanBytesInUse();
    map->RenderMap(0, 0, map->MapWidth - 2, map->MapHeight - 2, showTrees);
    ASSERT_TRUE(map->MapBitmap);
    map->SaveMap((dir.Path() / "out.bmp").string());
    const std::size_t peak = base::PeakSpanBytes() - before;
    EXPECT_LE(peak, kArenaBudget) << showTrees << ": " << peak << " bytes at the most";
    EXPECT_GT(peak, 0u) << "the arenas counted nothing";
    map.reset();
  }
}

}  // namespace
