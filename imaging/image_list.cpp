#include "imaging/image_list.h"

#include <string>

#include "base/errors.h"

namespace imaging {

const TBitmap& TImageList::Image(int index) const {
  if (index < 0 || index >= Count())
    throw base::EListError("Image list index (" + std::to_string(index) + ") out of bounds");
  return *FImages[static_cast<std::size_t>(index)];
}

void TImageList::GetBitmap(int index, TBitmap& image) const {
  if (FImages.empty()) return;
  image.Assign(Image(index));
}

void TImageList::Add(std::unique_ptr<TBitmap> image) {
  FImages.push_back(std::move(image));
}

}  // namespace imaging
