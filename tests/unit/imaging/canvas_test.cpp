// Bitmaps and their canvases: sizes, fills, copies and transparent drawing,
// each clipped at every edge, and copies out of image lists.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "base/errors/errors.h"
#include "imaging/bitmap.h"
#include "imaging/canvas.h"
#include "imaging/image_list.h"

namespace {

using imaging::Rect;
using imaging::TBitmap;
using imaging::TColor;

// The bytes within each colour differ, so a mix-up of channels shows as '?' in Picture.
constexpr TColor kBack = 0x102030;
constexpr TColor kInk = 0xA0B0C0;

// The brush keeps colour c afterwards, so a test that fills again in another colour sets the brush
// first. The result is a unique_ptr so that it can be handed over to an image list.
std::unique_ptr<TBitmap> Filled(int w, int h, TColor c) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetWidth(w);
  bmp->SetHeight(h);
  bmp->Canvas().Brush.Color = c;
  bmp->Canvas().FillRect(Rect(0, 0, w, h));
  return bmp;
}

// The picture as text: '.' for the background, '#' for ink, '?' otherwise.
std::string Picture(const TBitmap& bmp) {
  // Each row ends in a line break, so comparing the text checks the size as well. Only colours are
  // read: a pixel marked transparent still shows as its colour, and masks need checks of their
  // own.
  std::string s;
  for (int y = 0; y < bmp.Height(); ++y) {
    for (int x = 0; x < bmp.Width(); ++x) {
      const TColor c = bmp.Pixel(x, y);
      s += c == kBack ? '.' : c == kInk ? '#' : '?';
    }
    s += '\n';
  }
  return s;
}

TEST(TBitmapBasics, CreatedEmptyAndOpaqueThenSizedWidthFirst) {
  TBitmap bmp;
  EXPECT_EQ(bmp.Width(), 0);
  EXPECT_EQ(bmp.Height(), 0);
  EXPECT_FALSE(bmp.Transparent);
  bmp.SetWidth(7);
  EXPECT_EQ(bmp.Width(), 7);
  EXPECT_EQ(bmp.Height(), 0);
  bmp.SetHeight(3);
  EXPECT_EQ(bmp.Height(), 3);
  // The canvas must be the same object at each call, or a brush colour set through one call would
  // be lost to the FillRect made through the next.
  EXPECT_EQ(&bmp.Canvas(), &bmp.Canvas());
}

TEST(TCanvasFill, RightAndBottomExclusiveAndClipped) {
  auto bmp = Filled(5, 4, kBack);
  bmp->Canvas().Brush.Color = kInk;
  // Columns 1 and 2 of row 1 are filled; column 3 and row 2 are the exclusive ends.
  bmp->Canvas().FillRect(Rect(1, 1, 3, 2));
  EXPECT_EQ(Picture(*bmp), ".....\n.##..\n.....\n.....\n");
  // Reaches past the left, right and bottom edges, and is cut to columns 0 to 4 of row 3. The ink
  // from the first fill must stay.
  bmp->Canvas().FillRect(Rect(-5, 3, 99, 99));
  EXPECT_EQ(Picture(*bmp), ".....\n.##..\n.....\n#####\n");
}

