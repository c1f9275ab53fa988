#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/band_painter.h"
#include "imaging/colour.h"
#include "imaging/draw_list.h"
#include "imaging/pixel_block.h"
#include "imaging/raster.h"

namespace imaging {

class TCanvas;

// The mode a bitmap is created with is tmAuto; the canvas draws a bitmap only
// in tmFixed mode, with the transparent colour that was set as its key.
enum class TTransparentMode { tmAuto, tmFixed };

// A 24-bit picture. The pixels live in one zero-initialised block laid out as
// a BMP file stores them: rows bottom-up, blue-green-red, each row padded to
// a multiple of 4 bytes with zeros. Saving is therefore the headers plus the
// block as it stands.
//
// Copying a bitmap (Assign, and so copying an image out of a list) shares
// the block; whichever bitmap is written to next takes its own copy.
//
// A large picture is held as its drawing instead (see draw_list.h): its
// canvas records what it draws, and saving draws it band by band, a few
// bands at a time. A picture may also be handed a painter of its own (see
// band_painter.h), which draws its bands straight from what it was made of;
// such a picture counts as recorded, and its canvas draws nothing until it
// is turned into pixels. It has no block at all until Materialise turns it into
// pixels, which is the one step that does, and which a caller takes on
// purpose: on a picture of the largest map it draws and holds 36 MB.
//
// What each call costs:
// - cheap on any picture: the size and row layout, the transparency fields,
//   the mask and the opaque runs, Recorded, Pristine, Canvas;
// - drawing on the canvas of a recorded picture records the operation, a few
//   bytes; on a picture with pixels it draws them at once (see canvas.h);
// - WritePixelData and SaveToFile draw a recorded picture a few bands at a
//   time into a buffer of those bands, and leave it recorded;
// - Materialise draws a recorded picture whole, and does nothing on one that
//   has its pixels;
// - the pixel calls (Pixel, SetPixel, ScanLine, PixelData, the raster views
//   and Share, and Assign of a picture as source) need pixels: on a recorded
//   picture they raise std::logic_error instead of drawing it behind the
//   caller's back. On a picture with pixels they cost what they touch.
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
  // Sizes the picture over pixels held elsewhere, laid out as the block
  // would hold them and living as long as the program (the images decoded
  // at build time): nothing is copied until the picture is written to.
  void SetConstantPixels(int width, int height, const std::uint8_t* pixels);

  // One canvas per bitmap, created on first request.
  TCanvas& Canvas();

  bool Transparent = false;
  TTransparentMode TransparentMode = TTransparentMode::tmAuto;
  TColor TransparentColor = clBlack;

  std::size_t RowSize() const { return FRowSize; }
  std::size_t PixelDataSize() const { return FRowSize * static_cast<std::size_t>(FHeight); }

  // True while the picture is held as its drawing, without pixels.
  bool Recorded() const { return FPainter != nullptr; }
  // Sizes the picture and holds it as painter's drawing from now on, with
  // no pixels; painter must draw exactly width x height pixels.
  void SetPainted(int width, int height, std::unique_ptr<const TBandPainter> painter);
  // Turns a recorded picture into pixels: every recorded operation drawn in
  // a block of the picture's size, which the picture then keeps and draws on
  // at once from then on. Nothing to do on a picture that has its pixels.
  void Materialise();

  const std::uint8_t* PixelData() const { return ReadableData(); }
  // The pixel data in file order, in one or more pieces; a recorded picture
  // is drawn a few bands at a time and never held whole.
  void WritePixelData(const TPixelSink& sink) const;
  // The rows from the top down, in one or more pieces of whole rows: sink
  // gets each as a view whose Row(0) is the piece's top row.
  void WriteRowsFromTop(const TRowsSink& sink) const;

