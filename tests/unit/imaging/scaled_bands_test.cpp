// Pictures at another size: the scaled bands against the model worked out
// pixel by pixel, in both directions and whatever bands the source hands
// out, and the writers taking them.
#include "imaging/scaled_bands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/errors/errors.h"

#include "imaging/bitmap.h"
#include "imaging/formats/picture_file.h"
#include "support/base/faulty_write.h"
#include "support/bmp_reader.h"
#include "support/map_bytes.h"
#include "support/png_reader.h"
#include "support/scale_model.h"

namespace {

using imaging::TPixelView;
using imaging::TScaledBands;
using testing_support::FirstDifference;
using testing_support::TPicture;

// A picture handed out in bands of a chosen number of rows, so that bands
// end anywhere within a cell.
class TTestBands : public imaging::TBandSource {
 public:
  TTestBands(const TPicture& picture, int bandRows) : FPicture(picture), FBandRows(bandRows) {
    FBmpRows.assign(RowSize() * static_cast<std::size_t>(picture.Height), 0);
    for (int y = 0; y < picture.Height; ++y)
      for (int x = 0; x < picture.Width; ++x) {
        std::uint8_t* p = Row(y) + 3 * static_cast<std::size_t>(x);
        const std::uint32_t v = picture.At(x, y);
        p[0] = v & 0xFF;
        p[1] = v >> 8 & 0xFF;
        p[2] = v >> 16 & 0xFF;
      }
  }
  int Width() const override { return FPicture.Width; }
  int Height() const override { return FPicture.Height; }
  void BandsFromBottom(const TBandsSink& sink) const override {
    for (int bottom = Height(); bottom > 0; bottom -= FBandRows) {
      const int top = std::max(0, bottom - FBandRows);
      sink({Row(bottom - 1), RowSize(), bottom - top});
    }
  }
  void BandsFromTop(const TBandsSink& sink) const override {
    for (int top = 0; top < Height(); top += FBandRows) {
      const int bottom = std::min(Height(), top + FBandRows);
      sink({Row(bottom - 1), RowSize(), bottom - top});
    }
  }