// A fill that took black for the colour of an untouched picture and skipped the work would leave
// ink behind here.
TEST(TCanvasFill, BlackFillOfADrawnPictureIsBlack) {
  auto bmp = Filled(3, 3, kInk);
  bmp->Canvas().Brush.Color = imaging::clBlack;
  bmp->Canvas().FillRect(Rect(0, 0, 3, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) ASSERT_EQ(bmp->Pixel(x, y), imaging::clBlack);
}

TEST(TCanvasCopy, PixelForPixelAndClippedOnEveryEdge) {
  auto source = Filled(3, 3, kInk);
  source->SetPixel(1, 1, kBack);  // a hole shows the copy is not transparent
  struct Case {
    int x, y;
    const char* expected;
  };
  // Each place is where the source's top left corner lands. At (-2, 1) only source column 2 falls
  // inside, in target column 0, so the hole in column 1 is cut off and the strip is solid. At (-3,
  // -3) the rectangle ends at 0, which is exclusive, so nothing is copied.
  const Case cases[] = {
      {1, 1, ".....\n.###.\n.#.#.\n.###.\n.....\n"},
      {-2, 1, ".....\n#....\n#....\n#....\n.....\n"},  // left edge
      {4, 1, ".....\n....#\n....#\n....#\n.....\n"},   // right edge
      {1, -2, ".###.\n.....\n.....\n.....\n.....\n"},  // top edge
      {1, 4, ".....\n.....\n.....\n.....\n.###.\n"},   // bottom edge
      {-3, -3, ".....\n.....\n.....\n.....\n.....\n"},
  };
  for (const Case& c : cases) {
    auto target = Filled(5, 5, kBack);
    target->Canvas().CopyRect(Rect(c.x, c.y, c.x + 3, c.y + 3), source->Canvas(), Rect(0, 0, 3, 3));
    EXPECT_EQ(Picture(*target), c.expected) << c.x << "," << c.y;
  }
}

TEST(TCanvasDraw, TransparentDrawLeavesOutMaskAndKeyColourAndClips) {
  // A 3 x 3 sprite: ink, with one transparent pixel and one pixel of the key.
  TBitmap sprite;
  sprite.SetSize(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) sprite.SetPixel(x, y, kInk);
  // Two pixels are left out for different reasons: (0, 0) has the ink colour but is marked in the
  // mask, while (2, 2) is unmarked but has the key colour. The sprite therefore shows as ".##",
  // "###", "##.".
  sprite.SetPixelTransparent(0, 0, true);
  sprite.SetPixel(2, 2, imaging::clBlack);
  sprite.Transparent = true;
  sprite.TransparentMode = imaging::TTransparentMode::tmFixed;
  sprite.TransparentColor = imaging::clBlack;
  struct Case {
    int x, y;
    const char* expected;
  };
  // Clipping must shift the sprite's mask and pixels together. At (-1, 1) its columns 1 and 2 land
  // in target columns 0 and 1, giving "##", "##" and "#." from row 1 down.
  const Case cases[] = {
      {1, 1, "....\n..##\n.###\n.##.\n"},  {-1, 1, "....\n##..\n##..\n#...\n"},  // left
      {2, 1, "....\n...#\n..##\n..##\n"},                                        // right
      {1, -1, ".###\n.##.\n....\n....\n"},                                       // top
      {1, 2, "....\n....\n..##\n.###\n"},                                        // bottom
      {4, 4, "....\n....\n....\n....\n"},
  };
  for (const Case& c : cases) {
    auto target = Filled(4, 4, kBack);
    target->Canvas().Draw(c.x, c.y, sprite);
    EXPECT_EQ(Picture(*target), c.expected) << c.x << "," << c.y;
  }
}

TEST(TCanvasDraw, KeyColourMustMatchExactly) {
  TBitmap sprite;
  sprite.SetSize(2, 1);
  // One step away from the black key in a single channel, so it must still be drawn, while the
  // exact match beside it leaves the background.
  sprite.SetPixel(0, 0, 0x000001);
  sprite.SetPixel(1, 0, imaging::clBlack);
  sprite.Transparent = true;
  sprite.TransparentMode = imaging::TTransparentMode::tmFixed;
  sprite.TransparentColor = imaging::clBlack;
  auto target = Filled(2, 1, kBack);
  target->Canvas().Draw(0, 0, sprite);
  EXPECT_EQ(target->Pixel(0, 0), 0x000001u);
  EXPECT_EQ(target->Pixel(1, 0), kBack);
}

TEST(TImageListCopy, BitmapTakesSizePixelsAndTransparency) {
  imaging::TImageList list;
  auto first = Filled(2, 3, kInk);
  first->SetPixelTransparent(1, 2, true);
  // The list takes the bitmap over, so first is empty from here on and must not be used again.
  list.Add(std::move(first));
  list.Add(Filled(5, 1, kBack));
  ASSERT_EQ(list.Count(), 2);

  TBitmap bmp;
  list.GetBitmap(0, bmp);
  EXPECT_EQ(bmp.Width(), 2);
  EXPECT_EQ(bmp.Height(), 3);
  EXPECT_EQ(bmp.Pixel(0, 0), kInk);
  EXPECT_TRUE(bmp.PixelTransparent(1, 2));
  EXPECT_FALSE(bmp.PixelTransparent(0, 2));

  // The same bitmap is filled a second time: the size must be replaced and the mask from the first
  // image dropped, not merged with the new picture.
  list.GetBitmap(1, bmp);
  EXPECT_EQ(bmp.Width(), 5);
  EXPECT_EQ(bmp.Height(), 1);
  EXPECT_EQ(bmp.Pixel(4, 0), kBack);
  EXPECT_FALSE(bmp.HasMask());

  // 2 equals the count, so it is the first index past the end; -1 is the one just before the
  // start.
  EXPECT_THROW(list.GetBitmap(2, bmp), base::EListError);
  EXPECT_THROW(list.GetBitmap(-1, bmp), base::EListError);
}

TEST(TImageListCopy, EmptyListLeavesTheBitmapUnchanged) {
  imaging::TImageList list;
  auto bmp = Filled(3, 2, kInk);
  // An index out of range does not raise when the list has no images, unlike in a list that holds
  // some: the call returns and the bitmap keeps its size and pixels.
  list.GetBitmap(7, *bmp);
  EXPECT_EQ(bmp->Width(), 3);
  EXPECT_EQ(bmp->Pixel(2, 1), kInk);
}

}  // namespace

