// PNG pictures, read back with zlib: the pixels are the bitmap's, the file
// is well formed, and its bytes depend on nothing but the picture.
#include "imaging/formats/png_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/errors/errors.h"
#include "base/memory/arena.h"
#include "imaging/bitmap.h"
#include "imaging/canvas.h"
#include "imaging/formats/picture_file.h"
#include "imaging/formats/png_image_data.h"
#include "support/device_nodes.h"
#include "support/imaging/recording_guard.h"
#include "support/map_bytes.h"
#include "support/png_reader.h"

namespace {

using imaging::TBitmap;
using testing_support::ReadFileBytes;
using testing_support::TScratchDir;
using TBytes = std::vector<std::uint8_t>;

// While it lives, pieces are compressed on the given number of threads.
class TThreadsGuard : testing_support::TGuard {
 public:
  explicit TThreadsGuard(int threads) : FPrevious(imaging::SetThreadsForTesting(threads)) {}
  ~TThreadsGuard() { imaging::SetThreadsForTesting(FPrevious); }

 private:
  int FPrevious;
};

// Pixels of a 16 x 16 tile pattern with some noise: a picture that has
// repeats to find and bytes that do not repeat.
void Paint(TBitmap& bitmap, unsigned seed) {
  bitmap.Materialise();  // a large picture starts recorded; it is painted pixel by pixel
  std::mt19937 random(seed);
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      const unsigned tile = static_cast<unsigned>(x / 16 * 7 + y / 16 * 3) % 5;
      imaging::TColor colour = imaging::RGBToColor(static_cast<std::uint8_t>(tile * 40 + x % 16),
                                                   static_cast<std::uint8_t>(y % 16 * 9),
                                                   static_cast<std::uint8_t>(200 - tile));
      if (random() % 11 == 0) colour = random() & 0xFFFFFF;
      bitmap.SetPixel(x, y, colour);
    }
}

void ExpectPixelsOf(const TBitmap& bitmap, const testing_support::TPngFile& png) {
  ASSERT_EQ(png.Problem, "");
  ASSERT_EQ(png.Picture.Width, bitmap.Width());
  ASSERT_EQ(png.Picture.Height, bitmap.Height());
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      ASSERT_EQ(png.Picture.At(x, y), bitmap.Pixel(x, y)) << x << "," << y;
}

struct TSize {
  int Width, Height;
  bool Recorded;  // drawn band by band as it is written
};
void PrintTo(const TSize& size, std::ostream* os) {
  *os << size.Width << " x " << size.Height << (size.Recorded ? ", recorded" : "");
}

class PngLayout : public ::testing::TestWithParam<TSize> {};

TEST_P(PngLayout, DecodesToTheBitmapsPixels) {
  const TSize size = GetParam();
  TScratchDir dir;
  const testing_support::TRecordingThresholdGuard threshold(size.Recorded ? 0 : SIZE_MAX);
  TBitmap source, bitmap;
  source.SetSize(size.Width, size.Height);
  Paint(source, static_cast<unsigned>(size.Width * 1000 + size.Height));
  // A recorded picture gets its pixels by a copy, drawn as it is written.
  bitmap.SetSize(size.Width, size.Height);
  bitmap.Canvas().CopyRect(imaging::Rect(0, 0, size.Width, size.Height), source.Canvas(),
                           imaging::Rect(0, 0, size.Width, size.Height));
  ASSERT_EQ(bitmap.Drawing() != nullptr, size.Recorded);
  imaging::WritePictureFile(bitmap, dir / "p.png");
  const auto png = testing_support::ReadPng(dir / "p.png");
  ExpectPixelsOf(source, png);
  // Only the chunks of the picture itself: no pHYs, no text.
  EXPECT_EQ(png.Chunks.front(), "IHDR");
  EXPECT_EQ(png.Chunks.back(), "IEND");
  EXPECT_EQ(png.Chunks.size(), 2u + static_cast<std::size_t>(png.IdatChunks));
  const std::size_t rowBytes = 1 + 3 * static_cast<std::size_t>(size.Width) * size.Height;
  EXPECT_GE(static_cast<std::size_t>(png.IdatChunks),
            rowBytes / imaging::TPngImageData::kPieceSize);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngLayout,
                         ::testing::Values(TSize{1, 1, false}, TSize{2, 3, false},
                                           TSize{3, 2, true}, TSize{5, 4, false},
                                           TSize{32, 32, false}, TSize{32, 32, true},
                                           TSize{301, 2000, true}, TSize{3504, 40, true}),
                         [](const ::testing::TestParamInfo<TSize>& info) {
                           return std::to_string(info.param.Width) + "x" +
                                  std::to_string(info.param.Height) +
                                  (info.param.Recorded ? "Recorded" : "");
                         });

