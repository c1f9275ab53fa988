// Large pictures are recorded and drawn band by band; the pixels must be
// those of drawing every operation at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/memory/page_pool.h"
#include "imaging/bitmap.h"
#include "imaging/canvas.h"
#include "support/imaging/drawing_script.h"
#include "support/imaging/recording_guard.h"

namespace {

using testing_support::RunDrawingScript;

TEST(RecordedDrawing, SeesAndWritesWhatDrawingAtOnceDoes) {
  for (unsigned seed = 0; seed < 600; ++seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(500);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    const auto atOnce = RunDrawingScript(bytes, false);
    const auto recorded = RunDrawingScript(bytes, true);
    ASSERT_EQ(recorded.Reads, atOnce.Reads) << "seed " << seed;
    ASSERT_EQ(recorded.Written, atOnce.Written) << "seed " << seed;
  }
}

TEST(RecordedDrawing, ALargePictureIsSavedAFewBandsAtATimeAndNeverDrawnWhole) {
  // 2000 rows of a tile pattern with a sprite across band edges.
  imaging::TBitmap tile, sprite, picture;
  tile.SetSize(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) tile.SetPixel(x, y, imaging::RGBToColor(x * 16, y * 16, 7));
  sprite.SetSize(5, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 5; ++x) sprite.SetPixel(x, y, 0xABCDEF);
  sprite.Transparent = true;
  sprite.TransparentMode = imaging::TTransparentMode::tmFixed;
  picture.SetSize(301, 2000);
  ASSERT_NE(picture.Drawing(), nullptr);
  for (int y = 0; y < 2000; y += 16)
    for (int x = 0; x < 301; x += 16)
      picture.Canvas().CopyRect(imaging::Rect(x, y, x + 16, y + 16), tile.Canvas(),
                                imaging::Rect(0, 0, 16, 16));
  picture.Canvas().Draw(100, 1000 - 20, sprite);

  std::vector<std::size_t> pieces;
  std::vector<std::uint8_t> written;
  picture.WritePixelData([&](const std::uint8_t* data, std::size_t size) {
    pieces.push_back(size);
    written.insert(written.end(), data, data + size);
  });
  EXPECT_NE(picture.Drawing(), nullptr) << "saving drew the whole picture";
  ASSERT_EQ(written.size(), picture.PixelDataSize());
  const std::size_t piece =
      imaging::BandsPerPiece(picture.RowSize()) * imaging::TDrawList::kBandRows * picture.RowSize();
  EXPECT_GT(pieces.size(), 1u);
  for (std::size_t size : pieces) EXPECT_LE(size, piece);

  // Turned into pixels on purpose, it gives the same bytes.
  picture.Materialise();
  EXPECT_EQ(picture.Drawing(), nullptr);
  const std::vector<std::uint8_t> whole(picture.PixelData(),
                                        picture.PixelData() + picture.PixelDataSize());
  EXPECT_EQ(written, whole);
  EXPECT_EQ(picture.Pixel(102, 999), 0xABCDEFu);
  EXPECT_EQ(picture.Pixel(300, 1999), imaging::RGBToColor(12 * 16, 15 * 16, 7));
}

// Every call that reads or writes pixels refuses a recorded picture, rather
// than draw the whole of it unasked; the picture stays recorded. Drawing from
// a recorded picture turns it into pixels, as the canvas must read them.
TEST(RecordedDrawing, PixelCallsRefuseARecordedPictureUntilItIsTurnedIntoPixels) {
  const std::pair<const char*, std::function<void(imaging::TBitmap&)>> calls[] = {
      {"Pixel", [](imaging::TBitmap& b) { b.Pixel(1, 1); }},
      {"SetPixel", [](imaging::TBitmap& b) { b.SetPixel(1, 1, 0x123456); }},
      {"ScanLine", [](imaging::TBitmap& b) { b.ScanLine(1); }},
      {"const ScanLine", [](imaging::TBitmap& b) { std::as_const(b).ScanLine(1); }},
      {"PixelData", [](imaging::TBitmap& b) { b.PixelData(); }},
      {"View", [](imaging::TBitmap& b) { b.View(); }},
      {"WritableWindow", [](imaging::TBitmap& b) { b.WritableWindow(); }},
      {"Share", [](imaging::TBitmap& b) { b.Share(); }},
      {"Assign from it", [](imaging::TBitmap& b) { imaging::TBitmap().Assign(b); }},
  };
  testing_support::TRecordingThresholdGuard everything(0);
  for (const auto& [name, call] : calls) {
    imaging::TBitmap picture;
    picture.SetSize(3000, 4);
    picture.Canvas().Brush.Color = 0xABCDEF;
    picture.Canvas().FillRect(imaging::Rect(0, 0, 3000, 4));
    EXPECT_THROW(call(picture), std::logic_error) << name;
    EXPECT_TRUE(picture.Recorded()) << name;
    picture.Materialise();
    EXPECT_FALSE(picture.Recorded()) << name;
    EXPECT_NO_THROW(call(picture)) << name;
    EXPECT_EQ(picture.Pixel(2999, 3), 0xABCDEFu) << name;
  }

  imaging::TBitmap source, target;
  source.SetSize(4, 4);
  source.Canvas().Brush.Color = 0x102030;
  source.Canvas().FillRect(imaging::Rect(0, 0, 4, 4));
  target.SetSize(8, 8);
  target.Canvas().CopyRect(imaging::Rect(2, 2, 6, 6), source.Canvas(), imaging::Rect(0, 0, 4, 4));
  EXPECT_FALSE(source.Recorded());
  EXPECT_TRUE(target.Recorded());
  target.Materialise();
  EXPECT_EQ(target.Pixel(5, 5), 0x102030u);
  EXPECT_EQ(target.Pixel(6, 6), imaging::clBlack);
}

// A recorded picture's operations, sources and band buffer live in memory of
// its own, given back when the picture goes: drawing and saving one picture
// after another takes no more memory each time.
TEST(RecordedDrawing, APictureGivesItsMemoryBackWhenItGoes) {
  imaging::TBitmap tile, sprite;
  tile.SetSize(16, 16);
  sprite.SetSize(7, 50);
  for (int y = 0; y < 50; ++y) sprite.SetPixel(3, y, 0x123456);
  sprite.Transparent = true;
  sprite.TransparentMode = imaging::TTransparentMode::tmFixed;
  auto drawAndSave = [&] {
    imaging::TBitmap picture;
    picture.SetSize(1001, 1500);
    for (int y = 0; y < 1500; y += 16)
      for (int x = 0; x < 1001; x += 16) {
        picture.Canvas().CopyRect(imaging::Rect(x, y, x + 16, y + 16), tile.Canvas(),
                                  imaging::Rect(0, 0, 16, 16));
        if ((x + y) % 48 == 0) picture.Canvas().Draw(x, y, sprite);
      }
    std::size_t bytes = 0;
    picture.WritePixelData([&](const std::uint8_t*, std::size_t size) { bytes += size; });
    return bytes;
  };
  ASSERT_EQ(drawAndSave(), std::size_t{3004} * 1500);
  const std::size_t held = base::SpanBytesInUse();
  for (int i = 0; i < 10; ++i) drawAndSave();
  EXPECT_EQ(base::SpanBytesInUse(), held);
}

}  // namespace