namespace {

TEST(TCanvasFill, BlackFillCoversPixelsWrittenThroughScanLines) {
  // A picture drawn row by row, as the image reader does, is no longer blank.
  TBitmap bmp;
  bmp.SetSize(2, 2);
  // Six bytes are the two 3-byte pixels of a row. They are written through a bare pointer, so the
  // bitmap can learn of the change only from the call to ScanLine, not from the write itself.
  for (int y = 0; y < 2; ++y) std::memset(bmp.ScanLine(y), 0xFF, 6);
  bmp.Canvas().Brush.Color = imaging::clBlack;
  bmp.Canvas().FillRect(Rect(0, 0, 2, 2));
  EXPECT_EQ(bmp.Pixel(1, 1), imaging::clBlack);
}

}  // namespace

namespace {

TEST(TCanvasDraw, OnlyATransparentBitmapWithAFixedKeyIsDrawn) {
  // Drawing a bitmap opaquely, or keyed by its own corner pixel, is not
  // offered: such a draw is refused and leaves the canvas as it was.
  struct Case {
    bool Transparent;
    imaging::TTransparentMode Mode;
  };
  // These are the three combinations other than transparent with a fixed key, the one that the
  // other Draw tests use.
  const Case cases[] = {{false, imaging::TTransparentMode::tmFixed},
                        {true, imaging::TTransparentMode::tmAuto},
                        {false, imaging::TTransparentMode::tmAuto}};
  for (const Case& c : cases) {
    auto graphic = Filled(2, 2, kInk);
    graphic->Transparent = c.Transparent;
    graphic->TransparentMode = c.Mode;
    auto target = Filled(3, 3, kBack);
    EXPECT_THROW(target->Canvas().Draw(0, 0, *graphic), std::invalid_argument);
    // Compared after the exception, so a draw that changed pixels before raising would be caught.
    EXPECT_EQ(Picture(*target), "...\n...\n...\n");
  }
}

TEST(TImageListCopy, ACopyChangedAfterwardsLeavesTheListImageAsItWas) {
  // A copy shares the list image's pixels and mask until either is written.
  imaging::TImageList list;
  list.Add(Filled(2, 2, kInk));
  TBitmap copy;
  list.GetBitmap(0, copy);
  // The copy is written in three ways, a pixel, a mask mark and a fill, and none of them may reach
  // the list's image. The pixel and the fill turn the top row to background; the mark at (1, 1)
  // does not show in the text, so the list image's mask is checked separately.
  copy.SetPixel(0, 0, kBack);
  copy.SetPixelTransparent(1, 1, true);
  copy.Canvas().Brush.Color = kBack;
  copy.Canvas().FillRect(Rect(1, 0, 2, 1));
  EXPECT_EQ(Picture(copy), "..\n##\n");
  EXPECT_EQ(Picture(list.Image(0)), "##\n##\n");
  EXPECT_FALSE(list.Image(0).HasMask());
  // An unmasked 2 x 2 picture has one opaque run for each of its two rows.
  EXPECT_EQ(list.Image(0).OpaqueRuns().size(), 2u);
}

}  // namespace
