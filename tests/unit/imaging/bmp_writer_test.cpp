// BMP files: the exact headers, rows and padding, and what a failed creation
// or write leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "base/errors/errors.h"
#include "base/errors/system_error.h"
#include "base/output/output_file.h"
#include "imaging/bitmap.h"
#include "support/base/state_guards.h"
#include "support/device_nodes.h"
#include "support/map_bytes.h"

namespace {

using imaging::TBitmap;
using testing_support::ReadFileBytes;
using testing_support::TScratchDir;

// Builds the number from four bytes, lowest first: 36 00 00 00 in hex gives 54. The top byte is
// widened to unsigned before its shift, since as a plain int a value of 128 or more would be
// shifted into the sign bit. Indexing is unchecked, so the caller must know that b reaches at + 3.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Pixel (x, y) gets a colour that tells its position.
void Paint(TBitmap& bmp) {
  // Red is 10 + x and green 100 + y, so both must stay within a byte; the largest picture here, 32
  // x 32, ends at 41 and 131.
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      bmp.SetPixel(x, y, imaging::RGBToColor(10 + x, 100 + y, 200));
}

class BmpLayout : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(BmpLayout, HeadersRowsAndPaddingAreExact) {
  const auto [width, height] = GetParam();
  TScratchDir dir;
  TBitmap bmp;
  bmp.SetWidth(width);
  bmp.SetHeight(height);
  Paint(bmp);
  bmp.SaveToFile(dir / "p.bmp");
  const auto b = ReadFileBytes(dir / "p.bmp");

