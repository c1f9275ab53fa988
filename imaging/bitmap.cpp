/*
 * Keeps a picture either as a pixel block or as a painter, and moves it between the two. Sizing
 * chooses: below the threshold a zeroed block, from the threshold up a draw list that FPainter
 * owns and FDrawing points into. Materialise turns a painter into a block; until then the calls
 * that need pixels throw. Assign shares the block, the mask and the opaque runs between bitmaps,
 * and a write first copies a block or mask that is shared. Writing out follows the state: a
 * painter draws piece by piece, a block goes out whole.
 */
#include "imaging/bitmap.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "base/errors/errors.h"
#include "base/rtl/copy_bytes.h"
#include "imaging/canvas.h"
#include "imaging/formats/bmp_writer.h"

namespace imaging {
namespace {

// Above this a picture no longer fits the cache, and drawing it band by band
// saves touching every byte of it twice.
std::size_t gRecordingThreshold = std::size_t{1} << 20;

// Bands in a piece handed on from the top down: the compressor that takes
// them works through a few rows at a time.
constexpr int kBandsPerRowsPiece = 2;

}  // namespace

std::size_t SetRecordingThresholdForTesting(std::size_t bytes) {
  const std::size_t previous = gRecordingThreshold;
  gRecordingThreshold = bytes;
  return previous;
}

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

void TBitmap::SetWidth(int width) {
  SetSize(width, FHeight);
}
void TBitmap::SetHeight(int height) {
  SetSize(FWidth, height);
}

void TBitmap::SetSize(int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  // An unchanged size keeps the content and the mask; nothing is cleared.
  if (width == FWidth && height == FHeight) return;
  Reallocate(width, height);
}

void TBitmap::Reallocate(int width, int height) {
  // 3 bytes a pixel, each row padded to a multiple of 4.
  const std::size_t rowSize = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  // This product can wrap for huge sizes, but the check below throws before size is used.
  const std::size_t size = rowSize * static_cast<std::size_t>(height);
  if (height > 0 &&
      rowSize > std::numeric_limits<std::size_t>::max() / 2 / static_cast<std::size_t>(height))
    throw std::bad_alloc();
  // With the threshold at 1048576 bytes, 640 x 480 (1920 * 480 = 921600) gets pixels and 700 x 500
  // (2100 * 500 = 1050000) is recorded. An empty picture is not recorded even when the threshold
  // is 0.
  if (size > 0 && size >= gRecordingThreshold) {
    auto drawing = std::make_unique<TDrawList>(width, height, rowSize);
    // Taken before the move, which empties the local pointer; it stays valid only as long as
    // FPainter holds this list.
    FDrawing = drawing.get();
    FPainter = std::move(drawing);
    FPixels.reset();
  } else {
    FDrawing = nullptr;
    FPainter.reset();
    // The old block is reused only if no other bitmap shares it, it is not borrowed and it is
    // large enough; clearing it otherwise would wipe another picture or write to constant data.
    if (FPixels && FPixels.use_count() == 1 && !FPixels->Borrowed() && size <= FPixels->Size()) {
      // Reused block: the padding bytes must be zero again.
      if (size > 0) std::memset(FPixels->Data(), 0, size);
    } else {
      // A fresh block is zero.
      FPixels = size > 0 ? std::make_shared<TPixelBlock>(size) : nullptr;
    }
  }
  FPristine = true;
  FWidth = width;
  FHeight = height;
  FRowSize = rowSize;
  ClearMask();
}

void TBitmap::SetConstantPixels(int width, int height, const std::uint8_t* pixels) {
  SetSize(0, 0);
  FWidth = width > 0 ? width : 0;
  FHeight = height > 0 ? height : 0;
  FRowSize = (static_cast<std::size_t>(FWidth) * 3 + 3) & ~std::size_t{3};
  // Set here rather than through Reallocate, so the threshold does not apply and a large constant
  // picture still has its pixels.
  if (PixelDataSize() > 0) FPixels = std::make_shared<TPixelBlock>(pixels, PixelDataSize());
  FPristine = false;
}

bool PictureRecorded(int width, int height) {
  const std::size_t rowSize =
      (static_cast<std::size_t>(width > 0 ? width : 0) * 3 + 3) & ~std::size_t{3};
  const std::size_t size = rowSize * static_cast<std::size_t>(height > 0 ? height : 0);
  // The same row size and test as in Reallocate: the two must change together, or callers are told
  // the wrong state.
  return size > 0 && size >= gRecordingThreshold;
}

void TBitmap::SetPainted(int width, int height, std::unique_ptr<const TBandPainter> painter) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  FPixels.reset();
  // Without a draw list the canvas has nothing to record into, though the picture still counts as
  // recorded.
  FDrawing = nullptr;
  FPainter = std::move(painter);
  FPristine = false;
  FWidth = width;
  FHeight = height;
  FRowSize = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  ClearMask();
}

void TBitmap::Materialise() {
  if (!FPainter) return;
  // Painted into a local block first: if the allocation or the painter throws, the picture stays
  // recorded as it was.
  auto block = std::make_shared<TPixelBlock>(PixelDataSize());
  if (PixelDataSize() > 0) FPainter->PaintRows({block->Data(), FRowSize, 0, FHeight});
  // Read before FPainter is reset, since FDrawing points into the object that goes with it.
  FPristine = FDrawing && FDrawing->Empty();
  FPixels = std::move(block);
  FDrawing = nullptr;
  FPainter.reset();
}