 private:
  std::uint8_t* Row(int y) const {
    return const_cast<std::uint8_t*>(FBmpRows.data()) +
           static_cast<std::size_t>(Height() - 1 - y) * RowSize();
  }
  const TPicture& FPicture;
  int FBandRows;
  std::vector<std::uint8_t> FBmpRows;
};

// Pixels that no smooth rule would guess: neighbours differ in every channel.
TPicture Noise(int width, int height, unsigned seed) {
  TPicture p;
  p.Valid = true;
  p.Width = width;
  p.Height = height;
  std::uint32_t state = seed * 2654435761u + 1;
  for (int i = 0; i < width * height; ++i) {
    state = state * 1664525u + 1013904223u;
    p.Pixels.push_back(state >> 8);
  }
  return p;
}

// Reads what a source hands out back into a picture, checking on the way
// that every band is whole rows of the source's row size, with zero padding,
// and that the bands come in the order asked for.
TPicture Collect(const imaging::TBandSource& source, bool fromTop) {
  TPicture p;
  p.Valid = true;
  p.Width = source.Width();
  p.Height = source.Height();
  p.Pixels.assign(static_cast<std::size_t>(p.Width) * static_cast<std::size_t>(p.Height), 0);
  int next = fromTop ? 0 : p.Height;  // the first row the next band must hold, or the end
  const auto sink = [&](const TPixelView& rows) {
    EXPECT_EQ(rows.RowSize, source.RowSize());
    EXPECT_GT(rows.Height, 0);
    const int top = fromTop ? next : next - rows.Height;
    next = fromTop ? next + rows.Height : top;
    ASSERT_GE(top, 0);
    ASSERT_LE(top + rows.Height, p.Height);
    for (int y = 0; y < rows.Height; ++y) {
      const std::uint8_t* r = rows.Row(y);
      for (std::size_t pad = 3 * static_cast<std::size_t>(p.Width); pad < rows.RowSize; ++pad)
        EXPECT_EQ(r[pad], 0) << "padding of row " << top + y;
      for (int x = 0; x < p.Width; ++x)
        p.Pixels[static_cast<std::size_t>(top + y) * p.Width + x] =
            std::uint32_t{r[3 * x + 2]} << 16 | r[3 * x + 1] << 8 | r[3 * x];
    }
  };
  if (fromTop)
    source.BandsFromTop(sink);
  else
    source.BandsFromBottom(sink);
  EXPECT_EQ(next, fromTop ? p.Height : 0) << "rows missing";
  return p;
}

const int kTileSizes[] = {1, 2, 3, 5, 7, 8, 12, 15, 16, 17, 24, 64};

TEST(ScaledBands, EverySizeMatchesTheModelWhateverTheBands) {
  // 5 x 3 cells of 16 pixels, handed out a row at a time, in bands that end
  // within cells, and whole.
  const TPicture drawn = Noise(5 * 16, 3 * 16, 1);
  for (const int bandRows : {1, 7, 48}) {
    const TTestBands source(drawn, bandRows);
    for (const int t : kTileSizes) {
      const TPicture want = testing_support::ScaledModel(drawn, 16, t);
      const TScaledBands scaled(source, 16, t);
      for (const bool fromTop : {false, true})
        EXPECT_EQ(FirstDifference(Collect(scaled, fromTop), want), "")
            << "T " << t << ", bands of " << bandRows << (fromTop ? ", from the top" : "");
    }
  }
}

TEST(ScaledBands, KnownValues) {
  // Half size is the 2 x 2 mean, rounded half up; a third spreads a pixel
  // over two.
  TPicture drawn;
  drawn.Valid = true;
  drawn.Width = drawn.Height = 16;
  drawn.Pixels.assign(256, 0);
  drawn.Pixels[0] = 0x010203;
  drawn.Pixels[1] = 0x000000;
  drawn.Pixels[16] = 0x000001;
  drawn.Pixels[17] = 0xFFFFFF;
  const TTestBands source(drawn, 16);
  const TPicture half = Collect(TScaledBands(source, 16, 8), true);
  // Red (1 + 255) / 4 = 64, green (2 + 255) / 4 = 64.25 -> 64, blue
  // (3 + 1 + 255) / 4 = 64.75 -> 65.
  EXPECT_EQ(half.At(0, 0), 0x404041u);
  const TPicture one = Collect(TScaledBands(source, 16, 1), true);
  // The whole cell: 256, 257 and 259 over 256 pixels, each 1.
  EXPECT_EQ(one.At(0, 0), 0x010101u);
}

TEST(ScaledBands, OnePixelACellBecomesBlocks) {
  // The minimap's way: each pixel becomes t x t of its colour.
  const TPicture drawn = Noise(4, 3, 2);
  const TTestBands source(drawn, 2);
  for (const int t : {1, 2, 3, 16, 64}) {
    const TPicture got = Collect(TScaledBands(source, 1, t), false);
    ASSERT_EQ(got.Width, 4 * t);
    ASSERT_EQ(got.Height, 3 * t);
    for (int y = 0; y < got.Height; ++y)
      for (int x = 0; x < got.Width; ++x)
        ASSERT_EQ(got.At(x, y), drawn.At(x / t, y / t)) << "T " << t << " at " << x << ", " << y;
  }
}

TEST(ScaledBands, BothWritersWriteTheScaledPixels) {
  const TPicture drawn = Noise(3 * 16, 2 * 16, 3);
  imaging::TBitmap bitmap;
  bitmap.SetSize(drawn.Width, drawn.Height);
  for (int y = 0; y < drawn.Height; ++y)
    for (int x = 0; x < drawn.Width; ++x) bitmap.SetPixel(x, y, drawn.At(x, y));
  const imaging::TBitmapBands source(bitmap);
  testing_support::TScratchDir dir;
  for (const int t : {5, 24}) {
    const TPicture want = testing_support::ScaledModel(drawn, 16, t);
    const TScaledBands scaled(source, 16, t);
    const std::string bmp = dir / ("p" + std::to_string(t) + ".bmp");
    const std::string png = dir / ("p" + std::to_string(t) + ".png");
    imaging::WritePictureFile(scaled, bmp);
    imaging::WritePictureFile(scaled, png);
    const TPicture fromBmp = testing_support::ReadPicture(bmp);
    ASSERT_TRUE(fromBmp.Valid) << t;
    EXPECT_EQ(FirstDifference(fromBmp, want), "") << "BMP, T " << t;
    const testing_support::TPngFile fromPng = testing_support::ReadPng(png);
    ASSERT_EQ(fromPng.Problem, "") << t;
    EXPECT_EQ(FirstDifference(fromPng.Picture, want), "") << "PNG, T " << t;
  }
}

TEST(ScaledBands, ALargePictureIsWrittenWholeOrNotAtAll) {
  // 40 x 16 cells at 32 and 64 pixels: two and eight bands of about a
  // megabyte, all but the last written while the next is made. A write that
  // fails in the second band (the last at 32 pixels, one on the way at 64),
  // or in the last byte, leaves no picture.
  const TPicture drawn = Noise(40 * 16, 16 * 16, 4);
  const TTestBands source(drawn, 16);
  testing_support::TScratchDir dir;
  for (const int t : {32, 64}) {
    const TScaledBands scaled(source, 16, t);
    ASSERT_GT(scaled.Height(), scaled.RowsPerBand()) << "one band only";
    const std::string bmp = dir / "p.bmp";
    imaging::WritePictureFile(scaled, bmp);
    EXPECT_EQ(FirstDifference(testing_support::ReadPicture(bmp),
                              testing_support::ScaledModel(drawn, 16, t)),
              "")
        << "T " << t;
    std::filesystem::remove(bmp);
    const std::size_t fileSize = 54 + scaled.RowSize() * static_cast<std::size_t>(scaled.Height());
    const std::ptrdiff_t oneBand = static_cast<std::ptrdiff_t>(
        scaled.RowSize() * static_cast<std::size_t>(scaled.RowsPerBand()));
    for (const testing_support::TWriterFault& fault :
         {testing_support::TWriterFault{"InTheSecondBand", 54 + oneBand + 100, 1 << 20,
                                        base::TFailure::NoSpace},
          testing_support::TWriterFault{"AllButTheLastByte", -1, 1 << 20,
                                        base::TFailure::IoFailure}}) {
      {
        const auto writer = testing_support::InstallWriter(fault, fileSize);
        EXPECT_THROW(imaging::WritePictureFile(scaled, bmp), base::EWriteError)
            << "T " << t << ", " << fault.Name;
      }
      EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "T " << t << ", " << fault.Name;
    }
  }
}

}  // namespace
