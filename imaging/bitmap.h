#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/colour.h"
#include "imaging/pixel_block.h"

namespace imaging {

class TCanvas;

enum class TTransparentMode { tmAuto, tmFixed };

// A 24-bit picture. The pixels live in one zero-initialised block laid out as
// a BMP file stores them: rows bottom-up, blue-green-red, each row padded to
// a multiple of 4 bytes with zeros. Saving is therefore the headers plus the
// block as it stands.
//
// A bitmap read from an image document may also carry a transparency mask,
// one byte per pixel (1 = transparent), row by row from the top.
class TBitmap {
 public:
  TBitmap();
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Each keeps the other dimension. Content is undefined until drawn.
  void SetWidth(int width);
  void SetHeight(int height);
  void SetSize(int width, int height);

  // One canvas per bitmap, created on first request.
  TCanvas& Canvas();

  bool Transparent = false;
  TTransparentMode TransparentMode = TTransparentMode::tmAuto;
  TColor TransparentColor = clBlack;

  std::size_t RowSize() const { return FRowSize; }
  std::size_t PixelDataSize() const { return FRowSize * static_cast<std::size_t>(FHeight); }
  const std::uint8_t* PixelData() const { return FPixels.Data(); }

  // Row y counted from the top, 3 * Width bytes of blue-green-red.
  // Writable access counts as drawing.
  std::uint8_t* ScanLine(int y) {
    FPristine = false;
    return FPixels.Data() + RowOffset(y);
  }
  const std::uint8_t* ScanLine(int y) const { return FPixels.Data() + RowOffset(y); }

  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor colour);

  // Transparency mask of the image's own transparent pixels.
  bool HasMask() const { return !FMask.empty(); }
  const std::uint8_t* MaskLine(int y) const {
    return FMask.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(FWidth);
  }
  bool PixelTransparent(int x, int y) const;
  // Marks pixel (x, y) transparent or opaque, creating the mask on first use.
  void SetPixelTransparent(int x, int y, bool transparent);
  void ClearMask() {
    FMask.clear();
    FRunsValid = false;
  }

  // The runs of pixels that the mask leaves opaque, row by row; worked out
  // once from the mask and carried along by Assign, so that drawing a sprite
  // copied out of a list does not scan its mask again.
  struct TRun {
    int Row;
    int Start;
    int End;  // exclusive
  };
  const std::vector<TRun>& OpaqueRuns() const;

  // True while nothing has been drawn since the block was allocated (it is
  // all zero): a black fill then has nothing to do.
  bool Pristine() const { return FPristine; }

  // Takes size, pixels and transparent pixels of source.
  void Assign(const TBitmap& source);

  // Writes the picture as a 24-bit BMP file (see bmp_writer.h).
  void SaveToFile(const std::string& path) const;

 private:
  std::size_t RowOffset(int y) const {
    return static_cast<std::size_t>(FHeight - 1 - y) * FRowSize;
  }
  // With zero false the caller overwrites the whole block, padding included.
  void Reallocate(int width, int height, bool zero);

  int FWidth = 0;
  int FHeight = 0;
  std::size_t FRowSize = 0;
  bool FPristine = true;
  TPixelBlock FPixels;
  std::vector<std::uint8_t> FMask;
  mutable std::vector<TRun> FRuns;
  mutable bool FRunsValid = false;
  std::unique_ptr<TCanvas> FCanvas;
};

}  // namespace imaging