void TBitmap::RefuseRecorded() {
  throw std::logic_error(
      "the picture is recorded, not drawn: turn it into pixels (Materialise) before reading or "
      "writing them");
}

void TBitmap::Unshare() {
  auto block = std::make_shared<TPixelBlock>(FPixels->Size());
  base::CopyBytes(block->Data(), FPixels->Data(), FPixels->Size());
  // Only this bitmap moves to the copy; others that share the old block keep it unchanged.
  FPixels = std::move(block);
}

void TBitmap::WritePixelData(const TPixelSink& sink) const {
  if (FPainter) {
    WritePaintedBottomUp(*FPainter, FHeight, FRowSize, sink);
  } else if (PixelDataSize() > 0) {
    sink(FPixels->Data(), PixelDataSize());
  }
}

void TBitmap::WriteRowsFromTop(const TRowsSink& sink) const {
  if (FPainter) {
    WritePaintedFromTop(*FPainter, FHeight, FRowSize, kBandsPerRowsPiece, sink);
  } else if (PixelDataSize() > 0) {
    sink(View());
  }
}

TSharedImage TBitmap::Share() const {
  const TPixelView view = View();
  return {FPixels, view, SharedRuns()};
}

TCanvas& TBitmap::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TCanvas>(*this);
  return *FCanvas;
}

TColor TBitmap::Pixel(int x, int y) const {
  const std::uint8_t* p = ScanLine(y) + 3 * static_cast<std::size_t>(x);
  return RGBToColor(p[2], p[1], p[0]);
}

void TBitmap::SetPixel(int x, int y, TColor colour) {
  std::uint8_t* p = ScanLine(y) + 3 * static_cast<std::size_t>(x);
  p[0] = Blue(colour);
  p[1] = Green(colour);
  p[2] = Red(colour);
}

bool TBitmap::PixelTransparent(int x, int y) const {
  return HasMask() && MaskLine(y)[x] != 0;
}

void TBitmap::SetPixelTransparent(int x, int y, bool transparent) {
  FRuns.reset();
  // Without a mask every pixel is opaque already.
  if (!FMask && !transparent) return;
  WritableMaskLine(y)[x] = transparent ? 1 : 0;
}

std::uint8_t* TBitmap::WritableMaskLine(int y) {
  // The cached runs are dropped at this call, not at each write through the pointer, so finish
  // writing the row before asking for the runs again.
  FRuns.reset();
  if (!FMask) {
    FMask = std::make_shared<std::vector<std::uint8_t>>(
        static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight), 0);
  } else if (FMask.use_count() > 1) {
    // Assign shares the mask, so it is copied before a write that would otherwise show in the
    // other bitmap.
    FMask = std::make_shared<std::vector<std::uint8_t>>(*FMask);
  }
  return FMask->data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(FWidth);
}

void TBitmap::Assign(const TBitmap& source) {
  if (&source == this) return;
  // Refused before any field changes, so this picture stays intact. Transparent, TransparentMode
  // and TransparentColor are not taken over.
  if (source.FPainter) RefuseRecorded();
  FDrawing = nullptr;
  FPainter.reset();
  FPixels = source.FPixels;
  FPristine = source.FPristine;
  FWidth = source.FWidth;
  FHeight = source.FHeight;
  FRowSize = source.FRowSize;
  FMask = source.FMask;
  // Worked out in the source if need be, so that later copies of it find the runs ready.
  FRuns = source.SharedRuns();
}

const std::shared_ptr<const std::vector<TBitmap::TRun>>& TBitmap::SharedRuns() const {
  if (FRuns) return FRuns;
  if (!HasMask()) {
    // Each row one run across: images of one size share their runs, as the
    // thousand tiles of a map do, each thread keeping the last it made.
    struct TFullRows {
      // No picture has a negative size, so the first call on a thread builds its runs.
      int Width = -1, Height = -1;
      std::shared_ptr<const std::vector<TRun>> Runs;
    };
    thread_local TFullRows last;
    if (last.Width != FWidth || last.Height != FHeight) {
      auto runs = std::make_shared<std::vector<TRun>>();
      runs->reserve(static_cast<std::size_t>(FWidth > 0 ? FHeight : 0));
      for (int y = 0; y < FHeight && FWidth > 0; ++y) runs->push_back({y, 0, FWidth});
      last = {FWidth, FHeight, std::move(runs)};
    }
    FRuns = last.Runs;
    return FRuns;
  }
  auto runs = std::make_shared<std::vector<TRun>>();
  for (int y = 0; y < FHeight; ++y) {
    const std::uint8_t* m = HasMask() ? MaskLine(y) : nullptr;
    for (int x = 0; x < FWidth;) {
      while (x < FWidth && m && m[x]) ++x;
      const int start = x;
      while (x < FWidth && !(m && m[x])) ++x;
      // The end is exclusive: a mask row 0 0 1 0 gives the runs 0 to 2 and 3 to 4, and a fully
      // transparent row gives none.
      if (x > start) runs->push_back({y, start, x});
    }
  }
  FRuns = std::move(runs);
  return FRuns;
}

void TBitmap::SaveToFile(const std::string& path) const {
  WriteBmpFile(*this, path);
}

}  // namespace imaging
