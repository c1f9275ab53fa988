#pragma once

#include <cstddef>
#include <functional>

#include "imaging/raster.h"

namespace imaging {

class TBitmap;

// A 24-bit picture handed out as bands of whole rows, in order, never
// necessarily held whole: what the writers read. Each band is a view laid
// out as a BMP file stores rows (blue-green-red, each row padded with zeros
// to a multiple of 4 bytes, the band's bottom row first in memory); Row(0)
// is the band's top row. A view lives only for the call that gets it.
class TBandSource {
 public:
  using TBandsSink = std::function<void(const TPixelView& rows)>;

  virtual ~TBandSource() = default;

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  std::size_t RowSize() const {
    return (static_cast<std::size_t>(Width()) * 3 + 3) & ~std::size_t{3};
  }

  // The bands from the bottom of the picture up, as a BMP file stores them.
  virtual void BandsFromBottom(const TBandsSink& sink) const = 0;
  // The bands from the top down, as a PNG file stores them.
  virtual void BandsFromTop(const TBandsSink& sink) const = 0;
};

// The bands of a bitmap as the bitmap hands them out: a recorded picture is
// drawn a few bands at a time, one with pixels is one band.
class TBitmapBands : public TBandSource {
 public:
  explicit TBitmapBands(const TBitmap& bitmap) : FBitmap(bitmap) {}

  int Width() const override;
  int Height() const override;
  void BandsFromBottom(const TBandsSink& sink) const override;
  void BandsFromTop(const TBandsSink& sink) const override;

 private:
  const TBitmap& FBitmap;
};

}  // namespace imaging