  // Row y counted from the top, 3 * Width bytes of blue-green-red.
  // Writable access counts as drawing.
  std::uint8_t* ScanLine(int y) { return WritableData() + RowOffset(y); }
  const std::uint8_t* ScanLine(int y) const { return ReadableData() + RowOffset(y); }

  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor colour);

  // Transparency mask of the image's own transparent pixels.
  bool HasMask() const { return FMask && !FMask->empty(); }
  const std::uint8_t* MaskLine(int y) const {
    return FMask->data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(FWidth);
  }
  bool PixelTransparent(int x, int y) const;
  // Marks pixel (x, y) transparent or opaque, creating the mask on first use.
  void SetPixelTransparent(int x, int y, bool transparent);
  // Row y of the mask, to be written (1 marks a pixel transparent), the mask
  // created all opaque on first use: for readers that mark many pixels.
  std::uint8_t* WritableMaskLine(int y);
  void ClearMask() {
    FMask.reset();
    FRuns.reset();
  }

  // The runs of pixels that the mask leaves opaque, in row order; worked out
  // once from the mask and shared by Assign, so that drawing a sprite copied
  // out of a list does not scan its mask again.
  using TRun = TOpaqueRun;
  const std::vector<TRun>& OpaqueRuns() const { return *SharedRuns(); }

  // True while nothing has been drawn since the picture was sized (it is all
  // zero): a black fill then has nothing to do.
  bool Pristine() const { return FDrawing ? FDrawing->Empty() : FPainter ? false : FPristine; }

  // Takes size, pixels and transparent pixels of source, which must have its
  // pixels.
  void Assign(const TBitmap& source);

  // Writes the picture as a 24-bit BMP file (see bmp_writer.h).
  void SaveToFile(const std::string& path) const;

  // For the canvas: the recorded drawing of a large picture, or null when
  // the picture is drawn at once (or painted, see SetPainted).
  TDrawList* Drawing() { return FDrawing; }
  // The whole picture for drawing on, and the pixels as another picture's
  // source; the pixels must be there.
  TRowWindow WritableWindow() { return {WritableData(), FRowSize, 0, FHeight}; }
  TPixelView View() const { return {ReadableData(), FRowSize, FHeight}; }
  TSharedImage Share() const;

 private:
  std::size_t RowOffset(int y) const {
    return static_cast<std::size_t>(FHeight - 1 - y) * FRowSize;
  }
  void Reallocate(int width, int height);
  const std::uint8_t* ReadableData() const {
    if (FPainter) RefuseRecorded();
    return FPixels ? FPixels->Data() : nullptr;
  }
  std::uint8_t* WritableData() {
    if (FPainter) RefuseRecorded();
    if (FPixels && (FPixels.use_count() > 1 || FPixels->Borrowed())) Unshare();
    FPristine = false;
    return FPixels ? FPixels->Data() : nullptr;
  }
  [[noreturn]] static void RefuseRecorded();
  void Unshare();
  const std::shared_ptr<const std::vector<TRun>>& SharedRuns() const;

  int FWidth = 0;
  int FHeight = 0;
  std::size_t FRowSize = 0;
  bool FPristine = true;
  std::shared_ptr<TPixelBlock> FPixels;
  std::unique_ptr<const TBandPainter> FPainter;  // set while recorded
  TDrawList* FDrawing = nullptr;                 // the painter, when the canvas records into it
  std::shared_ptr<std::vector<std::uint8_t>> FMask;
  mutable std::shared_ptr<const std::vector<TRun>> FRuns;
  std::unique_ptr<TCanvas> FCanvas;
};

// Pictures of at least this many bytes of pixel data are recorded rather
// than drawn at once. Tests set it to 0 or to SIZE_MAX to draw the same
// operations both ways; the call gives the previous value.
std::size_t SetRecordingThresholdForTesting(std::size_t bytes);
// Whether a picture of that size is held without pixels: recorded, or
// painted by a painter of its own.
bool PictureRecorded(int width, int height);

}  // namespace imaging
