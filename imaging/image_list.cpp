#include "imaging/image_list.h"

#include <string>

#include "base/errors/errors.h"
#include "imaging/formats/xpm.h"

namespace imaging {

std::unique_ptr<TBitmap> ReadStoredImage(std::string_view document, int index) {
  auto image = std::make_unique<TBitmap>();
  try {
    LoadXpm(document, *image);
  } catch (const EXpmError& e) {
    throw base::EReadError("Invalid image list data: image " + std::to_string(index) + ": " +
                           e.what());
  }
  // Worked out now, so that copying the image out later changes nothing in
  // it, whichever thread copies.
  image->OpaqueRuns();
  return image;
}

const TBitmap& TImageList::Image(int index) const {
  if (index < 0 || index >= Count())
    throw base::EListError("Image list index (" + std::to_string(index) + ") out of bounds");
  const TEntry& entry = FImages[static_cast<std::size_t>(index)];
  if (const TBitmap* ready = entry.Ready.load(std::memory_order_acquire)) return *ready;
  const std::lock_guard<std::mutex> lock(FReading);
  if (!entry.Image) {
    const base::TArenaScope scope(FMemory);
    entry.Image = ReadStoredImage(entry.Document, index);
    entry.Document = {};
    entry.Ready.store(entry.Image.get(), std::memory_order_release);
  }
  return *entry.Image;
}

void TImageList::GetBitmap(int index, TBitmap& image) const {
  if (FImages.empty()) return;
  image.Assign(Image(index));
}

void TImageList::Add(std::unique_ptr<TBitmap> image) {
  // Images are copied out of the list with their pixels.
  if (image) image->Materialise();
  TEntry& entry = FImages.emplace_back();
  entry.Image = std::move(image);
  entry.Ready.store(entry.Image.get(), std::memory_order_release);
}

void TImageList::AddRead(std::string_view document) {
  std::unique_ptr<TBitmap> image;
  {
    const base::TArenaScope scope(FMemory);
    image = ReadStoredImage(document, Count());
  }
  Add(std::move(image));
}

void TImageList::AddStored(std::string_view document) {
  FImages.emplace_back().Document = document;
}

}  // namespace imaging
