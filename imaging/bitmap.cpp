#include "imaging/bitmap.h"

#include <cstring>
#include <limits>
#include <new>

#include "imaging/bmp_writer.h"
#include "imaging/canvas.h"
#include "base/errors.h"

namespace imaging {

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

void TBitmap::SetWidth(int width) { SetSize(width, FHeight); }
void TBitmap::SetHeight(int height) { SetSize(FWidth, height); }

void TBitmap::SetSize(int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  if (width == FWidth && height == FHeight) return;
  Reallocate(width, height, true);
}

void TBitmap::Reallocate(int width, int height, bool zero) {
  // 3 bytes a pixel, each row padded to a multiple of 4.
  const std::size_t rowSize = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  const std::size_t size = rowSize * static_cast<std::size_t>(height);
  if (height > 0 && rowSize > std::numeric_limits<std::size_t>::max() / 2 / static_cast<std::size_t>(height))
    throw std::bad_alloc();
  if (size > FPixels.Size()) {
    // A fresh block is zero and untouched, so a large picture costs nothing
    // until it is drawn.
    FPixels = TPixelBlock(size);
    FPristine = true;
  } else if (size > 0 && zero) {
    // Reused block: the padding bytes must be zero again.
    std::memset(FPixels.Data(), 0, size);
    FPristine = true;
  }
  FWidth = width;
  FHeight = height;
  FRowSize = rowSize;
  FMask.clear();
  FRunsValid = false;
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
  FRunsValid = false;
  if (FMask.empty()) {
    if (!transparent) return;
    FMask.assign(static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight), 0);
  }
  FMask[static_cast<std::size_t>(y) * static_cast<std::size_t>(FWidth) + static_cast<std::size_t>(x)] =
      transparent ? 1 : 0;
}

void TBitmap::Assign(const TBitmap& source) {
  if (&source == this) return;
  // The copy covers the whole block, padding included.
  if (source.FWidth != FWidth || source.FHeight != FHeight) Reallocate(source.FWidth, source.FHeight, false);
  if (source.PixelDataSize() > 0) std::memcpy(FPixels.Data(), source.FPixels.Data(), source.PixelDataSize());
  FPristine = source.FPristine;
  FMask = source.FMask;
  FRuns = source.OpaqueRuns();
  FRunsValid = true;
}

const std::vector<TBitmap::TRun>& TBitmap::OpaqueRuns() const {
  if (FRunsValid) return FRuns;
  FRuns.clear();
  for (int y = 0; y < FHeight; ++y) {
    const std::uint8_t* m = HasMask() ? MaskLine(y) : nullptr;
    for (int x = 0; x < FWidth;) {
      while (x < FWidth && m && m[x]) ++x;
      const int start = x;
      while (x < FWidth && !(m && m[x])) ++x;
      if (x > start) FRuns.push_back({y, start, x});
    }
  }
  FRunsValid = true;
  return FRuns;
}

void TBitmap::SaveToFile(const std::string& path) const { WriteBmpFile(*this, path); }

}  // namespace imaging
