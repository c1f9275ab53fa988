/*
 * Passes a bitmap's pieces on as bands of rows, turning away rows of zero bytes before a piece is
 * divided by the row size.
 */
#include "imaging/band_source.h"

#include "imaging/bitmap.h"

namespace imaging {

int TBitmapBands::Width() const {
  return FBitmap.Width();
}

int TBitmapBands::Height() const {
  return FBitmap.Height();
}

void TBitmapBands::BandsFromBottom(const TBandsSink& sink) const {
  const std::size_t rowSize = FBitmap.RowSize();
  if (rowSize == 0) return;
  FBitmap.WritePixelData([&](const std::uint8_t* data, std::size_t size) {
    // For 100 pixels across, 4800 bytes at 300 a row give 16 rows.
    sink({data, rowSize, static_cast<int>(size / rowSize)});
  });
}

void TBitmapBands::BandsFromTop(const TBandsSink& sink) const {
  if (FBitmap.RowSize() == 0) return;
  FBitmap.WriteRowsFromTop(sink);
}

}  // namespace imaging
