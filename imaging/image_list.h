#pragma once

#include <memory>
#include <vector>

#include "base/component.h"
#include "imaging/bitmap.h"

namespace imaging {

// An ordered list of images. Each image keeps the size it was read with,
// whatever the nominal Width and Height say.
class TImageList : public base::TComponent {
 public:
  int Width = 16;
  int Height = 16;
  bool Masked = false;

  int Count() const { return static_cast<int>(FImages.size()); }
  // The bitmap takes image index's size, pixels and transparent pixels. An
  // empty list leaves it unchanged; an index outside the list raises EListError.
  void GetBitmap(int index, TBitmap& image) const;
  const TBitmap& Image(int index) const;

  void Add(std::unique_ptr<TBitmap> image);
  void Clear() { FImages.clear(); }

 private:
  std::vector<std::unique_ptr<TBitmap>> FImages;
};

}  // namespace imaging
