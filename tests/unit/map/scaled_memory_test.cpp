// The largest picture at the largest size is made and handed out in
// constant memory: neither the picture as drawn nor the scaled one is ever
// held whole. Measured by the arenas' own count of the memory they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "base/memory/page_pool.h"
#include "imaging/band_source.h"
#include "imaging/scaled_bands.h"
#include "map/umap.h"
#include "support/map/form_images.h"
#include "support/widgets/dialog_guards.h"

namespace {

TEST(ScaledMemory, LargestMapAtSixtyFourPixelsACellStaysSmall) {
#ifndef KELVANE_OWN_ALLOCATOR
  GTEST_SKIP() << "the sanitizers' allocator is not the arenas': nothing of it is counted";
#else
  testing_support::KelvaneForm();
  widgets::TRecordingDialogBackend dialogs;
  testing_support::TDialogBackendGuard dialogGuard{dialogs};
  testing_support::TTerminationGuard terminationGuard;
  // 220 x 220 cells of every tile, trees on a third of them: the picture
  // drawn is 3504 x 3504 pixels (36 MB), at 64 pixels a cell 14016 x 14016
  // (589 MB).
  auto map = std::make_unique<umap::TMapData>();
  map->MapWidth = map->MapHeight = 220;
  for (int y = 1; y <= 220; ++y)
    for (int x = 1; x <= 220; ++x)
      map->Tile(x, y) = {(x * 7 + y * 13) % 256, (x + y) % 4,
                         (x * y) % 3 == 0 ? (x + y) % 256 : 255};
  map->InitTreeOffsets();
  const std::size_t before = base::SpanBytesInUse();
  map->RenderMap(0, 0, 218, 218, "Y");
  ASSERT_TRUE(map->MapBitmap);
  const imaging::TBitmapBands drawn(*map->MapBitmap);
  const imaging::TScaledBands scaled(drawn, 16, 64);
  ASSERT_EQ(scaled.Width(), 14016);
  ASSERT_EQ(scaled.Height(), 14016);
  for (const bool fromTop : {false, true}) {
    std::size_t peak = 0;
    long long rows = 0;
    const auto sink = [&](const imaging::TPixelView& band) {
      rows += band.Height;
      peak = std::max(peak, base::SpanBytesInUse());
    };
    if (fromTop)
      scaled.BandsFromTop(sink);
    else
      scaled.BandsFromBottom(sink);
    EXPECT_EQ(rows, 14016);
    // The draw list, the bands of both pictures and the scaling's rows,
    // counted from before the picture was drawn.
    EXPECT_LE(peak - before, std::size_t{24} << 20)
        << (fromTop ? "from the top" : "from the bottom");
    RecordProperty(fromTop ? "peak_from_top" : "peak_from_bottom", std::to_string(peak - before));
  }
#endif
}

}  // namespace
