// A painted picture is handed on whole and in order however the bands of a
// piece are shared out between the threads that paint them.
#include "imaging/band_painter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Fills each row with bytes made from its number, and counts how often each
// band was painted.
class TCountingPainter : public imaging::TBandPainter {
 public:
  TCountingPainter(int height, std::size_t rowSize, bool apart)
      : FRowSize(rowSize), FApart(apart), FPaints((height + kBandRows - 1) / kBandRows, 0) {}

  void PaintRows(const imaging::TRowWindow& window) const override {
    EXPECT_EQ(window.Top % kBandRows, 0);
    EXPECT_EQ(window.RowSize, FRowSize);
    for (int y = window.Top; y < window.Bottom; ++y)
      for (std::size_t i = 0; i < FRowSize; ++i) window.Row(y)[i] = Byte(y, i);
    const std::lock_guard lock(FLock);
    for (int band = window.Top / kBandRows; band <= (window.Bottom - 1) / kBandRows; ++band)
      ++FPaints[static_cast<std::size_t>(band)];
  }
  bool BandsApart() const override { return FApart; }

  static std::uint8_t Byte(int y, std::size_t i) {
    return static_cast<std::uint8_t>(y * 7 + static_cast<int>(i) * 13 + 1);
  }
  std::vector<int> Paints() const {
    const std::lock_guard lock(FLock);
    return FPaints;
  }

 private:
  const std::size_t FRowSize;
  const bool FApart;
  mutable std::mutex FLock;
  mutable std::vector<int> FPaints;
};

struct TShareCase {
  int Height;
  std::size_t RowSize;
  bool Apart;
};

class BandSharing : public ::testing::TestWithParam<TShareCase> {};

TEST_P(BandSharing, EveryBandIsPaintedOnceAndTheRowsComeInFileOrder) {
  const TShareCase c = GetParam();
  for (int round = 0; round < 20; ++round) {
    TCountingPainter painter(c.Height, c.RowSize, c.Apart);
    std::vector<std::uint8_t> bytes;
    imaging::WritePaintedBottomUp(painter, c.Height, c.RowSize,
                                  [&](const std::uint8_t* data, std::size_t size) {
                                    bytes.insert(bytes.end(), data, data + size);
                                  });
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(c.Height) * c.RowSize);
    // Bottom row first.
    std::vector<std::uint8_t> expected;
    for (int y = c.Height - 1; y >= 0; --y)
      for (std::size_t i = 0; i < c.RowSize; ++i) expected.push_back(TCountingPainter::Byte(y, i));
    ASSERT_TRUE(bytes == expected) << "round " << round;
    for (int paints : painter.Paints()) ASSERT_EQ(paints, 1) << "round " << round;
  }
}

// A row of 64 KB makes a band a megabyte: one band to a piece. Rows of 4 KB
// give 16 bands to a piece; 328 rows end in a band cut short, and 40 rows
// are one piece.
INSTANTIATE_TEST_SUITE_P(Pieces, BandSharing,
                         ::testing::Values(TShareCase{16 * 40, 4096, true},
                                           TShareCase{16 * 40, 4096, false},
                                           TShareCase{16 * 20 + 8, 4096, true},
                                           TShareCase{16 * 6, 65536, true},
                                           TShareCase{40, 4096, true}));

}  // namespace