TEST(PngHeader, HoldsTheSizeAndTruecolourFields) {
  const auto h = imaging::PngHeader(0x01020304, 70000);
  const TBytes expected = {0x89, 'P', 'N',  'G',  '\r', '\n', 0x1A, '\n', 0, 0,
                           0,    13,  'I',  'H',  'D',  'R',  1,    2,    3, 4,
                           0,    1,   0x11, 0x70, 8,    2,    0,    0,    0};
  EXPECT_EQ(TBytes(h.begin(), h.begin() + 29), expected);
  EXPECT_EQ(testing_support::GetBE32(TBytes(h.begin(), h.end()), 29), crc32(0, h.data() + 12, 17));
}

TEST(PictureFile, TheNameChoosesTheFormat) {
  const struct {
    const char* Name;
    bool Png;
  } cases[] = {{"p.png", true},      {"P.PNG", true},  {"p.Png", true},   {".png", true},
               {"a.b.pNg", true},    {"p.bmp", false}, {"p.pngx", false}, {"ppng", false},
               {"p.png.bmp", false}, {"png", false},   {"p.", false},     {"p", false}};
  TScratchDir dir;
  TBitmap bitmap;
  bitmap.SetSize(3, 2);
  Paint(bitmap, 1);
  for (const auto& c : cases) {
    EXPECT_EQ(imaging::NamesPngFile(c.Name), c.Png) << c.Name;
    imaging::WritePictureFile(bitmap, dir / c.Name);
    const TBytes bytes = ReadFileBytes(dir / c.Name);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0] == 0x89 && bytes[1] == 'P', c.Png) << c.Name;
    EXPECT_EQ(bytes[0] == 'B' && bytes[1] == 'M', !c.Png) << c.Name;
  }
  EXPECT_FALSE(imaging::NamesPngFile("-"));
  EXPECT_FALSE(imaging::NamesPngFile(""));
}

// The image data of rows cut into random pieces, on the given threads.
TBytes ImageData(const TBytes& rows, std::mt19937& random, int threads) {
  const TThreadsGuard guard(threads);
  TBytes out;
  {
    imaging::TPngImageData image([&](const std::uint8_t* data, std::size_t size) {
      out.insert(out.end(), data, data + size);
    });
    for (std::size_t at = 0; at < rows.size();) {
      const std::size_t n = std::min<std::size_t>(
          rows.size() - at, random() % 3 == 0 ? random() % 50 : random() % 400000);
      image.Append(rows.data() + at, n);
      at += n;
    }
    image.Finish();
  }
  return out;
}

TEST(PngImageData, TheBytesDependOnlyOnTheRowsNotOnTheirPiecesOrThreads) {
  for (unsigned seed = 0; seed < 12; ++seed) {
    std::mt19937 random(seed);
    const int width = 1 + static_cast<int>(random() % (seed < 6 ? 40 : 3000));
    const int height = 1 + static_cast<int>(random() % (seed < 6 ? 40 : 400));
    TBitmap bitmap;
    bitmap.SetSize(width, height);
    Paint(bitmap, seed);
    TBytes rows;
    for (int y = 0; y < height; ++y) {
      rows.push_back(0);
      for (int x = 0; x < width; ++x) {
        const imaging::TColor c = bitmap.Pixel(x, y);
        rows.insert(rows.end(), {imaging::Red(c), imaging::Green(c), imaging::Blue(c)});
      }
    }
    const TBytes once = ImageData(rows, random, 1);
    for (const int threads : {1, 2, 3, 8}) {
      ASSERT_EQ(ImageData(rows, random, threads), once) << "seed " << seed << ", " << threads;
    }
    const auto header = imaging::PngHeader(width, height);
    TBytes file(header.begin(), header.end());
    file.insert(file.end(), once.begin(), once.end());
    file.insert(file.end(), {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82});
    ExpectPixelsOf(bitmap, testing_support::DecodePng(file));
  }
}

TEST(PngWriter, WritesTheSameBytesOnOneToEightThreadsThatDecodeToThePixels) {
  TScratchDir dir;
  const testing_support::TRecordingThresholdGuard threshold(0);
  // More pieces than threads, so that every thread of the pool has some.
  const int width = 1200, height = 900;
  TBitmap source, bitmap;
  source.SetSize(width, height);
  Paint(source, 5);
  bitmap.SetSize(width, height);
  bitmap.Canvas().CopyRect(imaging::Rect(0, 0, width, height), source.Canvas(),
                           imaging::Rect(0, 0, width, height));
  TBytes first;
  for (int threads = 1; threads <= imaging::TPngImageData::kMostThreads; ++threads) {
    const TThreadsGuard guard(threads);
    const std::string path = dir / (std::to_string(threads) + "-threads.png");
    imaging::WritePngFile(bitmap, path);
    const TBytes bytes = ReadFileBytes(path);
    if (threads == 1) {
      first = bytes;
      const auto png = testing_support::ReadPng(path);
      EXPECT_GT(png.IdatChunks, 8);
      ExpectPixelsOf(source, png);
    }
    EXPECT_EQ(bytes, first) << threads << " threads";
  }
}

