// A painted picture is handed on whole and in order however the bands of a
// piece are shared out between the threads that paint them.
#include "imaging/band_painter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/deadline.h"

namespace {

// Fills each row with bytes made from its number, and counts how often each
// band was painted.
class TCountingPainter : public imaging::TBandPainter {
 public:
  TCountingPainter(int height, std::size_t rowSize, bool apart, int failingBand = -1)
      : FRowSize(rowSize),
        FApart(apart),
        FFailingBand(failingBand),
        FPaints((height + kBandRows - 1) / kBandRows, 0) {}

  void PaintRows(const imaging::TRowWindow& window) const override {
    if (FFailingBand >= 0 && window.Top / kBandRows <= FFailingBand &&
        FFailingBand <= (window.Bottom - 1) / kBandRows)
      throw std::runtime_error("band failed");
    EXPECT_EQ(window.Top % kBandRows, 0);
    EXPECT_EQ(window.RowSize, FRowSize);
    for (int y = window.Top; y < window.Bottom; ++y)
      for (std::size_t i = 0; i < FRowSize; ++i) window.Row(y)[i] = Byte(y, i);
    const std::lock_guard lock(FLock);
    for (int band = window.Top / kBandRows; band <= (window.Bottom - 1) / kBandRows; ++band)
      ++FPaints[static_cast<std::size_t>(band)];
  }
  bool BandsApart() const override { return FApart; }
  // Shared out to every thread there is, when apart.
  bool HeavyBands() const override { return FApart; }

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
  const int FFailingBand;
  mutable std::mutex FLock;
  mutable std::vector<int> FPaints;
};

struct TShareCase {
  int Height;
  std::size_t RowSize;
  bool Apart;
};

void PrintTo(const TShareCase& c, std::ostream* os) {
  *os << c.Height << " rows of " << c.RowSize << " bytes" << (c.Apart ? ", bands apart" : "");
}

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

// A band that raises, painted by either thread: the error reaches the
// caller, nothing waits for ever, and no piece from that one on is handed on.
TEST(BandSharing, ABandThatRaisesStopsThePictureBeforeItsPiece) {
  constexpr int kHeight = 16 * 40;
  constexpr std::size_t kRowSize = 4096;  // 16 bands to a piece
  for (const int failing : {39, 30, 5}) {
    // Pieces go bottom first: bands 24 to 39, 8 to 23, then 0 to 7.
    const std::size_t piecesBefore = failing >= 24 ? 0 : failing >= 8 ? 1 : 2;
    for (int round = 0; round < 10; ++round) {
      testing_support::RunWithDeadline(
          30, "painting a picture with band " + std::to_string(failing) + " raising", [&] {
            TCountingPainter painter(kHeight, kRowSize, true, failing);
            std::size_t pieces = 0;
            EXPECT_THROW(
                imaging::WritePaintedBottomUp(painter, kHeight, kRowSize,
                                              [&](const std::uint8_t*, std::size_t) { ++pieces; }),
                std::runtime_error);
            EXPECT_LE(pieces, piecesBefore) << "band " << failing;
          });
    }
  }
}

// A piece that cannot be handed on (its write fails), whichever thread hands
// it: the error reaches the caller, nothing waits for ever, and no piece
// after it is handed on.
TEST(BandSharing, APieceThatCannotBeHandedOnStopsThePicture) {
  constexpr int kHeight = 16 * 40;
  constexpr std::size_t kRowSize = 4096;  // three pieces
  for (const bool apart : {true, false}) {
    for (const std::size_t failing : {0u, 1u, 2u}) {
      for (int round = 0; round < 10; ++round) {
        testing_support::RunWithDeadline(
            30, "a picture whose piece " + std::to_string(failing) + " cannot be handed on", [&] {
              TCountingPainter painter(kHeight, kRowSize, apart);
              std::size_t calls = 0;
              try {
                imaging::WritePaintedBottomUp(painter, kHeight, kRowSize,
                                              [&](const std::uint8_t*, std::size_t) {
                                                if (calls++ == failing)
                                                  throw std::runtime_error("write failed");
                                              });
                ADD_FAILURE() << "piece " << failing << ": no error";
              } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "write failed");
              }
              EXPECT_EQ(calls, failing + 1);
            });
      }
    }
  }
}

}  // namespace