  // Rows are padded up to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16,
  // while 4 pixels take 12 and need no padding.
  const std::size_t rowSize = (3 * static_cast<std::size_t>(width) + 3) / 4 * 4;
  const std::size_t imageSize = rowSize * static_cast<std::size_t>(height);
  // Fatal on a mismatch, because the reads below index b without a bounds check. The 54 bytes are
  // the 14-byte file header and the 40-byte info header.
  ASSERT_EQ(b.size(), 54 + imageSize);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(U32(b, 2), 54 + imageSize);
  EXPECT_EQ(U32(b, 6), 0u);
  EXPECT_EQ(U32(b, 10), 54u);
  EXPECT_EQ(U32(b, 14), 40u);
  EXPECT_EQ(static_cast<std::int32_t>(U32(b, 18)), width);
  EXPECT_EQ(static_cast<std::int32_t>(U32(b, 22)), height);
  EXPECT_EQ(U16(b, 26), 1);
  EXPECT_EQ(U16(b, 28), 24);
  EXPECT_EQ(U32(b, 30), 0u);
  EXPECT_EQ(U32(b, 34), imageSize);
  EXPECT_EQ(U32(b, 38), 100u);
  EXPECT_EQ(U32(b, 42), 100u);
  EXPECT_EQ(U32(b, 46), 0u);
  EXPECT_EQ(U32(b, 50), 0u);
  // Bottom row first, blue-green-red, zero padding.
  for (int row = 0; row < height; ++row) {
    // With a height of 4, row 0 of the file must hold y = 3, whose green is 103.
    const int y = height - 1 - row;
    const std::size_t at = 54 + static_cast<std::size_t>(row) * rowSize;
    for (int x = 0; x < width; ++x) {
      const std::size_t p = at + 3 * static_cast<std::size_t>(x);
      ASSERT_EQ(b[p], 200) << x << "," << y;
      ASSERT_EQ(b[p + 1], 100 + y);
      ASSERT_EQ(b[p + 2], 10 + x);
    }
    for (std::size_t pad = 3 * static_cast<std::size_t>(width); pad < rowSize; ++pad)
      ASSERT_EQ(b[at + pad], 0);
  }
}

// Widths 1, 2, 3 and 4 leave 1, 2, 3 and 0 bytes of padding, so each possible amount occurs.
INSTANTIATE_TEST_SUITE_P(Widths, BmpLayout,
                         ::testing::Values(std::pair{1, 1}, std::pair{2, 3}, std::pair{3, 2},
                                           std::pair{5, 4}, std::pair{4, 1}, std::pair{32, 32}));

TEST(BmpWriter, ResizedBitmapKeepsZeroPadding) {
  // A block reused for a narrower picture must not leak old bytes into padding.
  TScratchDir dir;
  TBitmap bmp;
  bmp.SetSize(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) bmp.SetPixel(x, y, 0xFFFFFF);
  // Rows of 4 and of 3 pixels both take 12 bytes, so the white fourth pixel lay exactly where the
  // narrower picture has its padding, bytes 9 to 11.
  bmp.SetSize(3, 4);
  Paint(bmp);
  bmp.SaveToFile(dir / "p.bmp");
  const auto b = ReadFileBytes(dir / "p.bmp");
  for (int row = 0; row < 4; ++row) EXPECT_EQ(b[54 + 12 * row + 9], 0) << row;
}

TEST(BmpWriter, ReplacesAnExistingFile) {
  TScratchDir dir;
  testing_support::TMapBytes(9, 9).WriteTo(dir / "p.bmp");
  TBitmap bmp;
  bmp.SetSize(1, 1);
  bmp.SaveToFile(dir / "p.bmp");
  // 54 bytes of headers, one 3-byte pixel and one byte of padding; a longer file would mean that
  // old content survived.
  EXPECT_EQ(ReadFileBytes(dir / "p.bmp").size(), 58u);
  // Only the picture is left in the folder: no scratch file stays behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(BmpWriter, CreationFailureNamesThePath) {
  TScratchDir dir;
  TBitmap bmp;
  bmp.SetSize(2, 2);
  // One path lies in a folder that does not exist, the other is itself a folder. ADD_FAILURE lets
  // the loop go on to the second path when the first raises nothing.
  for (const std::string& path : {dir / "missing/p.bmp", dir.Path().string()}) {
    try {
      bmp.SaveToFile(path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const base::EFCreateError& e) {
      EXPECT_NE(std::string(e.what()).find("\"" + path + "\""), std::string::npos) << e.what();
    }
  }
}

// Takes at most 60 bytes a call, so the caller has to come back with the rest, and fails once more
// than 100 have been taken. Given one long buffer, it accepts 60, then 60 more, and fails on the
// third call. The count is static and is not reset, so a second use in the same process would
// start where the first ended.
std::ptrdiff_t WriteHalfThenFail(base::TNativeHandle file, const void* data, std::size_t size) {
  static std::size_t written = 0;
  if (written > 100) {
    base::SetLastSystemError(base::SystemErrorCode(base::TFailure::NoSpace));
    return -1;
  }
  std::size_t n = std::min<std::size_t>(size, 60);
  written += n;
  return base::WriteToHandle(file, data, n);
}

TEST(BmpWriter, FailedWriteLeavesNoPartialPictureAndKeepsNothingElse) {
  TScratchDir dir;
  TBitmap bmp;
  // 20 rows of 60 bytes and the headers make 1254 bytes, well past the point where the writer
  // starts to fail.
  bmp.SetSize(20, 20);
  {
    const testing_support::TWriteFunctionGuard writer(WriteHalfThenFail);
    EXPECT_THROW(bmp.SaveToFile(dir / "p.bmp"), base::EWriteError);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(BmpWriter, FullDeviceFailsAndIsNotReplaced) {
  TScratchDir dir;
  const std::string full = dir / "full";
  if (!testing_support::MakeDeviceNode(full, testing_support::TDevice::Full))
    GTEST_SKIP() << "no device nodes";
  TBitmap bmp;
  bmp.SetSize(2, 2);
  // The error must be a write error, not a creation error: the device opens, and only the writing
  // fails. The node must then still be a device, which it would not be had a finished file been
  // renamed over it.
  EXPECT_THROW(bmp.SaveToFile(full), base::EWriteError);
  EXPECT_TRUE(testing_support::IsCharacterDevice(full));
}

}  // namespace
