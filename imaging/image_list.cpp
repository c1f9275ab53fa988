#include "imaging/image_list.h"

#include <algorithm>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "base/process/processor_count.h"
#include "base/process/worker_thread.h"
#include "base/rtl/bytes.h"
#include "imaging/formats/decoded_images.h"
#include "imaging/formats/xpm.h"

namespace imaging {

std::unique_ptr<TBitmap> ReadStoredImage(std::string_view document, int index) {
  auto image = std::make_unique<TBitmap>();
  try {
    if (!ReadDecodedImage(document, *image)) LoadXpm(document, *image);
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
  // Read outside the lock, so that threads read different images at once;
  // two threads that read the same one both do, and the first to be done
  // puts it in.
  std::unique_ptr<TBitmap> image;
  {
    const base::TArenaScope scope(FMemory);
    image = ReadStoredImage(Document(static_cast<std::size_t>(index)), index);
  }
  const std::lock_guard<std::mutex> lock(FReading);
  if (const TBitmap* ready = entry.Ready.load(std::memory_order_relaxed)) return *ready;
  FOwned.push_back(std::move(image));
  entry.Ready.store(FOwned.back().get(), std::memory_order_release);
  return *FOwned.back();
}

std::string_view TImageList::Document(std::size_t index) const {
  if (index >= FBlockCount) return FDocuments[index - FBlockCount];
  const std::size_t at = base::GetLE32(FBlockOffsets + 4 * index);
  const std::size_t end =
      index + 1 < FBlockCount ? base::GetLE32(FBlockOffsets + 4 * (index + 1)) - 4 : FBlock.size();
  return {reinterpret_cast<const char*>(FBlock.data() + at), end - at};
}

namespace {

// Fewer images than this are read on the caller's thread alone: starting a
// thread costs about as much as reading a few dozen.
constexpr std::size_t kImagesForThreads = 64;
constexpr int kMostReadingThreads = 4;

}  // namespace

bool TImageList::NeedsReading(int index) const {
  if (index < 0 || index >= Count()) return false;
  const TEntry& entry = FImages[static_cast<std::size_t>(index)];
  return !entry.Ready.load(std::memory_order_acquire) &&
         !HasDecodedImage(Document(static_cast<std::size_t>(index)));
}

void ReadAhead(const std::vector<TImageWanted>& all) {
  // An image decoded at build time is taken from its table in less time
  // than a thread takes to start.
  std::vector<TImageWanted> wanted;
  for (const TImageWanted& w : all)
    if (w.List->NeedsReading(w.Index)) wanted.push_back(w);
  if (wanted.size() < kImagesForThreads) return;
  std::atomic<std::size_t> next = 0;
  const auto readSome = [&] {
    for (std::size_t i = next.fetch_add(1, std::memory_order_relaxed); i < wanted.size();
         i = next.fetch_add(1, std::memory_order_relaxed)) {
      const TImageWanted& w = wanted[i];
      try {
        w.List->Image(w.Index);
      } catch (const base::Exception&) {
        // Raised again where the image is used.
      }
    }
  };
  const int threads = std::min(kMostReadingThreads, base::UsableProcessors());
  std::vector<std::future<void>> done;
  {
    std::vector<std::unique_ptr<base::TWorkerThread>> helpers;
    for (int t = 1; t < threads; ++t) {
      helpers.push_back(std::make_unique<base::TWorkerThread>());
      done.push_back(helpers.back()->Post(readSome));
    }
    readSome();
    for (std::future<void>& d : done) d.get();
  }
}

void TImageList::GetBitmap(int index, TBitmap& image) const {
  if (FImages.empty()) return;
  image.Assign(Image(index));
}

void TImageList::Add(std::unique_ptr<TBitmap> image) {
  // Images are copied out of the list with their pixels.
  if (image) image->Materialise();
  TEntry& entry = FImages.emplace_back();
  FDocuments.emplace_back();
  if (!image) return;
  FOwned.push_back(std::move(image));
  entry.Ready.store(FOwned.back().get(), std::memory_order_release);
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
  FImages.emplace_back();
  FDocuments.push_back(document);
}

void TImageList::AddStoredBlock(std::span<const std::uint8_t> block, const std::uint8_t* offsets,
                                std::uint32_t count) {
  if (!FImages.empty()) throw std::logic_error("AddStoredBlock on a list that holds images");
  FImages.Reserve(count);
  FImages.AppendDefault(count);
  FBlock = block;
  FBlockOffsets = offsets;
  FBlockCount = count;
}

void TImageList::Clear() {
  FImages.clear();
  FBlock = {};
  FBlockOffsets = nullptr;
  FBlockCount = 0;
  FDocuments.clear();
  FOwned.clear();
}

}  // namespace imaging