TEST(PngImageData, TheLargestPictureOnEightThreadsStaysWithinItsMemory) {
  // Rows of the largest picture, 3504 pixels wide and high, that do not
  // compress: every chunk is as large as its piece. The memory is what the
  // arena the writer was made under holds, its pool's threads included, at
  // each chunk written; the pieces' buffers are kept to the end.
  constexpr std::size_t kSide = 3504;
  // A run's other memory (its bands, map and tiles) leaves about this much
  // of its 16 MB to the PNG: pieces of 288 KB with chunks to match, and a
  // compressor of about 200 KB for each thread (6.4 MB when measured).
  constexpr std::size_t kBudget = std::size_t{7} << 20;
  base::TArena arena;
  std::size_t peak = 0, chunks = 0;
  {
    const TThreadsGuard threads(imaging::TPngImageData::kMostThreads);
    const base::TArenaScope scope(arena);
    imaging::TPngImageData image([&](const std::uint8_t*, std::size_t) {
      peak = std::max(peak, arena.HeldBytes());
      ++chunks;
    });
    TBytes row(3 * kSide);
    std::uint32_t random = 1;
    for (std::size_t y = 0; y < kSide; ++y) {
      for (auto& b : row) {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        b = static_cast<std::uint8_t>(random);
      }
      image.AppendBgrRow(row.data(), kSide);
    }
    image.Finish();
  }
  if (peak == 0) GTEST_SKIP() << "operator new is not the arenas' in this build";
  EXPECT_GT(chunks, 100u);
  EXPECT_LE(peak, kBudget) << peak / 1024 << " KB";
}

TEST(PngImageData, APictureOfOnePieceIsCompressedWithoutAPool) {
  // A small picture on eight threads: its one piece is compressed by the
  // thread that fills it, so no compressor of a pool (about 200 KB each)
  // is made for it.
  base::TArena arena;
  std::size_t peak = 0;
  {
    const TThreadsGuard threads(imaging::TPngImageData::kMostThreads);
    const base::TArenaScope scope(arena);
    imaging::TPngImageData image(
        [&](const std::uint8_t*, std::size_t) { peak = std::max(peak, arena.HeldBytes()); });
    TBytes row(3 * 100, 7);
    for (int y = 0; y < 100; ++y) image.AppendBgrRow(row.data(), 100);
    image.Finish();
  }
  if (peak == 0) GTEST_SKIP() << "operator new is not the arenas' in this build";
  EXPECT_LE(peak, std::size_t{1} << 20) << peak / 1024 << " KB";
}

TEST(PngImageData, AChunkThatFailsToWriteRaisesAndStopsThePool) {
  // The third chunk fails while the pool has pieces queued and under way:
  // the error comes out of the writer, which then stops its threads
  // without compressing the rest. Run on a thread of its own, so that a
  // writer that never stopped fails the test instead of holding it.
  std::promise<std::string> outcome;
  std::future<std::string> result = outcome.get_future();
  std::thread run([&outcome] {
    const TThreadsGuard threads(imaging::TPngImageData::kMostThreads);
    int written = 0;
    TBytes row(3 * 2000);
    std::uint32_t random = 7;
    try {
      imaging::TPngImageData image([&](const std::uint8_t*, std::size_t) {
        if (++written == 3) throw base::EWriteError("the third chunk");
      });
      for (int y = 0; y < 2000; ++y) {
        for (auto& b : row) b = static_cast<std::uint8_t>(random = random * 1103515245 + 12345);
        image.AppendBgrRow(row.data(), 2000);
      }
      image.Finish();
      outcome.set_value("no error");
    } catch (const base::EWriteError& e) {
      outcome.set_value(e.what());
    }
  });
  if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    run.detach();
    FAIL() << "the writer did not stop";
  }
  run.join();
  EXPECT_EQ(result.get(), "the third chunk");
}

TEST(PngWriter, AFullDeviceFailsNamingThePathAndIsKept) {
  TScratchDir dir;
  const std::string full = dir / "full.png";
  if (!testing_support::MakeDeviceNode(full, testing_support::TDevice::Full))
    GTEST_SKIP() << "no device nodes";
  TBitmap bitmap;
  bitmap.SetSize(600, 600);
  Paint(bitmap, 3);
  try {
    imaging::WritePictureFile(bitmap, full);
    ADD_FAILURE() << "the write went through";
  } catch (const base::EWriteError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Unable to write file \"" + full + "\": " + std::strerror(ENOSPC));
  }
  EXPECT_TRUE(testing_support::IsCharacterDevice(full));
}

TEST(PngWriter, APictureWithoutPixelsHasAHeaderOfZeroSize) {
  TScratchDir dir;
  TBitmap bitmap;
  imaging::WritePngFile(bitmap, dir / "empty.png");
  const auto png = testing_support::ReadPng(dir / "empty.png");
  EXPECT_EQ(png.Problem, "");
  EXPECT_EQ(png.Picture.Width, 0);
  EXPECT_EQ(png.Picture.Height, 0);
}

}  // namespace
